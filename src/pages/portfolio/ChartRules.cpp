/*
 * Turns a View (range, payload, live subject, benchmark switch) into what a price chart draws and
 * writes: the series, its vertical extent, the ticks, the readouts and the texts. The functions
 * keep no state between calls beyond constant tables. A caller takes the series from visiblePoints
 * and hands it on with the same View, because readoutPrice works out from the View, not from the
 * list, whether the last point is the live one. benchmarkActive decides between prices and
 * normalized values, and the searches by time need points in ascending order.
 */
#include "pages/portfolio/ChartRules.h"

#include "app/kit/IndiaTime.h"
#include "app/kit/Money.h"
#include "app/kit/SignedFigures.h"
#include "pages/portfolio/PortfolioRules.h"

#include <QLocale>

#include <span>

#include <algorithm>
#include <cmath>
#include "core/PrintfText.h"

namespace quorvanta::ChartRules {

using SignedFigures::emDash;
using SignedFigures::minusSign;

// The order here is the order callers get, and fromDays searches this same list, so a new range
// has to be added here as well as in label.
const QList<ChartRange> &ranges()
{
    static const QList<ChartRange> all{ChartRange::d1, ChartRange::w1, ChartRange::m1,
                                       ChartRange::m3, ChartRange::m6, ChartRange::y1};
    return all;
}

QString label(ChartRange range)
{
    switch (range) {
    case ChartRange::d1:
        return QStringLiteral("1D");
    case ChartRange::w1:
        return QStringLiteral("1W");
    case ChartRange::m1:
        return QStringLiteral("1M");
    case ChartRange::m3:
        return QStringLiteral("3M");
    case ChartRange::m6:
        return QStringLiteral("6M");
    case ChartRange::y1:
        return QStringLiteral("1Y");
    }
    // Reached by a value outside the enumerators, such as a cast integer; it yields an empty
    // label.
    return {};
}

// Matches the enumerator's day count exactly: 30 gives m1, while 31 gives nothing rather than the
// closest range.
std::optional<ChartRange> fromDays(int days)
{
    for (ChartRange r : ranges())
        if (int(r) == days)
            return r;
    return std::nullopt;
}

bool isShortRange(ChartRange range)
{
    return range == ChartRange::d1 || range == ChartRange::w1;
}

// The cut works because 1e12 milliseconds falls in 2001 while 1e12 seconds lies tens of thousands
// of years ahead: 1700000000000 becomes 1700000000, and 1700000000 stays as it is.
double epochSeconds(double epoch)
{
    return epoch > 1e12 ? epoch / 1000.0 : epoch;
}

// A true result also guarantees a non-null payload; baseSeries, yDomain and benchmarkPoints
// dereference it on that ground. The switch alone is not enough: a payload that is not normalized
// stays in price mode.
bool benchmarkActive(const View &view)
{
    return view.showBenchmark && view.payload && view.payload->normalized;
}

namespace {
// The first of the points that share point `index`'s time.
qsizetype firstOfTime(const QList<MarketPoint> &points, qsizetype index)
{
    // Searches just the points before `index`, so a point with a unique time gives `index` back.
    // With times 10, 20, 20 and index 2 the result is 1.
    const double ts = points.at(index).ts;
    return std::lower_bound(points.begin(), points.begin() + index, ts,
                            [](const MarketPoint &p, double t) { return p.ts < t; })
           - points.begin();
}

// The live quote as a point, when it may be appended to `series`.
std::optional<MarketPoint> livePoint(const View &view, const QList<MarketPoint> &series)
{
    // In benchmark mode the series is normalized, so a price appended to it would be on another
    // scale.
    if (!isShortRange(view.range) || benchmarkActive(view))
        return std::nullopt;
    const ChartSubject &s = view.live;
    if (!s.isLivePrice || !s.price || !s.priceAsOf)
        return std::nullopt;
    // A quote time in milliseconds is read as seconds, like every point of the series.
    const double ts = epochSeconds(*s.priceAsOf);
    // Strictly newer than the last point: a quote at the same time is dropped, which keeps the
    // series in the time order nearestIndex relies on. With no stored points a positive time is
    // enough.
    const bool fits = series.isEmpty() ? ts > 0 : ts > series.last().ts;
    if (!fits)
        return std::nullopt;
    MarketPoint p;
    p.ts = ts;
    p.close = *s.price;
    return p;
}

// Outside benchmark mode the raw points come first, and the payload's points stand in when there
// are none. The live point is tested against this same series everywhere, so visiblePoints,
// livePointOf and endsWithLivePoint agree.
QList<MarketPoint> baseSeries(const View &view)
{
    if (!view.payload)
        return {};
    if (benchmarkActive(view))
        return view.payload->points;
    return view.payload->rawPoints.isEmpty() ? view.payload->points : view.payload->rawPoints;
}
} // namespace

std::optional<MarketPoint> livePointOf(const View &view)
{
    if (!view.payload || benchmarkActive(view))
        return std::nullopt;
    return livePoint(view, baseSeries(view));
}

bool benchmarkIsSubject(const ChartPayload &payload, const ChartSubject &subject)
{
    if (!payload.benchmark || !subject.isIndex)
        return false;
    // Compared on letters and digits only, without an exchange prefix: "NSE:NIFTY 50", "Nifty 50", "NIFTY50".
    auto key = [](QString text) {
        // Cutting at the last colon removes the prefix: "NSE:NIFTY 50" becomes "NIFTY 50", then
        // "NIFTY50" once the space is dropped.
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0)
            text = text.mid(colon + 1);
        QString out;
        for (const QChar c : std::as_const(text))
            if (c.isLetterOrNumber())
                out += c.toUpper();
        return out;
    };
    // The subject may be known by its symbol or by its chart ticker; either one matching the
    // benchmark's ticker or label is enough.
    QStringList own{key(subject.symbol)};
    if (subject.chartTicker)
        own << key(*subject.chartTicker);
    for (const std::optional<QString> &name : {payload.benchmark->ticker, payload.benchmark->label}) {
        // A name without letters or digits has an empty key, which would otherwise match a subject
        // whose own key is empty too.
        if (name && !key(*name).isEmpty() && own.contains(key(*name)))
            return true;
    }
    return false;
}

QList<MarketPoint> visiblePoints(const View &view)
{
    QList<MarketPoint> series = baseSeries(view);
    // Before the first reply the result is empty even if a live quote is at hand, so a lone live
    // point is never drawn without a payload.
    if (!view.payload || benchmarkActive(view))
        return view.payload ? series : QList<MarketPoint>{};
    if (const auto live = livePoint(view, series))
        series.append(*live);
    return series;
}

// Repeats the test visiblePoints makes instead of looking at a list, so the answer holds for a
// list built from this same View.
bool endsWithLivePoint(const View &view)
{
    if (!view.payload || benchmarkActive(view))
        return false;
    return livePoint(view, baseSeries(view)).has_value();
}

// The reference for the line's tint: on 1D a positive previous close, otherwise the first visible
// close. previousCloseRule makes the same first test but has no fallback, so no rule is drawn from
// a mere first point.
std::optional<double> previousClose(const View &view, const QList<MarketPoint> &visible)
{
    if (view.range == ChartRange::d1 && !benchmarkActive(view) && view.payload && view.payload->prevClose
        && *view.payload->prevClose > 0)
        return *view.payload->prevClose;
    if (visible.isEmpty())
        return std::nullopt;
    return visible.first().close;
}

// The payload's interval outranks the range: a one-month chart with "30minute" bars counts as
// intraday. The range decides just until a payload exists.
bool isIntraday(const View &view)
{
    if (view.payload)
        return view.payload->interval != QLatin1String("day");
    return isShortRange(view.range);
}

Domain yDomain(const View &view, const QList<MarketPoint> &visible)
{
    // One pass over the series, with nothing copied.
    double lo = INFINITY;
    // Starting from reversed infinities lets the first value set both ends. A NaN close changes
    // neither, as its comparisons in min and max are false.
    double hi = -INFINITY;
    const auto take = [&](double value) {
        lo = std::min(lo, value);
        hi = std::max(hi, value);
    };
    for (const MarketPoint &p : visible)
        take(p.close);
    // Both lines share one scale, so the benchmark's points widen it too.
    if (benchmarkActive(view)) {
        if (view.payload->benchmark)
            for (const MarketPoint &p : view.payload->benchmark->points)
                take(p.close);
        // Zero, the line of no change, stays in view. It also means benchmark mode has an extent
        // without any points: 0 to 0 before padding.
        take(0);
    } else if (view.range == ChartRange::d1 && view.payload && view.payload->prevClose && *view.payload->prevClose > 0) {
        // Keeps the line from previousCloseRule inside the chart even when every close lies on one
        // side of it.
        take(*view.payload->prevClose);
    }
    // Still reversed means no value was taken; the default extent avoids infinities in the padding
    // below.
    if (lo > hi)
        return {0, 1};
    // The margin is 6% of the spread, but at least 0.1% of the top value and at least 0.01, so a
    // flat series still gets height. Closes of 100 to 110 give 99.4 to 110.6; a flat 2000 gives
    // 1998 to 2002.
    double pad = (hi - lo) * 0.06;
    if (pad <= std::abs(hi) * 0.001)
        pad = std::abs(hi) * 0.001;
    if (pad <= 0.01)
        pad = 0.01;
    return {lo - pad, hi + pad};
}

ThemeColor lineTint(const QList<MarketPoint> &visible, std::optional<double> previousClose)
{
    // Equality counts as up, so a single point compared with its own close is up.
    if (visible.isEmpty() || !previousClose || visible.last().close >= *previousClose)
        return ThemeColor::up;
    return ThemeColor::down;
}

QList<MarketPoint> benchmarkPoints(const View &view)
{
    if (benchmarkActive(view) && view.payload->benchmark)
        return view.payload->benchmark->points;
    return {};
}

std::optional<double> previousCloseRule(const View &view)
{
    if (view.range == ChartRange::d1 && !benchmarkActive(view) && view.payload && view.payload->prevClose
        && *view.payload->prevClose > 0)
        return *view.payload->prevClose;
    return std::nullopt;
}

QList<double> yTicks(Domain domain, int count)
{
    const double span = domain.hi - domain.lo;
    // Written as a negated comparison so that a NaN span is refused along with zero and negative
    // ones; an infinite span would give no usable step.
    if (!(span > 0) || !std::isfinite(span) || count < 1)
        return {};
    const double raw = span / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    // Takes the first round step that divides the span into at most `count` parts; ten times the
    // magnitude exceeds span / count, so one fits. For 99.4 to 110.6 and count 5, steps 1 and 2
    // give 11.2 and 5.6 parts, 2.5 gives 4.48, and the ticks run 100, 102.5, 105, 107.5, 110.
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        step = m * magnitude;
        if (span / step <= count)
            break;
    }
    QList<double> ticks;
    // The small tolerance keeps a last tick that rounding pushed just past the top, and turns a
    // near-zero or negative zero into plain 0. Both ends can carry a tick: 0 to 10 in steps of 2
    // gives six.
    for (double v = std::ceil(domain.lo / step) * step; v <= domain.hi + step * 1e-9; v += step)
        ticks.append(std::abs(v) < step * 1e-9 ? 0.0 : v);
    return ticks;
}

int axisFractionDigits(Domain domain)
{
    const double span = domain.hi - domain.lo;
    if (!(span > 0))
        return 2;
    // A narrower span needs more digits: 11.2 gives 1, so a tick of 102.5 shows in full, while 200
    // gives 0.
    return std::clamp(int(std::ceil(-std::log10(span / 100.0))), 0, 8);
}

QString axisPriceText(double value, Domain domain)
{
    // Written as every page writes figures (Indian grouping), never in this computer's own locale.
    static const QLocale indian(QLocale::English, QLocale::India);
    return indian.toString(value, 'f', axisFractionDigits(domain));
}

// The value is already in percent and is rounded, not multiplied by 100: 2.6 reads "+3%".
QString percentText(double value)
{
    return SignedFigures::signedFormat(value, "%+.0f%%");
}

QList<double> xTicks(double from, double to, bool intraday, int count)
{
    if (!(to > from) || count < 1)
        return {};
    constexpr double minute = 60;
    constexpr double hour = 3600;
    constexpr double day = 86400;
    static const double intradaySteps[] = {5 * minute, 15 * minute, 30 * minute, hour, 2 * hour, 3 * hour,
                                           6 * hour,   12 * hour,   day,         2 * day};
    static const double dailySteps[] = {day, 2 * day, 5 * day, 7 * day, 14 * day, 30 * day, 61 * day, 91 * day,
                                        182 * day, 365 * day};
    const double span = to - from;
    // The longest step is the fallback for a span that none of the steps divides into `count`
    // parts or fewer; the ticks then outnumber `count`.
    double step = intraday ? intradaySteps[std::size(intradaySteps) - 1] : dailySteps[std::size(dailySteps) - 1];
    for (double s : intraday ? std::span<const double>(intradaySteps) : std::span<const double>(dailySteps)) {
        // The steps ascend, so the first fit is the finest allowed. A span of 6 h 15 min with
        // count 5 gives 12.5 parts at 30 minutes, 6.25 at one hour and 3.125 at two hours, so two
        // hours is taken.
        if (span / s <= count) {
            step = s;
            break;
        }
    }
    // Round steps in India time: whole minutes, hours and days from an India midnight.
    const double offset = IndiaTime::istTimeZone().offsetFromUtc(QDateTime::fromSecsSinceEpoch(qint64(from))); 
    QList<double> ticks;
    // The offset is added before rounding and taken off after, so day steps land on India midnight
    // instead of UTC midnight. From 9:15 in two-hour steps the first tick is 10:00. Longer steps
    // are fixed day counts from the epoch, not calendar weeks or months.
    for (double t = std::ceil((from + offset) / step) * step - offset; t <= to; t += step)
        ticks.append(t);
    return ticks;
}

QString xTickLabel(double epoch, bool intraday, ChartRange range)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(qint64(epoch), IndiaTime::istTimeZone());
    // Names of days and months follow the default locale, while the time itself stays India time.
    const QLocale locale;
    if (intraday && range == ChartRange::d1)
        return locale.toString(at, QStringLiteral("h:mm AP")) + QStringLiteral(" IST");
    if (intraday)
        return locale.toString(at, QStringLiteral("ddd h AP"));
    return locale.toString(at, QStringLiteral("d MMM"));
}

// Intraday readouts need the time and drop the year; daily ones show the year and no time.
QString readoutDate(double epoch, bool intraday)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(qint64(epoch), IndiaTime::istTimeZone());
    return QLocale().toString(at, intraday ? QStringLiteral("d MMM, h:mm AP") : QStringLiteral("d MMM yyyy"));
}

std::optional<qsizetype> nearestIndex(const QList<MarketPoint> &points, double time)
{
    if (points.isEmpty())
        return std::nullopt;
    // The points are in time order: the nearest is the first at or after `time` or the one before it.
    const auto at = std::lower_bound(points.begin(), points.end(), time,
                                     [](const MarketPoint &p, double t) { return p.ts < t; });
    qsizetype after = at - points.begin();
    // Every point is earlier than `time`, so the last one is nearest; firstOfTime then picks the
    // first of its duplicates, as lower_bound already does for `after`.
    if (after == points.size())
        return firstOfTime(points, after - 1);
    if (after == 0)
        return after;
    const qsizetype before = after - 1;
    // The <= gives a tie to the earlier point. With times 10, 20, 20, 40 and `time` 30, both sides
    // are 10 away; the earlier side wins and index 1 is returned.
    if (std::abs(points.at(before).ts - time) <= std::abs(points.at(after).ts - time))
        return firstOfTime(points, before);
    return after;
}

double rawClose(const MarketPoint &point, const ChartPayload *payload)
{
    if (payload && !payload->rawPoints.isEmpty()) {
        // The raw point at the same time, else the nearest one.
        const auto nearest = nearestIndex(payload->rawPoints, point.ts);
        // The list is not empty here, so nearestIndex has a value to dereference.
        return payload->rawPoints.at(*nearest).close;
    }
    return point.rawClose.value_or(point.close);
}

// `index` must lie inside `visible`. Without the test for the live point, rawClose would look up
// the nearest stored point and show its close in place of the live price.
double readoutPrice(const View &view, const QList<MarketPoint> &visible, qsizetype index)
{
    const MarketPoint &point = visible.at(index);
    // The appended live point is the live price itself, not a bar of the stored series.
    if (index == visible.size() - 1 && endsWithLivePoint(view))
        return point.close;
    return rawClose(point, view.payload);
}

QString priceText(double value, bool isIndex, const ChartPayload *payload)
{
    // Index levels are plain numbers, so this test comes before any currency of the payload is
    // considered.
    if (isIndex)
        return Money::plain(value);
    if (payload && payload->currency)
        return Money::format(value, QStringView(*payload->currency));
    return Money::format(value);
}

QString accessibilitySummary(const QList<MarketPoint> &visible)
{
    if (visible.isEmpty())
        return QStringLiteral("no data");
    const double first = visible.first().close;
    // Compares the first and last close alone, with an unchanged series read as "up"; the movement
    // between them is not described.
    const double last = visible.last().close;
    return QString::number(visible.size()) + QStringLiteral(" points, ")
           + (first <= last ? QStringLiteral("up") : QStringLiteral("down")) + QStringLiteral(" from ")
           + printfText("%.2f", first) + QStringLiteral(" to ") + printfText("%.2f", last);
}

// Uses the subject's own currency, whereas priceText uses the payload's.
QString priceRowText(const ChartSubject &s)
{
    if (!s.price)
        return emDash;
    if (s.isIndex)
        return Money::plain(*s.price);
    return PortfolioRules::moneyOrDash(s.price, s.priceCurrency);
}

std::optional<QString> dayChangeText(const ChartSubject &s)
{
    // For an index the sign is written apart from the absolute figure, so a minus cannot appear
    // twice, and zero reads with a plus.
    const auto amount = s.dayChangeAmount();
    if (!amount)
        return std::nullopt;
    // Points take the minus sign of the index tape; money the minus its formatter writes, as every other signed
    // amount of the page.
    const QString figure = s.isIndex ? (*amount >= 0 ? QStringLiteral("+") : minusSign)
                                           + Money::plain(std::abs(*amount)) + QStringLiteral(" pts")
                                     : Money::withSign(*amount, s.priceCurrency);
    return figure + QStringLiteral(" today");
}

QString liveBadgeText(const ChartSubject &s)
{
    return s.priceAsOf ? IndiaTime::istClockFromEpoch(*s.priceAsOf) : QStringLiteral("Live");
}

QStringList badges(const ChartSubject &s)
{
    QStringList out;
    if (!s.venue.isEmpty())
        out << s.venue.toUpper();
    if (!s.exchange.isEmpty())
        out << s.exchange;
    // The kind is added in either case, so the list is never empty; venue and exchange are left
    // out when blank.
    out << (s.isIndex ? QStringLiteral("INDEX") : QStringLiteral("EQUITY"));
    return out;
}

// Both times are brought to seconds first, since a millisecond value would win every comparison.
// The live time counts under short ranges with a live price, and 0 means no known time, which
// sourceLine writes as "unknown".
double updatedAt(const View &view)
{
    const double payloadTime = view.payload ? epochSeconds(view.payload->asOf) : 0;
    double liveTime = 0;
    if (isShortRange(view.range) && view.live.isLivePrice)
        liveTime = epochSeconds(view.live.priceAsOf.value_or(0));
    return std::max(payloadTime, liveTime);
}

QString barsLabel(const ChartPayload *payload)
{
    const QString interval = payload ? payload->interval : QStringLiteral("day");
    if (interval == QLatin1String("5minute"))
        return QStringLiteral("5-minute bars");
    if (interval == QLatin1String("30minute"))
        return QStringLiteral("30-minute bars");
    if (interval == QLatin1String("day"))
        return QStringLiteral("daily bars");
    // An interval not named above is shown as it came: "60minute" reads "60minute bars".
    return interval + QStringLiteral(" bars");
}

QString sourceLine(const View &view, const ChartSubject &holding, const QDateTime &now)
{
    const QString provider = (view.payload ? view.payload->provider : holding.chartProvider).toUpper();
    // Falls from the payload's ticker to the holding's chart ticker, then to its symbol, so the
    // line can be written before a reply.
    const QString ticker = view.payload && view.payload->ticker ? *view.payload->ticker
                                                                : holding.chartTicker.value_or(holding.symbol);
    const double updated = updatedAt(view);
    const QString age = updated > 0 ? IndiaTime::ageSinceEpochLabel(now, updated) : QStringLiteral("unknown");
    QString line = QStringLiteral("Source: ") + provider + QStringLiteral(" \u00B7 ") + ticker + QStringLiteral(" \u00B7 ")
                   + barsLabel(view.payload) + QStringLiteral(" \u00B7 updated ") + PortfolioRules::withAgo(age);
    // A live price on a short range makes "cached" misleading for the newest figure, so the word
    // is left out.
    const bool liveSupplements = isShortRange(view.range) && view.live.isLivePrice;
    if (view.payload && view.payload->cached && !liveSupplements)
        line += QStringLiteral(" \u00B7 cached");
    return line;
}

std::optional<QString> currencyNote(const ChartPayload *payload, const ChartSubject &holding)
{
    // Stays silent unless both currencies are known and differ; a missing one is not taken as a
    // mismatch.
    if (!payload || !payload->currency || !holding.priceCurrency || *payload->currency == *holding.priceCurrency)
        return std::nullopt;
    return QStringLiteral("Chart quoted in ") + *payload->currency + QStringLiteral("; holding tracked in ")
           + *holding.priceCurrency + QStringLiteral(". Shapes move together; levels differ by FX.");
}

QString benchmarkLegend(const BenchmarkPayload &b)
{
    // The label is preferred, then the ticker, then a dash, so the legend's name is never missing.
    const QString name = b.label ? *b.label : b.ticker ? *b.ticker : emDash;
    const QString provider = b.provider ? b.provider->toUpper() : QString();
    return QStringLiteral("Benchmark: ") + name + QStringLiteral(" \u00B7 ") + provider
           + QStringLiteral(" \u00B7 indexed to % change");
}

QString emptyMessage(const ChartPayload *payload)
{
    // The payload's own error text wins over the general sentence, which also covers having no
    // payload.
    if (payload && payload->error)
        return *payload->error;
    return QStringLiteral("No chart data for this holding.");
}

QString disclaimer()
{
    return QStringLiteral("Research-only market context. Not investment advice.");
}

} // namespace quorvanta::ChartRules
