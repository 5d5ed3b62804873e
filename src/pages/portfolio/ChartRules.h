#pragma once

// The price chart's rules as plain functions: ranges, the series drawn (with the live tail), its vertical
// extent and ticks, the time axis in India time, the selection and readout values and the footer's texts. No
// widgets here.

#include "app/kit/Theme.h"
#include "model/PortfolioOverview.h"

#include <QDateTime>
#include <QList>
#include <QPointF>

#include <optional>

namespace quorvanta {

enum class ChartRange { d1 = 1, w1 = 7, m1 = 30, m3 = 90, m6 = 180, y1 = 365 };

namespace ChartRules {

const QList<ChartRange> &ranges();
QString label(ChartRange range);
std::optional<ChartRange> fromDays(int days);
// 1D and 1W: intraday before any reply, a live point and the refresh loop.
bool isShortRange(ChartRange range);

// An epoch in seconds, whatever unit it came in (milliseconds above 1e12).
double epochSeconds(double epoch);

struct Domain
{
    double lo = 0;
    double hi = 1;
    bool operator==(const Domain &) const = default;
};

// What the chart derives from its state.
struct View
{
    ChartRange range = ChartRange::d1;
    const ChartPayload *payload = nullptr; // none before the first reply
    ChartSubject live;                     // the subject as the latest overview has it
    bool showBenchmark = false;
};

bool benchmarkActive(const View &view);
// Whether the payload's benchmark is the subject itself (an index compared with itself): no comparison then.
bool benchmarkIsSubject(const ChartPayload &payload, const ChartSubject &subject);
// The live quote as the point appended to the series on 1D and 1W, when there is one.
std::optional<MarketPoint> livePointOf(const View &view);
// The payload's points (benchmark mode), else its raw points or points, plus the live quote appended at the
// end on 1D and 1W when it is newer than the last point.
QList<MarketPoint> visiblePoints(const View &view);
// Whether visiblePoints ends with the appended live quote.
bool endsWithLivePoint(const View &view);
std::optional<double> previousClose(const View &view, const QList<MarketPoint> &visible);
bool isIntraday(const View &view);
Domain yDomain(const View &view, const QList<MarketPoint> &visible);
// up when there is nothing to compare or the last close is at least the reference, else down.
ThemeColor lineTint(const QList<MarketPoint> &visible, std::optional<double> previousClose);
// The payload's benchmark points in benchmark mode, else none.
QList<MarketPoint> benchmarkPoints(const View &view);
// The previous close drawn as a rule: 1D, not benchmark mode, a positive prev_close.
std::optional<double> previousCloseRule(const View &view);

// ---- axes ----

// Round tick values inside the domain, about `count` of them.
QList<double> yTicks(Domain domain, int count = 5);
// Fraction digits of the price axis: ceil(−log10(span / 100)) within 0…8, 2 for no span.
int axisFractionDigits(Domain domain);
QString axisPriceText(double value, Domain domain);
// "%+.0f%%" with U+2212.
QString percentText(double value);
// Tick times (epoch seconds) between `from` and `to`, about `count` of them, on round India-time steps.
QList<double> xTicks(double from, double to, bool intraday, int count = 5);
QString xTickLabel(double epoch, bool intraday, ChartRange range);
QString readoutDate(double epoch, bool intraday);

// ---- selection and readout ----

// The visible point nearest `time` (the points in time order, found by binary search); the earlier one of two
// equally near.
std::optional<qsizetype> nearestIndex(const QList<MarketPoint> &points, double time);
// The price behind a plotted point: the raw point at the same time, else the nearest raw point, else the
// point's rawClose or close.
double rawClose(const MarketPoint &point, const ChartPayload *payload);
// The readout's price of point `index` of the visible series: the live price at the appended live point.
double readoutPrice(const View &view, const QList<MarketPoint> &visible, qsizetype index);
QString priceText(double value, bool isIndex, const ChartPayload *payload);
QString accessibilitySummary(const QList<MarketPoint> &visible);

// ---- header and footer ----

QString priceRowText(const ChartSubject &subject);
std::optional<QString> dayChangeText(const ChartSubject &subject);
QString liveBadgeText(const ChartSubject &subject);
QStringList badges(const ChartSubject &subject);
double updatedAt(const View &view);
QString barsLabel(const ChartPayload *payload);
QString sourceLine(const View &view, const ChartSubject &holding, const QDateTime &now);
std::optional<QString> currencyNote(const ChartPayload *payload, const ChartSubject &holding);
QString benchmarkLegend(const BenchmarkPayload &benchmark);
QString emptyMessage(const ChartPayload *payload);
QString disclaimer();

} // namespace ChartRules

} // namespace quorvanta
