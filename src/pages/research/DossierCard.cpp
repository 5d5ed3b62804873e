#include "pages/research/DossierCard.h"

#include "app/kit/Appearance.h"
#include "app/kit/CardStyle.h"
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
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

DossierCard::Geometry DossierCard::geometry(int width) const
{
    const int pad = UiScale::scaled(16);
    const int gap = UiScale::scaled(8);
    Geometry g;

    // The column at the left: subject and exchange, the rail under them, the marker's capsule under that.
    const QSize subject = m_measured.subject;
    const QSize exchange = m_measured.exchange;
    const int titleHeight = std::max(subject.height(), m_exchange.isEmpty() ? 0 : exchange.height());
    const int titleWidth = subject.width() + (m_exchange.isEmpty() ? 0 : gap + exchange.width());
    g.title = QRect(pad, pad, titleWidth, titleHeight);
    g.subject = QRect(pad, pad, subject.width(), titleHeight);
    if (!m_exchange.isEmpty())
        g.exchange = QRect(g.subject.right() + 1 + gap, pad, exchange.width(), titleHeight);
    g.rail = QRect(pad, g.title.bottom() + 1 + gap, railWidth, m_rail->height());
    int columnWidth = std::max(titleWidth, railWidth);
    int columnBottom = g.rail.bottom() + 1;
    if (!m_marker.isEmpty()) {
        const QSize text = m_measured.marker;
        g.marker = QRect(pad, columnBottom + gap, text.width() + 2 * gap, text.height() + 4);
        columnWidth = std::max(columnWidth, g.marker.width());
        columnBottom = g.marker.bottom() + 1;
    }
    const int columnHeight = columnBottom - pad;

    // The status capsule at the right, centred on the column.
    const int inset = UiScale::scaled(8);
    const int pillPad = UiScale::scaled(4);
    const QSize text = m_measured.pill;
    const int pillWidth = inset + dotSize + pillPad + text.width() + inset;
    const int pillHeight = std::max(dotSize, text.height()) + 2 * pillPad;
    const int contentHeight = std::max(columnHeight, pillHeight);
    g.size = QSize(pad + columnWidth + UiScale::scaled(12) + pillWidth + pad, pad + contentHeight + pad);
    const int right = std::max(width, g.size.width()) - pad;
    g.pill = QRect(right - pillWidth, pad + (contentHeight - pillHeight) / 2, pillWidth, pillHeight);
    g.dot = QRect(g.pill.left() + inset, g.pill.top() + (pillHeight - dotSize) / 2, dotSize, dotSize);
    g.pillText = QRect(g.dot.right() + 1 + pillPad, g.pill.top() + pillPad, text.width(), pillHeight - 2 * pillPad);
    return g;
}

QSize DossierCard::sizeHint() const
{
    return geometry(0).size;
}

QSize DossierCard::minimumSizeHint() const
{
    return geometry(0).size;
}

QStringList DossierCard::cutTexts() const
{
    const Geometry g = geometry(width());
    const QRect inside = rect();
    // Side by side, the column and the status capsule overlap when the card is narrower than it asked.
    const bool overlapping = width() < g.size.width();
    QStringList cut;
    if (!inside.contains(g.subject) || (overlapping && g.subject.intersects(g.pill)))
        cut << m_subject;
    if (!g.exchange.isEmpty() && (!inside.contains(g.exchange) || (overlapping && g.exchange.intersects(g.pill))))
        cut << m_exchange;
    if (!g.marker.isEmpty() && (!inside.contains(g.marker) || (overlapping && g.marker.intersects(g.pill))))
        cut << m_marker;
    if (!inside.contains(g.pill) || overlapping)
        cut << m_pill;
    return cut;
}

void DossierCard::measureTexts()
{
    m_measured = {lineSize(m_subjectFont, m_subject), lineSize(m_exchangeFont, m_exchange),
                  lineSize(m_markerFont, m_marker), lineSize(m_pillFont, m_pill)};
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
    if (m_initialised && dossier == m_dossier && running == m_running)
        return false;
    m_initialised = true;
    m_dossier = dossier;
    m_running = running;
    ++m_rebuilds;
    m_subject = dossier.subject;
    m_exchange = dossier.exchange.value_or(QString());
    const ResearchDossier copy = dossier;
    m_rail->setInputs({[copy](const QString &key) { return DossierListRules::cardStatus(copy, key); },
                       DossierListRules::cursorOf(dossier), running, DossierListRules::stageLabels(), true});
    m_marker = dossier.user_supplied_marker.value_or(QString());
    const DossierListRules::Pill pill = DossierListRules::pillFor(dossier);
    m_pill = pill.text;
    m_complete = pill.complete;
    measureTexts();
    // The card's texts are painted, so its name carries each of them, the marker included.
    setAccessibleName(dossier.subject + (m_exchange.isEmpty() ? QString() : QStringLiteral(" on ") + m_exchange)
                      + QStringLiteral(", ") + pill.text + QStringLiteral(", ") + m_rail->summaryText()
                      + (m_marker.isEmpty() ? QString() : QStringLiteral(", ") + m_marker));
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
    style.paint(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));

    const Geometry g = geometry(width());
    paintLine(painter, g.subject, m_subjectFont, ThemeColor::ink, m_subject);
    if (!g.exchange.isEmpty())
        paintLine(painter, g.exchange, m_exchangeFont, ThemeColor::inkMuted, m_exchange);
    if (!g.marker.isEmpty()) {
        paintCapsule(painter, g.marker, ThemeColor::caution, 0.12);
        const int inset = UiScale::scaled(8);
        paintLine(painter, g.marker.adjusted(inset, 2, -inset, -2), m_markerFont, ThemeColor::caution, m_marker);
    }
    paintCapsule(painter, g.pill, ThemeColor::sunken, 1.0);
    paintCapsule(painter, g.dot, m_complete ? ThemeColor::up : ThemeColor::caution, 1.0);
    paintLine(painter, g.pillText, m_pillFont, ThemeColor::inkSecondary, m_pill);
}

} // namespace quorvanta

#include "moc_DossierCard.cpp"
