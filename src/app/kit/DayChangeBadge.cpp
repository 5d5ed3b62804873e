/*
 * Draws a day's percent move as an arrow and a figure, or a dash alone when there is none. Text,
 * colour, icon and font are each derived from the optional percent by a static function, and both
 * the measuring and the painting go through these. The widget adds just the stored value, its
 * accessible name and repaints, so a badge painted into a table cell looks the same as the widget.
 */
#include "app/kit/DayChangeBadge.h"

#include "app/kit/Icons.h"
#include "app/kit/QuietSet.h"
#include "app/kit/SignedFigures.h"
#include "state/UiScale.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace quorvanta {

namespace {
// The arrow's side and its gap to the figure, at the interface scale.
int badgeArrowSize() { return UiScale::scaled(9); }
int badgeGap() { return UiScale::scaled(3); }

// Measuring and painting both take the font from here; with different weights the reserved width
// would not fit the figure.
QFont figureFont(std::optional<double> pct)
{
    return DayChangeBadge::hasMove(pct) ? Theme::mono(11, QFont::DemiBold) : Theme::mono(11);
}
} // namespace

DayChangeBadge::DayChangeBadge(std::optional<double> pct, QWidget *parent) : QWidget(parent), m_pct(pct)
{
    setObjectName(QStringLiteral("dayChangeBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text(pct));
    // Colours are looked up at each paint, so a repaint is enough when the appearance changes.
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void DayChangeBadge::setPct(std::optional<double> pct)
{
    // NaN does not equal itself, so setting it again passes this test and refreshes the badge once
    // more, with the same dash.
    if (m_pct == pct)
        return;
    m_pct = pct;
    QuietSet::accessibleName(this, text(pct));
    updateGeometry();
    update();
}

// Zero counts as a move; a missing value, NaN and the infinities do not. The other functions test
// this before they read the number.
bool DayChangeBadge::hasMove(std::optional<double> pct)
{
    return pct && std::isfinite(*pct);
}

QString DayChangeBadge::text(std::optional<double> pct)
{
    return hasMove(pct) ? SignedFigures::signedPercent(*pct) : SignedFigures::emDash;
}

ThemeColor DayChangeBadge::color(std::optional<double> pct)
{
    return hasMove(pct) ? SignedFigures::signColor(*pct) : ThemeColor::inkMuted;
}

QString DayChangeBadge::iconName(std::optional<double> pct)
{
    if (!hasMove(pct))
        return {};
    return SignedFigures::arrowIcon(*pct);
}

int DayChangeBadge::idealWidth(std::optional<double> pct)
{
    // With an arrow of 9, a gap of 3 and a text of 40, the badge is 52 wide; without a move it is
    // the dash's width alone.
    const int textWidth = QFontMetrics(figureFont(pct)).horizontalAdvance(text(pct));
    return hasMove(pct) ? badgeArrowSize() + badgeGap() + textWidth : textWidth;
}

void DayChangeBadge::paint(QPainter &painter, const QRect &rect, std::optional<double> pct, Qt::Alignment align)
{
    const int width = idealWidth(pct);
    // QRect::right() is the last pixel inside, hence the 1 added: in a rect from 0 and 100 wide,
    // right() is 99 and a badge of 52 starts at 48. An alignment without the right flag draws from
    // the left.
    int x = (align & Qt::AlignRight) ? rect.right() + 1 - width : rect.left();
    const QColor tone = Theme::color(color(pct));
    const QFont font = figureFont(pct);
    if (hasMove(pct)) {
        const int side = badgeArrowSize();
        const QPixmap arrow = Icons::pixmap(iconName(pct), side, tone, painter.device()->devicePixelRatioF());
        painter.drawPixmap(QRect(x, rect.center().y() - side / 2, side, side), arrow);
        x += side + badgeGap();
    }
    painter.setFont(font);
    painter.setPen(tone);
    painter.drawText(QRect(x, rect.top(), rect.right() + 1 - x, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text(pct));
}

QSize DayChangeBadge::sizeHint() const
{
    return QSize(idealWidth(m_pct), QFontMetrics(figureFont(m_pct)).height());
}

void DayChangeBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, rect(), m_pct, Qt::AlignLeft);
}

} // namespace quorvanta

#include "moc_DayChangeBadge.cpp"
