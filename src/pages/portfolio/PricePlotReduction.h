#pragma once

// What the price plot draws of a series: the points reduced to its pixel columns. Pure functions, run off the
// UI thread by the plot; no widgets here.

#include "model/PortfolioOverview.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <utility>

namespace quorvanta::PlotReduction {

// Where a series lands: times t0…t1 across the rect's width, values lo…hi up its height.
struct Frame
{
    QRectF rect;
    double t0 = 0;
    double t1 = 1;
    double lo = 0;
    double hi = 1;

    double x(double time) const;
    double y(double value) const;
};

// The trading sessions of a series (index ranges): on an intraday series a gap of more than eight times the
// median gap starts a new session (the median found by selection, not by sorting every gap).
QList<std::pair<qsizetype, qsizetype>> sessions(const QList<MarketPoint> &points, bool intraday);

// The lines of one series in pixels, one per session and per run of finite points (a point without a finite time
// or value breaks the line). Only the points inside t0…t1 are kept (found by binary search), with the one on
// either side so that the line reaches the plot's edge. Each whole pixel column keeps at most four points: its
// first, lowest, highest and last, in their order; a column's single point stays one.
QList<QList<QPointF>> reduce(const QList<MarketPoint> &points, bool intraday, const Frame &frame);

} // namespace quorvanta::PlotReduction
