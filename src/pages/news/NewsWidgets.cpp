#include "pages/news/NewsWidgets.h"

#include "app/kit/CardStyle.h"
#include "app/kit/IndiaTime.h"
#include "app/kit/Motion.h"
#include "app/kit/QuietSet.h"
#include "app/kit/RowsAhead.h"
#include "app/kit/SelectableList.h"
#include "app/kit/TickClock.h"
#include "pages/news/NewsCard.h"
#include "pages/news/NewsRules.h"
#include "state/UiScale.h"

#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QLayout>
#include <QSet>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QTime>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace quorvanta {

// ---- StatusPill -------------------------------------------------------------------------------------------

// The breathing dot's square: a child of its own, covering its part of the pill with the pill's own pixels, so a
// frame of the breath repaints this square alone; without it every frame would also paint the pill and each of
// its ancestors (the header, the page) under the dot.
class StatusPill::Dot final : public QWidget
{
public:
    explicit Dot(StatusPill *pill) : QWidget(pill), m_pill(pill)
    {
        // The square lies inside the pill's filled body, which is opaque: nothing under it shows through.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // The pill's colours, size or place changed: the frames drawn so far are drawn again when next shown.
    void forgetFrames() { m_frames.clear(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A breath passes the same few opacities again and again: each is drawn once into a picture of this
        // square, which every later frame at that opacity copies.
        // The square's size and place change only through the pill (which drops the pictures); a screen of
        // another scale is seen here.
        const double dpr = devicePixelRatioF();
        if (dpr != m_framesDpr) {
            m_frames.clear();
            m_framesDpr = dpr;
        }
        const int step = m_pill->opacityStep();
        auto frame = m_frames.constFind(step);
        if (frame == m_frames.constEnd()) {
            QPixmap picture(size() * dpr);
            picture.setDevicePixelRatio(dpr);
            picture.fill(Qt::transparent);
            QPainter p(&picture);
            p.translate(-pos());
            m_pill->paintBody(p, double(step) / kOpacitySteps);
            p.end();
            frame = m_frames.insert(step, picture);
        }
        QPainter p(this);
        p.drawPixmap(0, 0, *frame);
    }

private:
    StatusPill *m_pill;
    QHash<int, QPixmap> m_frames; // at most one an opacity step
    double m_framesDpr = 0;
};

namespace {

// The pill is read as one item, its name the status: the dot's square is drawing only, not a part of its own.
class StatusPillAccessible final : public QAccessibleWidget
{
public:
    explicit StatusPillAccessible(QWidget *pill) : QAccessibleWidget(pill) {}
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

QAccessibleInterface *statusPillFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("quorvanta::StatusPill") && object && object->isWidgetType())
        return new StatusPillAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

StatusPill::StatusPill(QWidget *parent, TickClock *ticks)
    : QWidget(parent), m_pulse(new QVariantAnimation(this)), m_ticks(ticks ? ticks : new TickClock(Clock::system(), this)),
      m_dot(new Dot(this))
{
    QAccessible::installFactory(statusPillFactory); // a factory installed again is kept once
    setObjectName(QStringLiteral("news.statusPill"));
    // The breathing dot is drawn at a calm frame rate: the curve is the pulse's own, sampled at the breath's moments
    // on the page's clock instead of at the display's rate, which an idle page cannot afford; the clock wakes for a
    // moment only when its opacity is a step the eye tells from the one shown.
    m_ticks->follow(this, [this](const QDateTime &now) { return nextFrame(now); }, [this] { stepPulse(); });
    // A new appearance may change the colours and whether motion is allowed: the pill is drawn again either way.
    connect(&Appearance::instance(), &Appearance::changed, this, [this] { apply(m_label, m_color, m_pulsing, true); });
}

bool StatusPill::breathing() const
{
    return m_breathing;
}

void StatusPill::setStatus(const QString &label, ThemeColor color, bool pulsing)
{
    apply(label, color, pulsing, false);
}

void StatusPill::apply(const QString &label, ThemeColor color, bool pulsing, bool restyled)
{
    const bool motion = Motion::motionOK();
    const bool restart = pulsing != m_pulsing || motion != m_pulseMotion;
    // The page sets the status on every change of the wire's state: the same status leaves the pill (its size, its
    // pixels and its breath) as it stands.
    if (!restyled && label == m_label && color == m_color && pulsing == m_pulsing && !(pulsing && restart))
        return;
    const bool relabelled = label != m_label;
    m_label = label;
    m_color = color;
    m_pulsing = pulsing;
    QuietSet::accessibleName(this, QStringLiteral("Wire status: ") + label);
    if (!pulsing) {
        setBreathing(false);
        m_opacity = 1.0;
    } else if (restart) {
        // Breathes between 1.0 and 0.45; without motion the dot rests at 0.45 and nothing runs.
        m_pulseMotion = motion;
        m_pulse->stop();
        m_pulse->setStartValue(1.0);
        m_pulse->setEndValue(0.45);
        Motion::configure(*m_pulse, Theme::pulse(), motion);
        // The breath is drawn at a fixed few moments of its cycle, evenly spaced at about the frame time (seven a
        // breath): each is drawn into a picture in the first breath, and every later frame copies one of them.
        // (Sampled wherever a timer fell, the frames passed new opacities for minutes, each drawn afresh.) The
        // animation only computes the value at each; it never runs on its own.
        m_moments.clear();
        if (const int duration = m_pulse->duration(); motion && duration > 0) {
            const int moments = std::max(1, int(std::lround(double(duration) / kPulseFrameMs)));
            for (int moment = 0; moment < moments; ++moment) {
                m_pulse->setCurrentTime(int(qint64(moment) * duration / moments));
                m_moments << m_pulse->currentValue().toDouble();
            }
        }
        m_opacity = motion ? 1.0 : 0.45;
        m_breathStart = m_ticks->now();
        setBreathing(motion && isVisible());
        m_ticks->reaim(); // a breath begun again has its moments from now
    }
    if (relabelled || restyled)
        updateGeometry();
    placeDot(); // a new zoom moves the dot without resizing the pill
    update();
    m_dot->update();
}

void StatusPill::placeDot()
{
    // Its square's picture holds the pill's pixels around the dot, which move with the pill's size.
    m_dot->forgetFrames();
    m_dot->setGeometry(dotRect().toAlignedRect().adjusted(-1, -1, 1, 1));
}

int StatusPill::opacityStep() const
{
    return int(std::lround(std::clamp(m_opacity, 0.0, 1.0) * kOpacitySteps));
}

QRectF StatusPill::dotRect() const
{
    return {double(UiScale::scaled(8)), (height() - 7) / 2.0, 7, 7};
}

void StatusPill::setBreathing(bool breathing)
{
    if (breathing == m_breathing)
        return;
    m_breathing = breathing;
    m_ticks->reaim();
    Q_EMIT breathingChanged(breathing);
}

qint64 StatusPill::momentAt(const QDateTime &now) const
{
    const qint64 duration = m_pulse->duration();
    if (duration <= 0 || m_moments.isEmpty())
        return 0;
    const qint64 elapsed = std::max<qint64>(0, m_breathStart.msecsTo(now));
    return elapsed * m_moments.size() / duration;
}

std::optional<QDateTime> StatusPill::nextFrame(const QDateTime &now) const
{
    const qint64 duration = m_pulse->duration();
    if (!m_breathing || duration <= 0 || m_moments.isEmpty())
        return std::nullopt;
    const qint64 moments = m_moments.size();
    // A moment whose step no eye tells from the shown one (2 % of opacity, where the breath turns and the curve is
    // flat) is passed by: each frame wakes the application and sends the window to the display.
    for (qint64 moment = momentAt(now) + 1, last = moment + moments; moment < last; ++moment) {
        if (std::abs(m_moments[int(moment % moments)] - m_opacity) >= 0.02)
            return m_breathStart.addMSecs((moment * duration + moments - 1) / moments);
    }
    return std::nullopt;
}

void StatusPill::stepPulse()
{
    if (!m_breathing || m_moments.isEmpty())
        return;
    const double opacity = m_moments[int(momentAt(m_ticks->now()) % m_moments.size())];
    if (std::abs(opacity - m_opacity) < 0.02)
        return;
    Q_EMIT frameDue();
    m_opacity = opacity;
    // Only the dot changes: the pill's other pixels, and the header under it, are not painted again. The square is
    // painted now, in the frame's own turn of the event loop, instead of posting a request for another turn.
    m_dot->repaint();
}

void StatusPill::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_pulsing && m_pulseMotion && !m_breathing) {
        m_breathStart = m_ticks->now();
        setBreathing(true);
    }
}

void StatusPill::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    setBreathing(false);
}

void StatusPill::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeDot();
}

QSize StatusPill::sizeHint() const
{
    QFont font = Theme::ui(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    const QFontMetrics metrics(font);
    return {7 + UiScale::scaled(4) + metrics.horizontalAdvance(m_label) + 2 * UiScale::scaled(8),
            metrics.height() + 2 * UiScale::scaled(4)};
}

void StatusPill::paintBody(QPainter &p, double dotOpacity) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Theme::color(ThemeColor::hairline), 1));
    p.setBrush(Theme::color(ThemeColor::surface));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    QColor dot = Theme::color(m_color);
    dot.setAlphaF(float(dot.alphaF() * dotOpacity));
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(dotRect());
}

void StatusPill::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    paintBody(p, double(opacityStep()) / kOpacitySteps);
    const QRectF labelBox(dotRect().left() + 7 + UiScale::scaled(4), 0, width(), height());
    if (!event->rect().intersects(labelBox.toAlignedRect()))
        return;
    QFont font = Theme::ui(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    p.setFont(font);
    p.setPen(Theme::color(m_color));
    p.drawText(labelBox, Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

// ---- FreshnessBar -----------------------------------------------------------------------------------------

FreshnessBar::FreshnessBar(double factor, ThemeColor color, QWidget *parent)
    : QWidget(parent), m_factor(factor), m_color(color)
{
    setFixedSize(14, 3);
}

void FreshnessBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(QRectF(0, 0, 14 * m_factor, 3), Theme::color(m_color));
}

// ---- HeadlineGrid -----------------------------------------------------------------------------------------

// Places the cards in rows of equal-width columns, each row as tall as its tallest card. Armed by a new gather,
// the next placement eases every kept card from where it stood and fades the new ones in.
class HeadlineGridLayout final : public QLayout
{
public:
    HeadlineGridLayout() { m_animation = new QVariantAnimation(this); }
    ~HeadlineGridLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void arm() { m_armed = true; }
    // The stories of a long list still to be made. Until they are, the grid keeps the room they will take (rows
    // as tall as its tallest so far, never less than it asked for before), so a batch of cards lands below what
    // is shown without the page above it being resized, and so drawn, again.
    void setPending(int stories)
    {
        if (stories == m_pending)
            return;
        m_pending = stories;
        if (m_pending == 0)
            m_reserved.clear();
        invalidate();
    }
    bool animating() const { return m_animation->state() == QAbstractAnimation::Running; }
    // The height of the cards made, without the room kept for the others.
    int madeHeight(int width) const { return arrange(width).height; }

    void addItem(QLayoutItem *item) override
    {
        m_items << item;
        invalidate();
    }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        if (index < 0 || index >= m_items.size())
            return nullptr;
        invalidate();
        return m_items.takeAt(index);
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const Arrangement &placed = arrange(width);
        if (m_pending == 0 || placed.tallestRow == 0)
            return placed.height;
        const int columns = NewsRules::gridColumns(width, gap()).count;
        const auto rows = [columns](qsizetype stories) { return int((stories + columns - 1) / columns); };
        const int more = rows(m_items.size() + m_pending) - rows(m_items.size());
        int &kept = m_reserved[width];
        kept = std::max(kept, placed.height + more * (placed.tallestRow + gap()));
        return kept;
    }
    void invalidate() override
    {
        m_arranged.clear();
        QLayout::invalidate();
    }
    // As wide as where it stands once placed: the layouts above ask for the height at their hinted width, and a
    // width the grid does not stand at would have every card's texts measured once more for it.
    QSize sizeHint() const override
    {
        const int width = m_placedWidth > 0 ? m_placedWidth : 600;
        return {width, heightForWidth(width)};
    }
    QSize minimumSize() const override { return {0, 0}; }

    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        m_placedWidth = rect.width();
        const Arrangement next = arrange(rect.width()); // a copy: a later query may drop the kept one
        QHash<QWidget *, QRect> targets;
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (QWidget *w = m_items[i]->widget())
                targets.insert(w, next.places[i].translated(rect.topLeft()));
        }
        if (m_armed) {
            m_armed = false;
            if (Motion::motionOK()) {
                // Kept cards start where they stand, new ones at their place, transparent.
                m_from.clear();
                for (auto it = targets.cbegin(); it != targets.cend(); ++it)
                    m_from.insert(it.key(), m_targets.contains(it.key()) ? it.key()->geometry() : it.value());
                m_fresh.clear();
                for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
                    if (!m_targets.contains(it.key()))
                        m_fresh << it.key();
                }
                m_targets = targets;
                m_animation->stop();
                m_animation->setStartValue(0.0);
                m_animation->setEndValue(1.0);
                Motion::configure(*m_animation, Theme::smooth(), true);
                QObject::disconnect(m_tick);
                m_tick = QObject::connect(m_animation, &QVariantAnimation::valueChanged, m_animation,
                                          [this](const QVariant &v) { step(v.toDouble()); });
                step(0.0);
                m_animation->start();
                return;
            }
        }
        m_targets = targets;
        if (animating())
            return; // the running animation heads for the new places
        step(1.0);
    }

private:
    struct Arrangement
    {
        QList<QRect> places;
        int height = 0;
        int tallestRow = 0;
    };

    int gap() const { return UiScale::scaled(12); }

    // Parents ask for the height at a width many times per layout pass: the arrangement is kept per width until
    // the cards change.
    const Arrangement &arrange(int width) const
    {
        for (const auto &[w, kept] : m_arranged) {
            if (w == width)
                return kept;
        }
        if (m_arranged.size() >= 4)
            m_arranged.removeFirst();
        m_arranged.append({width, arrangeAt(width)});
        return m_arranged.last().second;
    }

    Arrangement arrangeAt(int width) const
    {
        Arrangement out;
        const NewsRules::GridColumns columns = NewsRules::gridColumns(width, gap());
        const int colWidth = int(std::floor(columns.width));
        int y = 0;
        for (qsizetype start = 0; start < m_items.size(); start += columns.count) {
            const qsizetype end = std::min<qsizetype>(m_items.size(), start + columns.count);
            int row = 0;
            for (qsizetype i = start; i < end; ++i) {
                const int h = m_items[i]->heightForWidth(colWidth);
                row = std::max(row, h);
                out.places << QRect(int((i - start) * (colWidth + gap())), y, colWidth, h);
            }
            if (start > 0)
                out.height += gap();
            out.height += row;
            out.tallestRow = std::max(out.tallestRow, row);
            y += row + gap();
        }
        return out;
    }

    void step(double t)
    {
        const double eased = std::clamp(t, 0.0, 1.0);
        for (auto it = m_targets.cbegin(); it != m_targets.cend(); ++it) {
            const QRect to = it.value();
            const QRect from = m_from.value(it.key(), to);
            const auto lerp = [eased](int a, int b) { return int(std::lround(a + (b - a) * eased)); };
            const QRect place(lerp(from.x(), to.x()), lerp(from.y(), to.y()), lerp(from.width(), to.width()),
                              lerp(from.height(), to.height()));
            if (it.key()->geometry() != place)
                it.key()->setGeometry(place);
            if (auto *card = qobject_cast<NewsCard *>(it.key())) {
                card->setMoving(eased < 1.0);
                card->setAppearance(m_fresh.contains(card) ? eased : 1.0);
            }
        }
        if (eased >= 1.0) {
            m_from.clear();
            m_fresh.clear();
        }
    }

    QList<QLayoutItem *> m_items;
    mutable QList<std::pair<int, Arrangement>> m_arranged;
    QVariantAnimation *m_animation;
    QMetaObject::Connection m_tick;
    QHash<QWidget *, QRect> m_targets;
    QHash<QWidget *, QRect> m_from;
    QSet<QWidget *> m_fresh;
    bool m_armed = false;
    int m_placedWidth = 0;
    int m_pending = 0;
    mutable QHash<int, int> m_reserved; // by width: the most asked for while stories are pending
};

HeadlineGrid::HeadlineGrid(QWidget *parent, TickClock *ticks)
    : QWidget(parent), m_ticks(ticks ? ticks : new TickClock(Clock::system(), this))
{
    setObjectName(QStringLiteral("news.grid"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_layout = new HeadlineGridLayout;
    m_list = new SelectableList(
        [this](const QString &id, QWidget *parent) {
            return new NewsCard(m_items.value(id), m_showThumbnails, m_ticks->clock(), parent);
        },
        m_layout, this);
    m_list->setObjectName(QStringLiteral("news.cards"));
    m_list->setAccessibleName(QStringLiteral("Headlines"));
    m_list->setSizePolicy(policy);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_list);
    connect(m_list, &SelectableList::activated, this, [this](const QString &id) {
        if (NewsCard *card = m_list->rowAs<NewsCard>(id))
            card->openStory();
    });
    m_ahead = new RowsAhead(m_list,
                            {[this](int count) { return addCards(count); },
                             [this] { return m_layout->madeHeight(m_list->width()); }},
                            kFirstCards, kCardsPerTurn);
    // Each card's age is drawn again when it reads otherwise: at the next whole minute, hour or day of the
    // youngest age in view to turn. The clock wakes only then, and only the cards whose age changed are drawn. A
    // card out of view is drawn with the time it is drawn at when it comes into view; a long wire has one age or
    // another turning every few seconds.
    m_ticks->follow(m_list, [this](const QDateTime &now) {
        std::optional<QDateTime> next;
        for (NewsCard *card : cardsInView()) {
            const std::optional<double> published = card->item().publishedAt;
            if (!published)
                continue; // an age without a time stamp does not turn
            const std::optional<QDateTime> at = IndiaTime::ageSinceEpochChangesAt(now, *published);
            if (at && (!next || *at < *next))
                next = at;
        }
        return next;
    }, [this] {
        for (NewsCard *card : cardsInView())
            card->showTime();
    });
}

QList<NewsCard *> HeadlineGrid::cardsInView() const
{
    QList<NewsCard *> out;
    const QRect shown = m_list->visibleRegion().boundingRect();
    if (shown.isEmpty())
        return out;
    for (NewsCard *card : cards())
        if (card && card->isVisibleTo(m_list) && QRect(card->mapTo(m_list, QPoint()), card->size()).intersects(shown))
            out << card;
    return out;
}

void HeadlineGrid::setItems(const QList<NewsItem> &items, bool showThumbnails, double asOf)
{
    m_showThumbnails = showThumbnails;
    m_items.clear();
    QStringList ids;
    for (const NewsItem &item : items) {
        const QString id = item.id();
        if (m_items.contains(id))
            continue; // a repeated story shows once
        m_items.insert(id, item);
        ids << id;
    }
    // A new gather animates the change of the grid; one that brings the same stories in the same order moves
    // nothing.
    if (m_asOf != asOf && !ids.isEmpty() && ids != m_ids)
        m_layout->arm();
    m_asOf = asOf;
    // Kept cards take the story's new values; cards of stories that left go, their picture loads with them.
    // A grid filling for the first time (the page opening) makes the cards of its first screens now and the
    // rest on the next turns (in a scroll area, as far as a screen below what it shows); a grid already showing
    // every card takes the new list at once. A filling grid's cards are the first stories' only, so each stands
    // where it belongs.
    const bool filling = m_list->count() < kFirstCards || m_ahead->filling();
    QStringList now;
    for (const QString &id : std::as_const(ids)) {
        if (NewsCard *card = m_list->rowAs<NewsCard>(id)) {
            card->setItem(m_items.value(id));
            card->setShowThumbnails(showThumbnails);
            now << id;
        } else if (!filling || now.size() < kFirstCards) {
            now << id;
        } else {
            break;
        }
    }
    m_ids = ids;
    // The same cards in the same order are placed where they stand: nothing is placed again.
    m_layout->setPending(int(ids.size() - now.size()));
    if (const QStringList &shown = now.size() == ids.size() ? ids : now; shown != m_list->ids()) {
        m_list->setIds(shown);
        updateGeometry();
    }
    if (now.size() < ids.size())
        m_ahead->start();
    else
        m_ahead->stop();
    m_ticks->reaim(); // the stories' times may have moved
}

bool HeadlineGrid::addCards(int count)
{
    const QStringList shown = m_list->ids();
    QStringList next = m_ids.mid(0, std::min<qsizetype>(m_ids.size(), shown.size() + count));
    m_layout->setPending(int(m_ids.size() - next.size()));
    m_list->setIds(next);
    updateGeometry();
    m_ticks->reaim();
    return next.size() < m_ids.size();
}

void HeadlineGrid::setShowThumbnails(bool show)
{
    m_showThumbnails = show;
    for (NewsCard *card : cards())
        card->setShowThumbnails(show);
}

QList<NewsCard *> HeadlineGrid::cards() const
{
    QList<NewsCard *> out;
    for (const QString &id : m_list->ids())
        out << m_list->rowAs<NewsCard>(id);
    return out;
}

void HeadlineGrid::viewMoved()
{
    for (NewsCard *card : cards())
        card->stopLoadOutOfView();
    m_ticks->reaim();
}

bool HeadlineGrid::animating() const
{
    return m_layout->animating();
}

} // namespace quorvanta

#include "moc_NewsWidgets.cpp"
