/*
 * Draws a series of values as a line in one of two looks, chosen by the constructor used.
 * paintEvent sends the full look through paintFull, which takes its coordinates from geometry; the
 * compact look maps its points with scaled and draws them itself. Both mappings recompute from the
 * stored series at each paint, so setSeries only has to replace the values and request a repaint.
 */
#include "app/kit/Sparkline.h"

#include "app/kit/Appearance.h"
#include "app/kit/Theme.h"

#include <QPainter>
#include <QLinearGradient>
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
    // The infinities stand for "nothing found yet": the first finite value replaces both, and if
    // low is still infinite after the loop there is nothing to map.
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
    // Widening the range keeps the level inside the frame. Points 10 and 20 with baseline 5 in a
    // height of 30 span 15, so 10 maps to y 20, 20 to y 0 and the baseline to y 30.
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
        // Uses the index in the full series, so a skipped value keeps its slot: of three points
        // across 100, a missing middle leaves x 0 and 100. A lone point is centred, which also
        // avoids dividing by zero.
        const double x = count > 1 ? size.width() * double(i) / double(count - 1) : size.width() / 2;
        // A flat series sits in the middle of the frame.
        const double y = span > 0 ? size.height() * (1.0 - (v - low) / span) : size.height() / 2;
        out.append(QPointF(x, y));
    }
    return out;
}

Sparkline::Sparkline(Full full, QWidget *parent)
    : QWidget(parent)
    , m_points(std::move(full.points))
    , m_up(full.up)
    , m_baseline(full.baseline)
    , m_filled(full.filled)
    , m_full(true)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (full.width) {
        setFixedSize(*full.width, full.height);
    } else {
        setFixedHeight(full.height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    setAccessibleName(QString());
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void Sparkline::setSeries(QList<double> points, std::optional<bool> up, std::optional<double> baseline)
{
    if (m_points == points && m_up == up && m_baseline == baseline)
        return;
    m_points = std::move(points);
    m_up = up;
    m_baseline = baseline;
    update();
}

Sparkline::Geometry Sparkline::geometry(const QList<double> &points, std::optional<bool> up,
                                        std::optional<double> baseline, QSizeF size)
{
    Geometry g;
    const qsizetype k = points.size();
    // A single point already settles the direction though it yields no line; equal ends count as
    // rising.
    if (k >= 1)
        g.rising = up.value_or(points.first() <= points.last());
    if (k < 2)
        return g;
    double lo = *std::min_element(points.begin(), points.end());
    double hi = *std::max_element(points.begin(), points.end());
    if (baseline) {
        lo = std::min(lo, *baseline);
        hi = std::max(hi, *baseline);
    }
    const bool flat = !(lo < hi);
    // Leaves 0.7 above and below, half of paintFull's 1.4 pen, so peaks are not cut off: a height
    // of 20 gives y from 0.7 to 19.3.
    const double h = size.height() - 1.4 <= 1 ? 1.0 : size.height() - 1.4;
    // The fixed 0.5 avoids dividing by a zero range and centres a flat series, at y 10 for height
    // 20.
    auto y = [&](double v) { return h * (1.0 - (flat ? 0.5 : (v - lo) / (hi - lo))) + 0.7; };
    g.line.reserve(k);
    for (qsizetype i = 0; i < k; ++i)
        g.line.append(QPointF(size.width() * double(i) / double(k - 1), y(points.at(i))));
    if (baseline)
        g.baselineY = y(*baseline);
    return g;
}

void Sparkline::paintFull(QPainter &painter, const QRectF &rect, const QList<double> &points, std::optional<bool> up,
                          std::optional<double> baseline, bool filled)
{
    const Geometry g = geometry(points, up, baseline, rect.size());
    // Without a line the baseline is not drawn either.
    if (g.line.size() < 2)
        return;
    const double W = rect.width();
    const double H = rect.height();
    const QColor tone = Theme::color(g.rising ? ThemeColor::up : ThemeColor::down);
    // The painter may belong to a caller that goes on drawing, so its pen, brush, hints and origin
    // are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    if (g.baselineY) {
        QColor level = Theme::color(ThemeColor::inkMuted);
        level.setAlphaF(level.alphaF() * 0.55f);
        QPen pen(level, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Dash lengths count in pen widths; the pen is 1 wide, so these are 3 units on and 3 off.
        pen.setDashPattern({3, 3});
        painter.setPen(pen);
        painter.drawLine(QPointF(0, *g.baselineY), QPointF(W, *g.baselineY));
    }
    QPainterPath path(g.line.first());
    for (qsizetype i = 1; i < g.line.size(); ++i)
        path.lineTo(g.line.at(i));
    if (filled) {
        // With a baseline the fill lies between line and level, also where the line dips below it;
        // otherwise it reaches the bottom edge.
        const double b = g.baselineY.value_or(H);
        QPainterPath area = path;
        area.lineTo(W, b);
        area.lineTo(0, b);
        area.closeSubpath();
        QColor strong = tone;
        strong.setAlphaF(0.26f);
        QColor faint = tone;
        faint.setAlphaF(0.03f);
        // The strong end is the top for a rising line and the bottom for a falling one. The
        // gradient spans the whole frame, so the shade at a given height doesn't depend on the
        // area's shape.
        QLinearGradient gradient(0, g.rising ? 0 : H, 0, g.rising ? H : 0);
        gradient.setColorAt(0, strong);
        gradient.setColorAt(1, faint);
        painter.fillPath(area, gradient);
    }
    painter.setPen(QPen(tone, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath also fills with the current brush, and a caller's painter may arrive with one set.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

void Sparkline::paintEvent(QPaintEvent *)
{
    if (m_full) {
        QPainter painter(this);
        paintFull(painter, QRectF(rect()), m_points, m_up, m_baseline, m_filled);
        return;
    }
    // The inset of 1 on each side leaves room for half the 1.25 pen at the extremes.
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
        // The level is finite here, so it is not skipped and is the last point. It already counted
        // in the range, so the vertical scale is unchanged; the extra point only squeezes x, which
        // is not read.
        const double y = withLevel.last().y();
        painter.setPen(QPen(Theme::color(ThemeColor::inkMuted), 0.75, Qt::DashLine));
        painter.drawLine(QPointF(0, y), QPointF(frame.width(), y));
    }

    // Unlike the full look, this fill runs to the bottom of the frame even with a baseline. It
    // closes under the line's own end points, which stop short of the frame's edges when the first
    // or last values were skipped.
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

#include "moc_Sparkline.cpp"
