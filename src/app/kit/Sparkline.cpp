#include "app/kit/Sparkline.h"

#include "app/kit/Appearance.h"
#include "app/kit/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorvanta {

Sparkline::Sparkline(QList<double> points, std::optional<bool> up, std::optional<double> baseline, bool filled,
                     QWidget *parent)
    : QWidget(parent), m_points(std::move(points)), m_up(up), m_baseline(baseline), m_filled(filled)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

QList<QPointF> Sparkline::scaled(const QList<double> &points, std::optional<double> baseline, QSizeF size)
{
    QList<QPointF> out;
    double low = INFINITY;
    double high = -INFINITY;
    for (double v : points) {
        if (std::isfinite(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    if (!std::isfinite(low))
        return out;
    if (baseline && std::isfinite(*baseline)) {
        low = std::min(low, *baseline);
        high = std::max(high, *baseline);
    }
    const double span = high - low;
    const qsizetype count = points.size();
    for (qsizetype i = 0; i < count; ++i) {
        const double v = points.at(i);
        if (!std::isfinite(v))
            continue;
        const double x = count > 1 ? size.width() * double(i) / double(count - 1) : size.width() / 2;
        // A flat series sits in the middle of the frame.
        const double y = span > 0 ? size.height() * (1.0 - (v - low) / span) : size.height() / 2;
        out.append(QPointF(x, y));
    }
    return out;
}

void Sparkline::paintEvent(QPaintEvent *)
{
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QList<QPointF> line = scaled(m_points, m_baseline, frame.size());
    if (line.size() < 2)
        return;
    const QColor tone = Theme::color(!m_up ? ThemeColor::flat : *m_up ? ThemeColor::up : ThemeColor::down);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(frame.topLeft());

    QPainterPath path(line.first());
    for (qsizetype i = 1; i < line.size(); ++i)
        path.lineTo(line.at(i));

    if (m_baseline && std::isfinite(*m_baseline)) {
        // The reference level, placed on the same scale as the series (the last mapped point).
        const QList<QPointF> withLevel = scaled(m_points + QList<double>{*m_baseline}, m_baseline, frame.size());
        const double y = withLevel.last().y();
        painter.setPen(QPen(Theme::color(ThemeColor::inkMuted), 0.75, Qt::DashLine));
        painter.drawLine(QPointF(0, y), QPointF(frame.width(), y));
    }

    if (m_filled) {
        QPainterPath area = path;
        area.lineTo(line.last().x(), frame.height());
        area.lineTo(line.first().x(), frame.height());
        area.closeSubpath();
        QColor fill = tone;
        fill.setAlphaF(0.18);
        painter.fillPath(area, fill);
    }
    painter.setPen(QPen(tone, 1.25, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace quorvanta
