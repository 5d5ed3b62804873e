#include "pages/portfolio/PricePlotReduction.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvanta::PlotReduction {

double Frame::x(double time) const
{
    const double span = t1 - t0;
    return rect.left() + (time - t0) / (span > 0 ? span : 1) * rect.width();
}

double Frame::y(double value) const
{
    const double span = hi - lo;
    return rect.bottom() - (value - lo) / (span > 0 ? span : 1) * rect.height();
}

QList<std::pair<qsizetype, qsizetype>> sessions(const QList<MarketPoint> &points, bool intraday)
{
    QList<std::pair<qsizetype, qsizetype>> out;
    if (points.isEmpty())
        return out;
    const qsizetype n = points.size();
    if (!intraday || n < 3) {
        out.append({0, n});
        return out;
    }
    std::vector<double> gaps(std::size_t(n - 1));
    for (qsizetype i = 1; i < n; ++i)
        gaps[std::size_t(i - 1)] = points[i].ts - points[i - 1].ts;
    // A gap next to a point without a finite time takes no part in the median.
    std::vector<double> order;
    order.reserve(gaps.size());
    for (double gap : gaps)
        if (std::isfinite(gap))
            order.push_back(gap);
    if (order.empty()) {
        out.append({0, n});
        return out;
    }
    const auto middle = order.begin() + std::ptrdiff_t(order.size() / 2);
    std::nth_element(order.begin(), middle, order.end());
    const double median = *middle;
    if (!(median > 0)) {
        out.append({0, n});
        return out;
    }
    qsizetype start = 0;
    for (qsizetype i = 1; i < n; ++i) {
        if (gaps[std::size_t(i - 1)] > 8 * median) {
            out.append({start, i});
            start = i;
        }
    }
    out.append({start, n});
    return out;
}

namespace {

bool finitePoint(const MarketPoint &p)
{
    return std::isfinite(p.ts) && std::isfinite(p.close);
}

// Appends the reduction of points [from, to) (all finite) to `line`, one column at a time.
void reduceRun(const QList<MarketPoint> &points, qsizetype from, qsizetype to, const Frame &frame, QList<QPointF> &line)
{
    qsizetype i = from;
    while (i < to) {
        const double firstX = frame.x(points[i].ts);
        const double column = std::floor(firstX);
        qsizetype end = i + 1;
        qsizetype lo = i;
        qsizetype hi = i;
        while (end < to && std::floor(frame.x(points[end].ts)) == column) {
            if (points[end].close < points[lo].close)
                lo = end;
            if (points[end].close > points[hi].close)
                hi = end;
            ++end;
        }
        // First, the two extremes in their order, last; each once.
        const qsizetype picks[4] = {i, std::min(lo, hi), std::max(lo, hi), end - 1};
        qsizetype previous = -1;
        for (qsizetype p : picks) {
            if (p != previous) {
                line.append(QPointF(frame.x(points[p].ts), frame.y(points[p].close)));
                previous = p;
            }
        }
        i = end;
    }
}

} // namespace

QList<QList<QPointF>> reduce(const QList<MarketPoint> &points, bool intraday, const Frame &frame)
{
    QList<QList<QPointF>> lines;
    if (points.isEmpty() || !(frame.rect.width() > 0))
        return lines;
    // The visible part, and one point beyond it on either side.
    const auto byTime = [](const MarketPoint &p, double t) { return p.ts < t; };
    const auto byTimeAfter = [](double t, const MarketPoint &p) { return t < p.ts; };
    qsizetype first = std::lower_bound(points.begin(), points.end(), frame.t0, byTime) - points.begin();
    qsizetype last = std::upper_bound(points.begin(), points.end(), frame.t1, byTimeAfter) - points.begin();
    first = std::max<qsizetype>(0, first - 1);
    last = std::min(points.size(), last + 1);
    const qsizetype columns = qsizetype(std::ceil(frame.rect.width())) + 2;
    for (const auto &[sessionFrom, sessionTo] : sessions(points, intraday)) {
        const qsizetype from = std::max(sessionFrom, first);
        const qsizetype to = std::min(sessionTo, last);
        qsizetype i = from;
        while (i < to) {
            while (i < to && !finitePoint(points[i]))
                ++i;
            qsizetype end = i;
            while (end < to && finitePoint(points[end]))
                ++end;
            if (end > i) {
                QList<QPointF> line;
                line.reserve(std::min(end - i, 4 * columns));
                reduceRun(points, i, end, frame, line);
                lines.append(std::move(line));
            }
            i = end;
        }
    }
    return lines;
}

} // namespace quorvanta::PlotReduction
