#include "app/kit/TintedFrame.h"

#include "app/kit/CardStyle.h"

#include <QPainter>

namespace quorvanta {

// ---- TintedFrame ------------------------------------------------------------------------------------------

TintedFrame::TintedFrame(ThemeColor fill, double fillOpacity, ThemeColor stroke, double strokeOpacity, double radius,
                         QWidget *parent)
    : QWidget(parent), m_fill(fill), m_fillOpacity(fillOpacity), m_stroke(stroke), m_strokeOpacity(strokeOpacity),
      m_radius(radius)
{
}

void TintedFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = CardStyle::shape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius);
    QColor fill = Theme::color(m_fill);
    fill.setAlphaF(float(fill.alphaF() * m_fillOpacity));
    QColor stroke = Theme::color(m_stroke);
    stroke.setAlphaF(float(stroke.alphaF() * m_strokeOpacity));
    p.fillPath(path, fill);
    p.setPen(QPen(stroke, 1));
    p.drawPath(path);
}

} // namespace quorvanta
