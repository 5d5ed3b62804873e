/*
 * Draws one story card, measures it and loads its thumbnail only once it is painted. Painting
 * first asks for the image, then either draws the card directly while it is in motion or reuses a
 * pixmap of the card at rest. That pixmap is valid while the card's look stays equal to the one
 * recorded with it. The cards share one list of kept pixmaps with a byte budget, from which the
 * least recently drawn ones go first. Measuring, star placement and painting repeat the same
 * vertical sums, so a change of spacing has to be made in all three.
 */
#include "pages/news/NewsCard.h"

#include "app/kit/CardStyle.h"
#include "app/kit/ColorMix.h"
#include "app/kit/EasedState.h"
#include "app/kit/Icons.h"
#include "app/kit/Motion.h"
#include "app/kit/PlainTextBlock.h"
#include "app/kit/QuietSet.h"
#include "app/kit/Theme.h"
#include "pages/news/NewsRules.h"
#include "pages/news/ThumbnailLoader.h"
#include "platform/Clock.h"
#include "state/UiScale.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace quorvanta {

using namespace Qt::Literals::StringLiterals;

namespace {

// Height of the picture area, used without UI scaling. The card's height, the star's position and
// the painting all start from it.
constexpr double kPicture = 150;

// The function-local static holds one opener for all cards, and the returned reference lets
// setLinkOpener replace it in place.
std::function<void(const QUrl &)> &linkOpener()
{
    static std::function<void(const QUrl &)> opener = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return opener;
}

QFont titleFont() { return Theme::body(14); }
QFont summaryFont() { return Theme::body(12); }
QFont ageFont() { return Theme::mono(10); }
QFont keywordFont() { return Theme::ui(9); }

double pad() { return UiScale::scaled(12); }

// Used for both the measured height and the painted chips, so the keyword row fits the space
// reserved for it.
double keywordRowHeight() { return QFontMetricsF(keywordFont()).height() + 2 * UiScale::scaled(2); }

// The floor of 9 keeps the row from collapsing under a very small font. Height, star and painting
// share this value and so stay aligned.
double metaHeight() { return std::max(QFontMetricsF(ageFont()).height(), 9.0); }

// Multiplies the alpha the colour already has instead of replacing it: 0.5 on a colour of alpha
// 0.8 gives 0.4.
QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(c.alphaF() * a));
    return c;
}

// The cards whose pictures are kept, the most recently drawn last, and what their pictures weigh together: no
// more than a few windows' worth, whatever the number of cards a long list has had on screen.
struct Pictures
{
    QList<NewsCard *> cards;
    qint64 bytes = 0;
};

Pictures &pictures()
{
    static Pictures kept;
    return kept;
}

// Counts four bytes per device pixel, as a pixmap's width and height are in device pixels: a 340
// by 400 card at ratio 2 weighs 680 * 800 * 4 = 2,176,000 bytes. Widening before the
// multiplication keeps the product out of int range limits.
qint64 pictureBytes(const QPixmap &picture)
{
    return qint64(picture.width()) * picture.height() * 4;
}

} // namespace

NewsCard::NewsCard(const NewsItem &item, bool showThumbnails, const Clock &clock, QWidget *parent)
    : SelectableRow(item.id(), parent), m_item(item), m_showThumbnails(showThumbnails), m_clock(clock)
{
    setObjectName(u"news.card"_s);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Makes layouts ask heightForWidth, since the wrapped texts make the height depend on the
    // width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_imageURL = NewsRules::thumbnailURL(m_item, m_showThumbnails);
    setAccessibleName(m_item.title);
    setAccessibleDescription(NewsRules::badgeName(m_item));
}

NewsCard::~NewsCard()
{
    // The load's callback captures this card and the shared list holds a raw pointer to it, so
    // both ties are cut before the members go.
    stopLoad();
    dropPicture();
}

// Takes the card off the shared list and gives its bytes back to the budget. With no picture held
// it does nothing, so callers need not check first.
void NewsCard::dropPicture()
{
    if (m_picture.isNull())
        return;
    Pictures &kept = pictures();
    kept.cards.removeOne(this);
    // The weight is worked out from m_picture, so this must come before the pixmap is cleared or
    // the total would never shrink.
    kept.bytes -= pictureBytes(m_picture);
    m_picture = QPixmap();
}

// Collects the values the kept picture was drawn from, to be compared at the next paint. Theme,
// scale, image and age changes are noticed this way without anyone telling the card. If paintCard
// comes to read something new, it must either be added here or drop the picture when it changes.
NewsCard::Look NewsCard::look() const
{
    Look out;
    out.size = size();
    out.pixelRatio = devicePixelRatioF();
    out.hover = hoverProgress();
    out.hovered = m_hover && m_hover->isOn();
    // The cache key stands for the image's content, so a thumbnail that has arrived makes the look
    // differ without comparing pixels.
    out.image = m_image.cacheKey();
    out.age = NewsRules::cardAge(m_item, m_clock.now());
    out.canvas = Theme::color(ThemeColor::canvas).rgba();
    out.surface = Theme::color(ThemeColor::surface).rgba();
    out.ink = Theme::color(ThemeColor::ink).rgba();
    out.scale = UiScale::scaled(1000);
    return out;
}

void NewsCard::setLinkOpener(std::function<void(const QUrl &)> opener)
{
    linkOpener() = std::move(opener);
}

// Takes a new value of the story and throws away only what that value makes stale: layouts when a
// text changed, heights when a text or the presence of keywords changed, the image when its link
// changed. An equal item costs nothing.
void NewsCard::setItem(const NewsItem &item)
{
    if (item == m_item)
        return;
    const std::optional<QUrl> url = NewsRules::thumbnailURL(item, m_showThumbnails);
    const bool sameTexts = item.title == m_item.title && item.summary == m_item.summary;
    // Only whether there are keywords matters to the height, as they take a single row however
    // many there are: going from two to three keeps the heights, going from none to one does not.
    const bool sameHeight = sameTexts && item.matchedKeywords.isEmpty() == m_item.matchedKeywords.isEmpty();
    const NewsItem previous = m_item;
    m_item = item;
    if (!sameTexts)
        m_texts = {};
    if (!sameHeight)
        m_heights.fill({});
    QuietSet::accessibleName(this, m_item.title);
    QuietSet::accessibleDescription(this, NewsRules::badgeName(m_item));
    if (url != m_imageURL) {
        // The running load is for the old link. Cancelling it first keeps its result from landing
        // on the new story, and clearing m_tried lets the next paint ask for the new link.
        stopLoad();
        m_imageURL = url;
        m_image = QImage();
        m_tried = false;
    }
    if (!sameHeight)
        updateGeometry();
    // A gather of the same story moves its time stamp: the age it makes is checked at each paint, so the
    // picture stays unless something else the card shows changed.
    NewsItem unaged = m_item;
    unaged.publishedAt = previous.publishedAt;
    if (!(unaged == previous))
        dropPicture();
    update();
}

void NewsCard::showTime()
{
    // Compares the wording and not the time, so a card whose age still reads the same is not
    // repainted.
    if (NewsRules::cardAge(m_item, m_clock.now()) != m_drawnAge)
        update();
}

void NewsCard::setShowThumbnails(bool show)
{
    if (show == m_showThumbnails)
        return;
    m_showThumbnails = show;
    stopLoad();
    m_imageURL = NewsRules::thumbnailURL(m_item, show);
    m_image = QImage();
    m_tried = false;
    dropPicture();
    update();
}

// Called at each paint, so it must be cheap when there is nothing to do. A cached image is taken
// at once and needs no ticket; otherwise the ticket is kept so that the load can be cancelled.
void NewsCard::startLoad()
{
    if (!m_imageURL || m_tried)
        return;
    // Set before the outcome is known, so a load that brings no image is not asked for again at
    // every repaint. Stopping a load out of view clears it, which is what allows a retry.
    m_tried = true;
    ThumbnailLoader &loader = ThumbnailLoader::instance();
    if (std::optional<QImage> hit = loader.cached(*m_imageURL)) {
        m_image = *hit;
        return;
    }
    m_ticket = loader.load(*m_imageURL, this, [this](const DecodedThumbnail &result) {
        // The load is over, so the ticket is cleared first: loading() turns false and a later
        // stopLoad has nothing to cancel.
        m_ticket = 0;
        m_image = result.image;
        dropPicture();
        update();
    });
}

// Does nothing without a running load or while part of the card can be seen. A finished load is
// left alone, so its image stays when the card scrolls away.
void NewsCard::stopLoadOutOfView()
{
    if (m_ticket == 0 || (isVisible() && !visibleRegion().isEmpty()))
        return;
    stopLoad();
    m_tried = false;
}

void NewsCard::hideEvent(QHideEvent *event)
{
    SelectableRow::hideEvent(event);
    // A card of a page that was left keeps no picture of itself: the page shows again through one fresh drawing
    // of the cards in view, and a long rest elsewhere does not hold a few windows' worth of pixels.
    dropPicture();
    if (m_ticket != 0) {
        stopLoad();
        m_tried = false;
    }
}

// Leaves m_tried as it is; callers that want the load to start again at the next paint clear it
// themselves.
void NewsCard::stopLoad()
{
    if (m_ticket == 0)
        return;
    ThumbnailLoader::instance().cancel(m_ticket);
    m_ticket = 0;
}

// Looks for the width among the four remembered heights, and otherwise adds up picture, padding,
// texts, meta row and keyword row in the order they are painted.
int NewsCard::heightForWidth(int width) const
{
    for (const Measured &m : m_heights) {
        if (m.width == width)
            return m.height;
    }
    // Measured without keeping the layouts: only a card that is drawn keeps its texts laid out.
    const double inner = std::max(40.0, width - 2 * pad());
    double h = kPicture + 2 * pad();
    // When the card is already laid out at this width its sizes are reused, which spares a second
    // measurement.
    if (m_texts.width == inner) {
        h += m_texts.title.size().height();
        if (!m_item.summary.isEmpty())
            h += 8 + m_texts.summary.size().height();
    } else {
        h += PlainTextBlock::measureLines(m_item.title, titleFont(), inner, 3).height();
        if (!m_item.summary.isEmpty())
            h += 8 + PlainTextBlock::measureLines(m_item.summary, summaryFont(), inner, 2).height();
    }
    h += 8 + metaHeight();
    if (!m_item.matchedKeywords.isEmpty())
        h += 8 + keywordRowHeight();
    // Rounds up so that the last row is not cut by a fraction of a pixel: 301.2 becomes 302.
    const int height = int(std::ceil(h));
    m_heights[size_t(m_nextHeight)] = {width, height};
    // Walks round the array, so a fifth width overwrites the oldest of the four entries.
    m_nextHeight = (m_nextHeight + 1) % int(m_heights.size());
    return height;
}

// The returned reference points at m_texts itself. A call with another width lays the texts out
// again under any reference still held, so callers must pass the same inner width.
const NewsCard::Texts &NewsCard::texts(double inner) const
{
    // Laid out for the width the card is drawn at, and kept for its next paints.
    if (m_texts.width != inner) {
        m_texts.width = inner;
        m_texts.title = PlainTextBlock::Laid(m_item.title, titleFont(), inner, 3);
        m_texts.summary = m_item.summary.isEmpty() ? PlainTextBlock::Laid()
                                                   : PlainTextBlock::Laid(m_item.summary, summaryFont(), inner, 2);
    }
    return m_texts;
}

QSize NewsCard::sizeHint() const
{
    return {340, heightForWidth(340)};
}

// Finds the star by repeating the painted layout down to the meta row, then stepping past the dot
// and the current age text. Both the painting and the tooltip use it, so the hover area follows
// the star as the age grows wider.
QRectF NewsCard::starRect() const
{
    const Texts &laid = texts(std::max(40.0, width() - 2 * pad()));
    double y = kPicture + pad() + laid.title.size().height();
    if (!m_item.summary.isEmpty())
        y += 8 + laid.summary.size().height();
    y += 8;
    const double ageW = QFontMetricsF(ageFont()).horizontalAdvance(NewsRules::cardAge(m_item, m_clock.now()));
    const double x = pad() + 6 + UiScale::scaled(8) + ageW + UiScale::scaled(8);
    const double side = UiScale::scaled(8);
    return {x, y + (metaHeight() - side) / 2, side, side};
}

void NewsCard::openStory()
{
    // Without a usable link, activating the card does nothing.
    if (const std::optional<QUrl> link = NewsRules::storyURL(m_item))
        linkOpener()(*link);
}

void NewsCard::stateChanged(bool)
{
    // Hover changes animate whenever motion is allowed, whoever reports them. A grid holds hundreds of cards
    // and the pointer meets few of them: a card's hover state is made the first time it is hovered.
    if (!m_hover && isHovered()) {
        // The card is the parent and so deletes it. Each progress step asks for a repaint, which
        // is what makes the outline and lift move.
        m_hover = new EasedState(this);
        connect(m_hover, &EasedState::progressChanged, this, qOverload<>(&QWidget::update));
    }
    if (m_hover)
        m_hover->set(isHovered());
    update();
}

double NewsCard::hoverProgress() const
{
    return m_hover ? m_hover->progress() : 0.0;
}

double NewsCard::liftScale() const
{
    // Stays at exactly 1 unless the hover state reports movement, so paintEvent can compare with
    // 1.0. Half way through, the scale is 1.006.
    return m_hover && m_hover->moved() ? 1.0 + 0.012 * m_hover->progress() : 1.0;
}

// Does not drop the kept picture: opacity is applied when the picture is put on the widget, so a
// fade costs one pixmap draw per frame.
void NewsCard::setAppearance(double opacity)
{
    const double clamped = std::clamp(opacity, 0.0, 1.0);
    if (clamped == m_appearance)
        return;
    m_appearance = clamped;
    update();
}

bool NewsCard::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The rectangle is widened by 3 on each side because the star is small to point at.
        // Elsewhere on the card the story's own tooltip is shown.
        const bool star = m_item.trustTier == 1 && starRect().adjusted(-3, -3, 3, 3).contains(help->pos());
        QToolTip::showText(help->globalPos(), star ? u"High-trust source (tier 1)"_s : NewsRules::cardTooltip(m_item),
                           this);
        return true;
    }
    return SelectableRow::event(event);
}

void NewsCard::paintEvent(QPaintEvent *)
{
    // Drawn means on screen: the picture loads now (again, if an earlier load was stopped out of view).
    startLoad();

    // A card at rest is drawn from a picture of itself, made on the page's canvas (the colour behind every
    // card), so it shows exactly as drawn directly; a card fading into the grid shows its picture at its opacity.
    // One that lifts, eases its hover or moves is drawn afresh.
    const double hover = hoverProgress();
    // The exact comparisons hold for the two resting ends of the hover, 0 and 1. Values between
    // them last one frame, so a picture made for them would be wasted.
    if (liftScale() != 1.0 || (hover != 0.0 && hover != 1.0) || m_moving) {
        QPainter p(this);
        paintCard(p, m_appearance);
        return;
    }
    Pictures &kept = pictures();
    // Taken after startLoad, so an image found in the cache is already part of the look and of the
    // picture drawn from it.
    const Look now = look();
    if (m_picture.isNull() || !(now == m_pictureLook)) {
        dropPicture();
        // Sized in device pixels and then given the ratio, so paintCard keeps working in widget
        // coordinates while the result stays sharp.
        QPixmap picture(size() * now.pixelRatio);
        picture.setDevicePixelRatio(now.pixelRatio);
        // Fills the corners outside the rounded shape, which would otherwise hold undefined
        // pixels.
        picture.fill(QColor::fromRgba(now.canvas));
        {
            // The inner scope ends this painter before the pixmap is copied into m_picture.
            // Opacity is 1 here because the fade is applied later, when the picture is drawn.
            QPainter p(&picture);
            paintCard(p, 1.0);
        }
        m_picture = picture;
        m_pictureLook = now;
        kept.bytes += pictureBytes(m_picture);
        const QSize window = this->window()->size() * now.pixelRatio;
        // Three windows' worth, but at least 8 MiB: a 1200 by 800 window at ratio 1 allows
        // 11,520,000 bytes, about 21 cards of 340 by 400.
        const qint64 budget = std::max<qint64>(3 * qint64(window.width()) * window.height() * 4, 8 << 20);
        // This card is not in the list yet, so it cannot evict itself; dropPicture removes the
        // first entry, which moves the loop on. If this picture alone exceeds the budget, the loop
        // ends with the list empty.
        while (kept.bytes > budget && !kept.cards.isEmpty())
            kept.cards.first()->dropPicture();
    } else {
        // Taken out here and appended below, which moves a reused card to the recently drawn end.
        kept.cards.removeOne(this);
    }
    kept.cards.append(this);
    QPainter p(this);
    p.setOpacity(m_appearance);
    p.drawPixmap(0, 0, m_picture);
}

void NewsCard::paintCard(QPainter &p, double opacity)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The half-pixel inset puts the one-pixel outline on whole pixels and inside the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setOpacity(opacity);
    if (const double scale = liftScale(); scale != 1.0) {
        const QPointF c = bounds.center();
        // Moving the centre to the origin and back makes the card grow evenly on all sides instead
        // of from its top left corner.
        p.translate(c);
        p.scale(scale, scale);
        p.translate(-c);
    }
    const double radius = UiScale::scaled(8);
    const QPainterPath shape = CardStyle::shape(bounds, radius);
    p.fillPath(shape, Theme::color(ThemeColor::surface));

    // Picture area, clipped to the card's rounded top.
    const QRectF picture(bounds.left(), bounds.top(), bounds.width(), kPicture);
    // Opacity and lift were set before this save and so outlast the restore; the clip set below
    // ends with it, or the texts under the picture would be cut off.
    p.save();
    p.setClipPath(shape);
    p.setClipRect(picture, Qt::IntersectClip);
    if (!m_image.isNull()) {
        // Scales the image until it covers the area, with the excess clipped evenly. A 320 by 180
        // image in an area of 339 by 150 becomes about 339 by 191, losing some 20 at the top and
        // at the bottom.
        const QSizeF fill = QSizeF(m_image.size()).scaled(picture.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(picture.center().x() - fill.width() / 2, picture.center().y() - fill.height() / 2,
                            fill.width(), fill.height());
        p.drawImage(target, m_image);
    } else {
        p.fillRect(picture, Theme::color(ThemeColor::sunken));
        const QString initial = NewsRules::cardInitial(m_item.source);
        double x = picture.left() + 16;
        if (!initial.isEmpty()) {
            QFont big = Theme::ui(44, QFont::Bold);
            p.setFont(big);
            p.setPen(alpha(Theme::color(ThemeColor::inkMuted), 0.5));
            const double w = QFontMetricsF(big).horizontalAdvance(initial);
            p.drawText(QRectF(x, picture.top(), w + 2, picture.height()), Qt::AlignVCenter | Qt::AlignLeft, initial);
            x += w + 12;
        }
        if (!m_item.source.isEmpty()) {
            QFont small = Theme::ui(9, QFont::Bold);
            small.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
            p.setFont(small);
            p.setPen(Theme::color(ThemeColor::inkSecondary));
            const QString name = QFontMetricsF(small).elidedText(m_item.source.toUpper(), Qt::ElideRight,
                                                                 picture.right() - 16 - x);
            p.drawText(QRectF(x, picture.top(), picture.right() - 16 - x, picture.height()),
                       Qt::AlignVCenter | Qt::AlignLeft, name);
        }
    }

    // Badge capsule, bottom-leading.
    const QString name = NewsRules::badgeName(m_item);
    const QString outlets = NewsRules::outletText(m_item.sourceCount);
    const QFont nameFont = Theme::ui(9, QFont::Bold);
    const QFont outletFont = Theme::ui(8);
    const double gap = UiScale::scaled(4);
    const double nameW = QFontMetricsF(nameFont).horizontalAdvance(name);
    const double outletW = outlets.isEmpty() ? 0 : QFontMetricsF(outletFont).horizontalAdvance(outlets) + gap;
    const double capH = QFontMetricsF(nameFont).height() + 2 * UiScale::scaled(2);
    // Caps the capsule at the picture's width less its margins. When that limit bites, the name is
    // elided and the outlet text keeps its full width.
    const double capW = std::min(picture.width() - 2 * UiScale::scaled(8), nameW + outletW + 2 * UiScale::scaled(8));
    const QRectF capsule(picture.left() + UiScale::scaled(8), picture.bottom() - UiScale::scaled(8) - capH, capW, capH);
    if (!name.isEmpty() || !outlets.isEmpty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 140));
        p.drawRoundedRect(capsule, capH / 2, capH / 2);
        p.setFont(nameFont);
        p.setPen(Qt::white);
        const QRectF textBox = capsule.adjusted(UiScale::scaled(8), 0, -UiScale::scaled(8), 0);
        p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(nameFont).elidedText(name, Qt::ElideRight, textBox.width() - outletW));
        if (!outlets.isEmpty()) {
            p.setFont(outletFont);
            p.setPen(QColor(255, 255, 255, 191));
            p.drawText(textBox, Qt::AlignVCenter | Qt::AlignRight, outlets);
        }
    }
    // Scrim over picture and badge whenever a picture link exists.
    if (m_imageURL) {
        QLinearGradient scrim(0, picture.bottom() - 44, 0, picture.bottom());
        scrim.setColorAt(0, QColor(0, 0, 0, 0));
        scrim.setColorAt(1, QColor(0, 0, 0, 128));
        p.fillRect(QRectF(picture.left(), picture.bottom() - 44, picture.width(), 44), scrim);
    }
    p.restore();

    // Text block.
    // Wrapped at the width the card's height was measured at.
    const double inner = std::max(40.0, width() - 2 * pad());
    double y = picture.bottom() + pad();
    const double x = bounds.left() + pad();
    const Texts &laid = texts(inner);
    laid.title.draw(p, {x, y}, Theme::color(ThemeColor::ink));
    y += laid.title.size().height();
    if (!m_item.summary.isEmpty()) {
        y += 8;
        laid.summary.draw(p, {x, y}, Theme::color(ThemeColor::inkSecondary));
        y += laid.summary.size().height();
    }
    y += 8;
    // Meta row.
    const double mh = metaHeight();
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::color(NewsRules::freshnessColor(m_item.freshness)));
    p.drawEllipse(QRectF(x, y + (mh - 6) / 2, 6, 6));
    const QString age = NewsRules::cardAge(m_item, m_clock.now());
    // Remembered for showTime. A paint from the kept picture need not set it, as that picture is
    // only reused while the age is the same.
    m_drawnAge = age;
    p.setFont(ageFont());
    p.setPen(Theme::color(ThemeColor::inkSecondary));
    const double ageX = x + 6 + UiScale::scaled(8);
    p.drawText(QRectF(ageX, y, inner, mh), Qt::AlignVCenter | Qt::AlignLeft, age);
    if (m_item.trustTier == 1) {
        // It asks for the texts at the same inner width, so the layouts used above are not made
        // again.
        const QRectF star = starRect();
        p.drawPixmap(star.topLeft(),
                     Icons::pixmap(u"star.fill"_s, int(star.width()), Theme::color(ThemeColor::up), devicePixelRatioF()));
    }
    const int outSide = UiScale::scaled(9);
    p.drawPixmap(QPointF(bounds.right() - pad() - outSide, y + (mh - outSide) / 2),
                 Icons::pixmap(u"arrow.up.right"_s, outSide, Theme::color(m_hover && m_hover->isOn() ? ThemeColor::ink : ThemeColor::inkMuted),
                               devicePixelRatioF()));
    y += mh;
    // Keywords.
    const QStringList keywords = NewsRules::cardKeywords(m_item);
    if (!keywords.isEmpty()) {
        y += 8;
        double kx = x;
        const double kh = keywordRowHeight();
        p.setFont(keywordFont());
        for (const QString &keyword : keywords) {
            const double w = QFontMetricsF(keywordFont()).horizontalAdvance(keyword) + 2 * UiScale::scaled(8);
            // The second condition lets the first chip through even when it is wider than the row.
            // With a row of 316 and chips of 120 spaced by 4, the third would end at 368 and is
            // left out.
            if (kx + w > x + inner && kx > x)
                break; // one row, no wrapping
            const QRectF chip(kx, y, w, kh);
            p.setPen(QPen(Theme::color(ThemeColor::hairline), 1));
            p.setBrush(Theme::color(ThemeColor::sunken));
            p.drawRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), kh / 2, kh / 2);
            p.setPen(Theme::color(ThemeColor::inkSecondary));
            p.drawText(chip, Qt::AlignCenter, keyword);
            kx += w + UiScale::scaled(4);
        }
    }

    // Outline: stronger on hover (the list rings the card the keyboard is on).
    const QColor outline = mixColor(Theme::color(ThemeColor::hairline), Theme::color(ThemeColor::hairlineStrong),
                                    hoverProgress());
    // Drawn last, so neither the picture nor the scrim covers the inner half of the line.
    p.setPen(QPen(outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

} // namespace quorvanta

#include "moc_NewsCard.cpp"
