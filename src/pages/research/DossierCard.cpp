/*
 * Lays out and paints one dossier row from four texts, apart from the stage rail, which is a child
 * widget moved into place. setDossier stores the texts and caches their sizes; geometry turns
 * those sizes and a width into rectangles. Painting, size hints, rail placement, the tooltip and
 * the cut-text check all read that same geometry, so they agree on where things sit. The cached
 * sizes must therefore be refreshed after a text changes and before anything asks for the
 * geometry.
 */
#include "pages/research/DossierCard.h"

#include "app/kit/Appearance.h"
#include "app/kit/CardStyle.h"
#include "app/kit/CutTextTip.h"
#include "app/kit/QuietSet.h"
#include "app/kit/StageRail.h"
#include "app/kit/Theme.h"
#include "pages/research/DossierListRules.h"
#include "state/UiScale.h"

#include <QFontMetrics>
#include <QPainter>

namespace quorvanta {

namespace {
constexpr int railWidth = 220;
constexpr int dotSize = 7;

// A single line of text: as wide as it advances, as high as its font's line.
QSize lineSize(const QFont &font, const QString &text)
{
    const QFontMetrics metrics(font);
    return {text.isEmpty() ? 0 : metrics.horizontalAdvance(text), metrics.height()};
}

// The opacity multiplies whatever alpha the theme colour already has. A radius of half the height
// gives round ends, so a square rectangle, such as the status dot's, comes out as a circle.
void paintCapsule(QPainter &painter, const QRect &rect, ThemeColor fill, qreal opacity)
{
    QColor c = Theme::color(fill);
    c.setAlphaF(c.alphaF() * opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(c);
    const QRectF r = rect;
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

void paintLine(QPainter &painter, const QRect &rect, const QFont &font, ThemeColor color, const QString &text)
{
    painter.setFont(font);
    painter.setPen(Theme::color(color));
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}
} // namespace

// The rail is created and the still empty texts are measured before placeRail, because geometry
// reads both the rail's height and the measured sizes.
DossierCard::DossierCard(const QString &id, QWidget *parent)
    : SelectableRow(id, parent)
    , m_subjectFont(Theme::display(15, QFont::DemiBold))
    , m_exchangeFont(Theme::ui(11, QFont::Medium))
    , m_markerFont(Theme::ui(10, QFont::Medium))
    , m_pillFont(Theme::ui(11, QFont::Medium))
{
    setObjectName(QStringLiteral("research.card"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_rail = new StageRail({{}, QString(), false, DossierListRules::stageLabels(), true}, this);
    m_rail->setFixedWidth(railWidth);
    measureTexts();
    placeRail();
    // A repaint is enough here, since the colours are looked up in paintEvent and no size depends
    // on them.
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

// Example with scaled() returning its argument: subject 120 wide (45 at least), exchange 50, pill
// text 60, no marker. The capsule is 8+7+4+60+8 = 87 wide and the exchange takes 8+50 = 58. Side
// by side needs 16+220+12+87+16 = 351, stacked needs 16+220+16 = 252, so widths from 252 to 350
// use the stacked arrangement.
DossierCard::Geometry DossierCard::geometry(int width) const
{
    const int pad = UiScale::scaled(16);
    const int gap = UiScale::scaled(8);
    const int apart = UiScale::scaled(12); // between the column and the status capsule
    Geometry g;

    // The status capsule's size.
    const int inset = UiScale::scaled(8);
    const int pillPad = UiScale::scaled(4);
    const QSize pillText = m_measured.pill;
    const int pillWidth = inset + dotSize + pillPad + pillText.width() + inset;
    const int pillHeight = std::max(dotSize, pillText.height()) + 2 * pillPad;

    // The column at the left: subject and exchange, the rail under them, the marker's capsule under that. The
    // subject and the marker give way (elided) when the card is narrower than they ask; the exchange never does.
    const QSize subject = m_measured.subject;
    const QSize exchange = m_measured.exchange;
    const int exchangeRoom = m_exchange.isEmpty() ? 0 : gap + exchange.width();
    const int titleHeight = std::max(subject.height(), m_exchange.isEmpty() ? 0 : exchange.height());
    const int markerWidth = m_marker.isEmpty() ? 0 : m_measured.marker.width() + 2 * gap;
    const int markerHeight = m_marker.isEmpty() ? 0 : m_measured.marker.height() + 4;
    // A short subject can be narrower than its first letters plus an ellipsis, so the smaller of
    // the two widths is its least.
    const int subjectLeast = std::min(subject.width(), m_leastText.subject);
    // Without a marker this must come to 0, although the stored least text still has the width of
    // a lone ellipsis; markerWidth being 0 ensures it.
    const int markerLeast = std::min(markerWidth, m_leastText.marker + 2 * gap);
    const int columnLeast = std::max({subjectLeast + exchangeRoom, railWidth, markerLeast});
    const int columnNatural = std::max({subject.width() + exchangeRoom, railWidth, markerWidth});
    const int railBlock = gap + m_rail->height() + (m_marker.isEmpty() ? 0 : gap + markerHeight);

    // Side by side (the capsule at the right, centred on the column) wherever the column gets its least room;
    // in a narrower card the capsule moves up onto the subject's row, which leaves the rail and marker the
    // card's whole width. The card is as high in both arrangements, so a change of width never moves the list.
    const int sideLeast = pad + columnLeast + apart + pillWidth + pad;
    const int stackedLeast = pad + std::max({subjectLeast + exchangeRoom + apart + pillWidth, railWidth, markerLeast}) + pad;
    const int sideHeight = std::max(titleHeight + railBlock, pillHeight);
    const int stackedHeight = std::max(titleHeight, pillHeight) + railBlock;
    // With a title 20 high, a capsule 23 and a rail block of 18, side by side needs 38 and stacked
    // 41; both get 41.
    const int contentHeight = std::max(sideHeight, stackedHeight);
    g.size = QSize(pad + columnNatural + apart + pillWidth + pad, pad + contentHeight + pad);
    // The stacked width is never above the side-by-side one, because the rail and marker do not
    // share their rows with the capsule there.
    g.least = QSize(std::min(sideLeast, stackedLeast), g.size.height());

    // Narrower than its least width, the card is laid out as if it had that width. The rectangles
    // then run past its right edge instead of shrinking to nothing, and cutTexts reports it.
    const int room = std::max(width, g.least.width()) - 2 * pad;
    const int right = pad + room;
    g.stacked = width < sideLeast;
    int top = pad;
    int titleRowHeight = titleHeight;
    // The subject's row shares the width with the capsule in both arrangements.
    const int columnRoom = room - apart - pillWidth;
    if (g.stacked) {
        titleRowHeight = std::max(titleHeight, pillHeight);
        g.pill = QRect(right - pillWidth, top + (titleRowHeight - pillHeight) / 2, pillWidth, pillHeight);
    } else {
        // Spreads the height that only the stacked arrangement needs evenly above and below; in
        // the example above, (41 - 38) / 2 = 1 pixel.
        top += (contentHeight - sideHeight) / 2;
        g.pill = QRect(right - pillWidth, top + (sideHeight - pillHeight) / 2, pillWidth, pillHeight);
    }
    // The subject never gets more than its own width, so the exchange follows right after it even
    // in a wide card.
    const int subjectWidth = std::clamp(columnRoom - exchangeRoom, 0, subject.width());
    const int titleTop = top + (titleRowHeight - titleHeight) / 2;
    g.subject = QRect(pad, titleTop, subjectWidth, titleHeight);
    g.title = QRect(pad, titleTop, g.subject.width() + exchangeRoom, titleHeight);
    // QRect::right() is the last pixel inside the rectangle, so 1 is added before the gap; the
    // same holds for bottom() and the dot below.
    if (!m_exchange.isEmpty())
        g.exchange = QRect(g.subject.right() + 1 + gap, titleTop, exchange.width(), titleHeight);
    g.rail = QRect(pad, top + titleRowHeight + gap, railWidth, m_rail->height());
    if (!m_marker.isEmpty()) {
        // When stacked, the capsule is up in the title row and the marker may use the full width.
        const int markerRoom = g.stacked ? room : columnRoom;
        g.marker = QRect(pad, g.rail.bottom() + 1 + gap, std::clamp(markerRoom, 0, markerWidth), markerHeight);
    }
    g.dot = QRect(g.pill.left() + inset, g.pill.top() + (pillHeight - dotSize) / 2, dotSize, dotSize);
    g.pillText = QRect(g.dot.right() + 1 + pillPad, g.pill.top() + pillPad, pillText.width(), pillHeight - 2 * pillPad);
    return g;
}

// The hints pass width 0 because size and least are worked out from the texts alone, before the
// width is looked at.
QSize DossierCard::sizeHint() const
{
    return geometry(0).size;
}

QSize DossierCard::minimumSizeHint() const
{
    return geometry(0).least;
}

QString DossierCard::shownSubject() const
{
    return elided(m_subject, m_subjectFont, m_measured.subject.width(), geometry(width()).subject.width());
}

// These insets mirror what geometry added around the marker, two gaps across and 4 pixels down.
// Changing one without the other would elide a marker that has its full room.
QRect DossierCard::markerTextRect(const Geometry &g)
{
    const int inset = UiScale::scaled(8);
    return g.marker.adjusted(inset, 2, -inset, -2);
}

QString DossierCard::shownMarker(const Geometry &g) const
{
    if (g.marker.isEmpty())
        return {};
    return elided(m_marker, m_markerFont, m_measured.marker.width(), markerTextRect(g).width());
}

// Only a text whose drawn form differs from the whole is listed. A card without a marker adds
// nothing, since both forms are empty.
bool DossierCard::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return SelectableRow::event(event);
    const Geometry g = geometry(width());
    QStringList whole;
    if (shownSubject() != m_subject)
        whole << m_subject;
    if (shownMarker(g) != m_marker)
        whole << m_marker;
    return showCutTextTip(event, this, whole.join(u'\n'));
}

// Counts a text as cut when it leaves the card or meets the capsule, not when it is merely elided.
// All shown texts are reported once the card is under its least width.
QStringList DossierCard::cutTexts() const
{
    const Geometry g = geometry(width());
    const QRect inside = rect();
    // Below its least width the texts run into each other or past the card's edge; above it the subject and
    // the marker are elided, which leaves them readable.
    const bool squeezed = width() < g.least.width();
    QStringList cut;
    if (squeezed || !inside.contains(g.subject) || g.subject.intersects(g.pill))
        cut << m_subject;
    if (!g.exchange.isEmpty() && (squeezed || !inside.contains(g.exchange) || g.exchange.intersects(g.pill)))
        cut << m_exchange;
    if (!g.marker.isEmpty() && (squeezed || !inside.contains(g.marker) || g.marker.intersects(g.pill)))
        cut << m_marker;
    if (squeezed || !inside.contains(g.pill) || g.rail.intersects(g.pill))
        cut << m_pill;
    return cut;
}

// An empty text measures 0 wide but still as high as its font's line, which is why geometry tests
// the texts themselves before counting their heights.
void DossierCard::measureTexts()
{
    m_measured = {lineSize(m_subjectFont, m_subject), lineSize(m_exchangeFont, m_exchange),
                  lineSize(m_markerFont, m_marker), lineSize(m_pillFont, m_pill)};
    // An elided subject keeps its first few letters, a marker a few more.
    m_leastText = {QFontMetrics(m_subjectFont).horizontalAdvance(m_subject.left(4) + u'…'),
                   QFontMetrics(m_markerFont).horizontalAdvance(m_marker.left(8) + u'…')};
}

// The natural width must have been measured with this same font; when it fits, the text is
// returned without being shaped again.
QString DossierCard::elided(const QString &text, const QFont &font, int natural, int room)
{
    return room >= natural ? text : QFontMetrics(font).elidedText(text, Qt::ElideRight, room);
}

void DossierCard::placeRail()
{
    m_rail->move(geometry(width()).rail.topLeft());
}

void DossierCard::resizeEvent(QResizeEvent *event)
{
    SelectableRow::resizeEvent(event);
    placeRail();
}

bool DossierCard::setDossier(const ResearchDossier &dossier, bool running)
{
    // The flag lets the first call through even if the dossier equals a default-built one, so the
    // rail and the accessible name are set at least once.
    if (m_initialised && dossier == m_dossier && running == m_running)
        return false;
    m_initialised = true;
    m_dossier = dossier;
    m_running = running;
    ++m_rebuilds;
    m_subject = dossier.subject;
    m_exchange = dossier.exchange.value_or(QString());
    // The status function captures its own copy, so it does not depend on the caller's reference
    // staying alive.
    const ResearchDossier copy = dossier;
    // Must come before the accessible name is built, which reads the rail's summary text.
    m_rail->setInputs({[copy](const QString &key) { return DossierListRules::cardStatus(copy, key); },
                       DossierListRules::cursorOf(dossier), running, DossierListRules::stageLabels(), true});
    m_marker = dossier.user_supplied_marker.value_or(QString());
    const DossierListRules::Pill pill = DossierListRules::pillFor(dossier);
    m_pill = pill.text;
    m_complete = pill.complete;
    measureTexts();
    // The card's texts are painted, so its name carries each of them, the marker included.
    QuietSet::accessibleName(this, dossier.subject + (m_exchange.isEmpty() ? QString() : QStringLiteral(" on ") + m_exchange)
                                       + QStringLiteral(", ") + pill.text + QStringLiteral(", ") + m_rail->summaryText()
                                       + (m_marker.isEmpty() ? QString() : QStringLiteral(", ") + m_marker));
    // The new texts may change the size hints, so the layout is told. The rail is also moved
    // directly, because no resize event arrives when the card keeps its size.
    updateGeometry();
    placeRail();
    update();
    return true;
}

void DossierCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The list rings the card the keyboard is on.
    const CardStyle style{qreal(UiScale::scaled(8)), isHovered() ? ThemeColor::raised : ThemeColor::surface,
                          ThemeColor::hairline, 0};
    // Half a pixel inwards centres a one-pixel outline on whole pixels, which keeps it sharp under
    // antialiasing.
    style.paint(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));

    const Geometry g = geometry(width());
    paintLine(painter, g.subject, m_subjectFont, ThemeColor::ink,
              elided(m_subject, m_subjectFont, m_measured.subject.width(), g.subject.width()));
    if (!g.exchange.isEmpty())
        paintLine(painter, g.exchange, m_exchangeFont, ThemeColor::inkMuted, m_exchange);
    if (!g.marker.isEmpty()) {
        paintCapsule(painter, g.marker, ThemeColor::caution, 0.12);
        paintLine(painter, markerTextRect(g), m_markerFont, ThemeColor::caution, shownMarker(g));
    }
    // The capsule is filled before the dot and the text, which lie on top of it.
    paintCapsule(painter, g.pill, ThemeColor::sunken, 1.0);
    paintCapsule(painter, g.dot, m_complete ? ThemeColor::up : ThemeColor::caution, 1.0);
    paintLine(painter, g.pillText, m_pillFont, ThemeColor::inkSecondary, m_pill);
}

} // namespace quorvanta

#include "moc_DossierCard.cpp"
