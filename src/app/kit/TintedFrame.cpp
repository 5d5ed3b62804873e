/*
 * Paints a rounded, filled and outlined rectangle whose outline doubles as the focus ring of one
 * control inside it. ringFocusOf() puts an event filter on that control, each focus change the
 * filter sees schedules a repaint, and paintEvent() asks the control for its focus afresh, so no
 * copy of the focus state is kept that could go stale.
 */
#include "app/kit/TintedFrame.h"

#include "app/kit/AppStyle.h"
#include "app/kit/CardStyle.h"

#include <QEvent>
#include <QPainter>

namespace quorvanta {

// ---- TintedFrame ------------------------------------------------------------------------------------------

TintedFrame::TintedFrame(ThemeColor fill, double fillOpacity, ThemeColor stroke, double strokeOpacity, double radius,
                         QWidget *parent)
    : QWidget(parent), m_fill(fill), m_fillOpacity(fillOpacity), m_stroke(stroke), m_strokeOpacity(strokeOpacity),
      m_radius(radius)
{
}

void TintedFrame::ringFocusOf(QWidget *control)
{
    // One control is watched at a time: the earlier one loses its filter first, and null simply
    // ends the ring.
    if (m_ringed)
        m_ringed->removeEventFilter(this);
    m_ringed = control;
    if (control)
        control->installEventFilter(this);
    update();
}

bool TintedFrame::showsFocusRing() const
{
    return m_ringed && m_ringed->hasFocus();
}

bool TintedFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ringed && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void TintedFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool ring = showsFocusRing();
    // The ring is two points wide, drawn inside the frame's rectangle.
    const double inset = ring ? 1.0 : 0.5;
    const QPainterPath path = CardStyle::shape(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius);
    QColor fill = Theme::color(m_fill);
    // The opacity scales the theme colour's own alpha instead of replacing it: an alpha of 0.5 at
    // an opacity of 0.4 paints at 0.2.
    fill.setAlphaF(float(fill.alphaF() * m_fillOpacity));
    QColor stroke = Theme::color(m_stroke);
    stroke.setAlphaF(float(stroke.alphaF() * m_strokeOpacity));
    p.fillPath(path, fill);
    p.setPen(ring ? QPen(AppStyle::focusRing(), 2) : QPen(stroke, 1));
    p.drawPath(path);
}

} // namespace quorvanta
