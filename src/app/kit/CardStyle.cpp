#include "app/kit/CardStyle.h"

#include <QPainter>

#include <algorithm>

namespace quorvanta {

QPainterPath CardStyle::shape(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    const qreal r = std::clamp(radius, qreal(0), std::min(rect.width(), rect.height()) / 2);
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    // A continuous corner: the curve starts further along the edge than a circular arc would (1.28 r) and
    // bends with cubic handles, so the straight edge flows into the corner without a visible joint.
    const qreal e = std::min(r * 1.28, std::min(rect.width(), rect.height()) / 2);
    const qreal k = e * 0.55;
    const qreal l = rect.left(), t = rect.top(), rr = rect.right(), b = rect.bottom();
    path.moveTo(l + e, t);
    path.lineTo(rr - e, t);
    path.cubicTo(rr - e + k, t, rr, t + e - k, rr, t + e);
    path.lineTo(rr, b - e);
    path.cubicTo(rr, b - e + k, rr - e + k, b, rr - e, b);
    path.lineTo(l + e, b);
    path.cubicTo(l + e - k, b, l, b - e + k, l, b - e);
    path.lineTo(l, t + e);
    path.cubicTo(l, t + e - k, l + e - k, t, l + e, t);
    path.closeSubpath();
    return path;
}

void CardStyle::paint(QPainter &painter, const QRectF &rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = shape(rect, radius);
    painter.fillPath(path, Theme::color(fill));
    QPen pen(Theme::color(stroke), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(path, pen);
    painter.restore();
}

} // namespace quorvanta
