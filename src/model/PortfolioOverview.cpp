/*
 * Decodes portfolio, market index and chart replies, and derives from the holdings the totals per
 * currency, the allocation slices and the subject of an open chart. The two groupings by currency
 * collect into a list, with a hash from the currency to its place in that list, and sort the
 * result at the end. Chart bodies first take a quick route: a scanner reads the long point arrays
 * straight from the bytes and leaves a small remaining object to the ordinary decoder. When that
 * route gives up, the whole body is decoded the ordinary way, so errors come from there.
 */
#include "model/PortfolioOverview.h"

#include "model/JsonScanner.h"
#include "model/WireText.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace quorvanta {

using namespace Qt::Literals::StringLiterals;

namespace {

// A stable sort: elements that compare equal keep their input order.
template<class T, class Less>
void stableSortBy(QList<T> &items, Less less)
{
    // Each element travels with its input index. The elements are moved out, so the list holds
    // moved-from values until the last loop puts them back, and the comparison must not look at
    // the list itself.
    QList<std::pair<T, qsizetype>> indexed;
    indexed.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        indexed.append({std::move(items[i]), i});
    // std::sort does not keep the order of equal elements by itself. Falling back to the index
    // leaves no two entries equal, so only one result is possible: sorting a=5, b=7, c=5 from high
    // to low gives b, a, c.
    std::sort(indexed.begin(), indexed.end(), [&less](const auto &a, const auto &b) {
        if (less(a.first, b.first))
            return true;
        if (less(b.first, a.first))
            return false;
        return a.second < b.second;
    });
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i] = std::move(indexed[i].first);
}

} // namespace

PortfolioAccount PortfolioAccount::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    PortfolioAccount a;
    a.id = o.required<qint64>("id"_L1);
    a.venue = o.required<QString>("venue"_L1);
    a.label = o.optional<QString>("label"_L1);
    a.connected_ts = o.optional<double>("connected_ts"_L1);
    a.last_sync_ts = o.optional<double>("last_sync_ts"_L1);
    a.last_error = o.optional<QString>("last_error"_L1);
    return a;
}

// Only the id, the symbol and the quantity are required; the optional members stay unset, so a
// missing price or cost is not mistaken for zero.
PortfolioHolding PortfolioHolding::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    PortfolioHolding h;
    h.id = o.required<qint64>("id"_L1);
    h.account_id = o.optional<qint64>("account_id"_L1);
    h.symbol = o.required<QString>("symbol"_L1);
    h.exchange = o.optional<QString>("exchange"_L1);
    h.qty = o.required<double>("qty"_L1);
    h.avg_cost = o.optional<double>("avg_cost"_L1);
    h.currency = o.optional<QString>("currency"_L1);
    h.market_value = o.optional<double>("market_value"_L1);
    h.as_of = o.optional<double>("as_of"_L1);
    h.source = o.optional<QString>("source"_L1);
    h.venue = o.optional<QString>("venue"_L1);
    h.label = o.optional<QString>("label"_L1);
    return h;
}

PortfolioSnapshot PortfolioSnapshot::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    PortfolioSnapshot s;
    s.ok = o.required<bool>("ok"_L1);
    s.accounts = o.optional<QList<PortfolioAccount>>("accounts"_L1);
    s.holdings = o.optional<QList<PortfolioHolding>>("holdings"_L1);
    s.holdings_count = o.optional<qint64>("holdings_count"_L1);
    s.venues = o.optional<QStringList>("venues"_L1);
    return s;
}

PortfolioSyncResult PortfolioSyncResult::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    PortfolioSyncResult r;
    r.ok = o.required<bool>("ok"_L1);
    r.imported = o.optional<qint64>("imported"_L1);
    r.error = o.optional<QString>("error"_L1);
    r.warnings = o.optional<QStringList>("warnings"_L1);
    return r;
}

// More lenient than the plain holding: even the id, the symbol and the quantity have fallbacks, so
// an incomplete row still decodes. An unset number means "not known" and must not be read as zero
// by the sums further down.
EnrichedHolding EnrichedHolding::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    EnrichedHolding h;
    h.id = o.value<qint64>("id"_L1, 0);
    h.symbol = o.value<QString>("symbol"_L1, {});
    h.exchange = o.optional<QString>("exchange"_L1);
    h.venue = o.optional<QString>("venue"_L1);
    h.qty = o.value<double>("qty"_L1, 0);
    h.avg_cost = o.optional<double>("avg_cost"_L1);
    h.currency = o.optional<QString>("currency"_L1);
    h.source = o.optional<QString>("source"_L1);
    h.assetClass = o.value<QString>("asset_class"_L1, QStringLiteral("unknown"));
    h.chartProvider = o.value<QString>("chart_provider"_L1, QStringLiteral("none"));
    h.chartTicker = o.optional<QString>("chart_ticker"_L1);
    h.chartCurrency = o.optional<QString>("chart_currency"_L1);
    h.chartAvailable = o.value<bool>("chart_available"_L1, false);
    h.chartReason = o.optional<QString>("chart_reason"_L1);
    h.price = o.optional<double>("price"_L1);
    h.priceCurrency = o.optional<QString>("price_currency"_L1);
    h.priceAsOf = o.optional<double>("price_as_of"_L1);
    h.marketValue = o.optional<double>("market_value"_L1);
    h.hasCostBasis = o.value<bool>("has_cost_basis"_L1, false);
    h.cost = o.optional<double>("cost"_L1);
    h.gain = o.optional<double>("gain"_L1);
    h.gainPct = o.optional<double>("gain_pct"_L1);
    h.dayChangePct = o.optional<double>("day_change_pct"_L1);
    h.sparkline = o.value<QList<double>>("sparkline"_L1, {});
    h.sparkSpan = o.value<QString>("spark_span"_L1, QStringLiteral("none"));
    h.allocationPct = o.optional<double>("allocation_pct"_L1);
    h.priceError = o.optional<QString>("price_error"_L1);
    h.priceSource = o.optional<QString>("price_source"_L1);
    return h;
}

// The value, the cost and the cost-basis flag are taken over from the caller as they are; only the
// counts and the gain are worked out from the holdings.
CurrencyTotal CurrencyTotal::fromHoldings(const QString &currency, const QList<EnrichedHolding> &holdings,
                                          double marketValue, double cost, bool hasCostBasis)
{
    CurrencyTotal total;
    total.currency = currency;
    total.marketValue = marketValue;
    total.cost = cost;
    total.hasCostBasis = hasCostBasis;
    double pairedValue = 0;
    double pairedCost = 0;
    bool paired = false;
    for (const EnrichedHolding &holding : holdings) {
        // Holdings in other currencies are passed over, so the caller may hand in a mixed list.
        if (holding.currencyKey() != currency)
            continue;
        ++total.count;
        if (holding.marketValue)
            ++total.valued;
        // The gain may only compare holdings that have both figures; a value without a cost would
        // otherwise appear as pure profit. Values of 300 against costs of 250 give a gain of 50,
        // or 20 percent.
        if (holding.marketValue && holding.cost) {
            pairedValue += *holding.marketValue;
            pairedCost += *holding.cost;
            paired = true;
        }
    }
    // With no such pair the gain stays unset, which differs from a gain of zero.
    if (hasCostBasis && paired) {
        total.gain = pairedValue - pairedCost;
        // A cost of zero leaves the amount in place but gives no percentage, as the division has
        // no meaning.
        if (pairedCost != 0)
            total.gainPct = (pairedValue - pairedCost) / pairedCost * 100;
    }
    return total;
}

CurrencyTotal CurrencyTotal::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    CurrencyTotal t;
    // A total without a currency gets the shared placeholder key instead of an empty one.
    t.currency = o.value<QString>("currency"_L1, noCurrencyKey());
    t.marketValue = o.value<double>("market_value"_L1, 0);
    t.cost = o.value<double>("cost"_L1, 0);
    t.count = o.value<qint64>("count"_L1, 0);
    t.valued = o.value<qint64>("valued"_L1, 0);
    t.hasCostBasis = o.value<bool>("has_cost_basis"_L1, false);
    t.gain = o.optional<double>("gain"_L1);
    t.gainPct = o.optional<double>("gain_pct"_L1);
    return t;
}

OverviewTotals OverviewTotals::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    OverviewTotals t;
    t.marketValue = o.optional<double>("market_value"_L1);
    t.currency = o.optional<QString>("currency"_L1);
    t.cost = o.optional<double>("cost"_L1);
    t.gain = o.optional<double>("gain"_L1);
    t.gainPct = o.optional<double>("gain_pct"_L1);
    t.hasCostBasis = o.value<bool>("has_cost_basis"_L1, false);
    t.mixedCurrencies = o.value<bool>("mixed_currencies"_L1, false);
    return t;
}

OverviewError OverviewError::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    return {o.optional<QString>("symbol"_L1), o.optional<QString>("error"_L1)};
}

QString MarketIndex::exchange() const
{
    // The split is at the first colon: "X:AB:C" has the exchange "X" and the symbol "AB:C".
    // Without a colon the whole text is the exchange and the symbol is empty.
    const qsizetype colon = spec.indexOf(QLatin1Char(':'));
    return colon < 0 ? spec : spec.left(colon);
}

QString MarketIndex::symbol() const
{
    const qsizetype colon = spec.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : spec.mid(colon + 1);
}

MarketIndex MarketIndex::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    MarketIndex m;
    m.spec = o.value<QString>("spec"_L1, {});
    // The spec is the fallback for the label and must therefore be read first.
    m.label = o.value<QString>("label"_L1, m.spec);
    m.currency = o.optional<QString>("currency"_L1);
    m.price = o.optional<double>("price"_L1);
    m.prevClose = o.optional<double>("prev_close"_L1);
    m.dayChangePct = o.optional<double>("day_change_pct"_L1);
    m.asOf = o.value<double>("as_of"_L1, 0);
    m.sparkline = o.value<QList<double>>("sparkline"_L1, {});
    m.sparkSpan = o.value<QString>("spark_span"_L1, QStringLiteral("none"));
    return m;
}

ChartSubject ChartSubject::fromHolding(const EnrichedHolding &holding)
{
    ChartSubject s;
    // The prefix keeps holdings and indices apart in one id space: holding 42 becomes "h:42".
    // PortfolioOverview::chartSubject takes this form apart again, so both must change together.
    s.id = QStringLiteral("h:") + QString::number(holding.id);
    s.symbol = holding.symbol;
    // From here on an absent exchange, venue or currency can no longer be told from an empty one.
    s.exchange = holding.exchange.value_or(QString());
    s.venue = holding.venue.value_or(QString());
    s.currency = holding.currency.value_or(QString());
    s.isIndex = false;
    s.chartProvider = holding.chartProvider;
    s.chartTicker = holding.chartTicker;
    s.chartReason = holding.chartReason;
    s.price = holding.price;
    s.priceCurrency = holding.priceCurrency;
    s.priceAsOf = holding.priceAsOf;
    s.dayChangePct = holding.dayChangePct;
    s.marketValue = holding.marketValue;
    // An unset price source equals neither text, so such a price does not count as live.
    s.isLivePrice = holding.priceSource == QStringLiteral("live") || holding.priceSource == QStringLiteral("spot");
    return s;
}

// The market value and the chart reason are not filled in for an index, so its day change is
// worked out from the price alone.
ChartSubject ChartSubject::fromIndex(const MarketIndex &index)
{
    ChartSubject s;
    s.id = QStringLiteral("i:") + index.spec;
    s.symbol = index.symbol();
    s.exchange = index.exchange();
    s.venue = QStringLiteral("kite");
    s.currency = index.currency.value_or(QStringLiteral("INR"));
    s.isIndex = true;
    s.chartProvider = QStringLiteral("kite");
    s.chartTicker = index.spec;
    s.price = index.price;
    // Copies the currency with its "INR" fallback already applied, so it has to follow that
    // assignment.
    s.priceCurrency = s.currency;
    s.priceAsOf = index.asOf;
    s.dayChangePct = index.dayChangePct;
    // An index carries no price source; having a price at all is what counts here.
    s.isLivePrice = index.price.has_value();
    return s;
}

std::optional<double> ChartSubject::dayChangeAmount() const
{
    // A change of -100 percent would make the divisor below zero, and an infinite or NaN
    // percentage gives no usable amount.
    if (!dayChangePct || !std::isfinite(*dayChangePct) || *dayChangePct == -100.0)
        return std::nullopt;
    // The market value gives the change of the whole position; without it the result is the change
    // of a single unit.
    const std::optional<double> value = marketValue ? marketValue : price;
    if (!value)
        return std::nullopt;
    // Dividing by the growth factor recovers the previous value: 110 after a rise of 10 percent
    // was 100 before, so the change is 10. Taking 10 percent of 110 would give 11.
    return *value - *value / (1 + *dayChangePct / 100);
}

AllocationGroup AllocationGroup::fromHoldings(const QString &currency, const QList<EnrichedHolding> &holdings)
{
    AllocationGroup group;
    group.currency = currency;
    double total = 0;
    for (const EnrichedHolding &h : holdings)
        total += h.marketValue.value_or(0);
    // Written as a negated comparison so that a NaN total is caught along with zero and negative
    // ones. The group then has its currency but no slices, and no division by the total takes
    // place.
    if (!(total > 0))
        return group;

    // Per-symbol sums, in order of first appearance so that equal values keep a stable order.
    QList<std::pair<QString, double>> bySymbol;
    QHash<QString, qsizetype> position;
    for (const EnrichedHolding &h : holdings) {
        const auto it = position.constFind(h.symbol);
        if (it == position.constEnd()) {
            position.insert(h.symbol, bySymbol.size());
            bySymbol.append({h.symbol, h.marketValue.value_or(0)});
        } else {
            // The same symbol held in several places is merged into one entry, so it yields one
            // slice.
            bySymbol[*it].second += h.marketValue.value_or(0);
        }
    }
    stableSortBy(bySymbol, [](const auto &a, const auto &b) { return a.second > b.second; });

    // The five largest symbols get their own slices. Values of 40, 20, 15, 10, 8, 4 and 3 give
    // five slices and an "Other" slice of 7 percent.
    const qsizetype shown = std::min<qsizetype>(5, bySymbol.size());
    for (qsizetype i = 0; i < shown; ++i)
        group.slices.append({bySymbol[i].first, bySymbol[i].first, bySymbol[i].second / total * 100, false});
    if (bySymbol.size() > 5) {
        double rest = 0;
        for (qsizetype i = 5; i < bySymbol.size(); ++i)
            rest += bySymbol[i].second;
        // The remainder has an empty first field and the flag set to true, which sets it apart
        // from a holding whose symbol happens to be "Other".
        if (rest > 0)
            group.slices.append({QString(), QStringLiteral("Other"), rest / total * 100, true});
    }
    return group;
}

PortfolioOverview::AssetClassTotal PortfolioOverview::AssetClassTotal::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    AssetClassTotal t;
    t.count = o.value<qint64>("count"_L1, 0);
    t.byCurrency = o.value<QMap<QString, double>>("by_currency"_L1, {});
    return t;
}

namespace {

// Copies the matching holdings in their input order. The class text must match exactly, so a
// holding of a class that none of the three callers asks for shows up in none of their lists.
QList<EnrichedHolding> holdingsOfClass(const QList<EnrichedHolding> &holdings, QLatin1StringView assetClass)
{
    QList<EnrichedHolding> out;
    for (const EnrichedHolding &h : holdings) {
        if (h.assetClass == assetClass)
            out.append(h);
    }
    return out;
}

} // namespace

QList<EnrichedHolding> PortfolioOverview::equityHoldings() const
{
    return holdingsOfClass(holdings, "equity"_L1);
}

QList<EnrichedHolding> PortfolioOverview::cashHoldings() const
{
    return holdingsOfClass(holdings, "cash"_L1);
}

QList<EnrichedHolding> PortfolioOverview::unclassifiedHoldings() const
{
    // This text is also the decoder's fallback, so holdings that arrive without a class end up
    // here.
    return holdingsOfClass(holdings, "unknown"_L1);
}

std::optional<ChartSubject> PortfolioOverview::chartSubject(const QString &id) const
{
    // An id starting with "i:" is settled here: with no matching index the result is empty, and
    // the holdings are not searched.
    if (id.startsWith(QLatin1StringView("i:"))) {
        for (const MarketIndex &index : indices) {
            if (QStringLiteral("i:") + index.spec == id)
                return ChartSubject::fromIndex(index);
        }
        return std::nullopt;
    }
    // Asked on every poll while a chart is open: the id is read once, not written out for each holding.
    if (!id.startsWith(QLatin1StringView("h:")))
        return std::nullopt;
    bool ok = false;
    const qint64 wanted = QStringView(id).mid(2).toLongLong(&ok);
    // Writing the number out again accepts only the form that ChartSubject::fromHolding produces:
    // "h:007" parses as 7 but is written "h:7", so it is refused.
    if (!ok || QStringLiteral("h:") + QString::number(wanted) != id)
        return std::nullopt;
    // If two holdings share an id, the first in the list is returned.
    for (const EnrichedHolding &holding : holdings) {
        if (holding.id == wanted)
            return ChartSubject::fromHolding(holding);
    }
    return std::nullopt;
}

QList<CurrencyTotal> PortfolioOverview::currencyTotals(const QList<EnrichedHolding> &holdings)
{
    // One pass over the holdings (polled every second, thousands of them): each currency's sums and counts
    // together, the gain over the holdings that carry both a value and a cost.
    struct Sums
    {
        CurrencyTotal total;
        double pairedValue = 0;
        double pairedCost = 0;
        bool paired = false;
    };
    // The hash stores places in this list and not pointers, because appending may move the
    // elements in memory.
    QList<Sums> keys;
    QHash<QString, qsizetype> position;
    const QString *lastKey = nullptr;
    qsizetype last = -1;
    for (const EnrichedHolding &h : holdings) {
        // Grouping goes by the currency of the price; holdings without one share a single
        // placeholder entry.
        const QString &key = h.priceCurrency ? *h.priceCurrency : noCurrencyKey();
        // Neighbours mostly share their currency: the lookup is skipped then.
        if (!lastKey || key != *lastKey) {
            auto it = position.constFind(key);
            if (it == position.constEnd()) {
                it = position.insert(key, keys.size());
                Sums sums;
                sums.total.currency = key;
                keys.append(sums);
            }
            last = *it;
            // Points into the list itself. That is valid because the list grows only inside this
            // branch, and the pointer is set again after each append, before its next use.
            lastKey = &keys[last].total.currency;
        }
        Sums &sums = keys[last];
        CurrencyTotal &t = sums.total;
        ++t.count;
        if (h.marketValue) {
            t.marketValue += *h.marketValue;
            ++t.valued;
        }
        // The cost counts even when the value is unknown, so a total can have a cost basis and
        // still no gain.
        if (h.cost) {
            t.cost += *h.cost;
            t.hasCostBasis = true;
        }
        // Values of 120 and 50 with a single cost of 100 on the first give a market value of 170
        // but a gain of 20, not 70.
        if (h.marketValue && h.cost) {
            sums.pairedValue += *h.marketValue;
            sums.pairedCost += *h.cost;
            sums.paired = true;
        }
    }
    QList<CurrencyTotal> totals;
    totals.reserve(keys.size());
    for (Sums &sums : keys) {
        if (sums.total.hasCostBasis && sums.paired) {
            sums.total.gain = sums.pairedValue - sums.pairedCost;
            // The percentage needs a paired cost other than zero; the amount is kept without it.
            if (sums.pairedCost != 0)
                sums.total.gainPct = (sums.pairedValue - sums.pairedCost) / sums.pairedCost * 100;
        }
        totals.append(std::move(sums.total));
    }
    // The sort makes the order of the totals depend on the currencies and not on which holding
    // came first.
    stableSortBy(totals, [](const CurrencyTotal &a, const CurrencyTotal &b) { return canonicalLess(a.currency, b.currency); });
    return totals;
}

QList<AllocationGroup> PortfolioOverview::allocationGroups(const QList<EnrichedHolding> &holdings)
{
    QList<std::pair<QString, QList<EnrichedHolding>>> groups;
    QHash<QString, qsizetype> position;
    for (const EnrichedHolding &h : holdings) {
        // Missing, zero, negative and NaN values have no share in an allocation. Dropping them
        // here means that a currency without a positive value gets no group at all, instead of an
        // empty one.
        if (!h.marketValue || !(*h.marketValue > 0))
            continue;
        const QString key = h.currencyKey();
        auto it = position.constFind(key);
        if (it == position.constEnd()) {
            it = position.insert(key, groups.size());
            groups.append({key, {}});
        }
        groups[*it].second.append(h);
    }
    // The places in the hash no longer fit after the sort, so it must come after the last lookup.
    stableSortBy(groups, [](const auto &a, const auto &b) { return canonicalLess(a.first, b.first); });
    QList<AllocationGroup> out;
    out.reserve(groups.size());
    for (const auto &[key, members] : groups)
        out.append(AllocationGroup::fromHoldings(key, members));
    return out;
}

PortfolioOverview PortfolioOverview::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    PortfolioOverview p;
    p.ok = o.value<bool>("ok"_L1, false);
    p.asOf = o.value<double>("as_of"_L1, 0);
    p.count = o.value<qint64>("count"_L1, 0);
    p.holdings = o.value<QList<EnrichedHolding>>("holdings"_L1, {});
    // These totals come with the reply as they are; currencyTotals works out its own from a list
    // of holdings.
    p.byCurrency = o.value<QList<CurrencyTotal>>("by_currency"_L1, {});
    p.byClass = o.value<QMap<QString, AssetClassTotal>>("by_class"_L1, {});
    p.totals = o.value<OverviewTotals>("totals"_L1, {});
    p.errors = o.value<QList<OverviewError>>("errors"_L1, {});
    p.indices = o.value<QList<MarketIndex>>("indices"_L1, {});
    return p;
}

MarketPoint MarketPoint::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    MarketPoint m;
    // A point needs both its time and its close, a rule that the scanner for chart bodies applies
    // as well.
    m.ts = o.required<double>("ts"_L1);
    m.close = o.required<double>("close"_L1);
    m.rawClose = o.optional<double>("raw_close"_L1);
    return m;
}

// Gap i lies between points i and i + 1, so n points give n - 1 gaps, and fewer than two points
// give none. The differences keep their sign, as the points are not sorted here.
QList<double> pointGaps(const QList<MarketPoint> &points)
{
    QList<double> gaps;
    if (points.size() < 2)
        return gaps;
    gaps.reserve(points.size() - 1);
    for (qsizetype i = 1; i < points.size(); ++i)
        gaps.append(points[i].ts - points[i - 1].ts);
    return gaps;
}

BenchmarkPayload BenchmarkPayload::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    BenchmarkPayload b;
    b.ticker = o.optional<QString>("ticker"_L1);
    b.label = o.optional<QString>("label"_L1);
    b.provider = o.optional<QString>("provider"_L1);
    b.normalized = o.value<bool>("normalized"_L1, false);
    b.points = o.value<QList<MarketPoint>>("points"_L1, {});
    return b;
}

// Numbers the trading sessions of an intraday chart, one number for each point, starting at 0.
// Times of 0, 60, 120, 7200 and 7260 have the gaps 60, 60, 7080 and 60; the median is 60, the
// limit is 480, and the sessions are 0, 0, 0, 1, 1.
QList<qint64> ChartPayload::series(const QList<MarketPoint> &points, bool intraday)
{
    QList<qint64> sessions(points.size(), 0);
    // Two points have a single gap, which is its own median and could not exceed eight times
    // itself. The list still has one zero for each point.
    if (!intraday || points.size() < 3)
        return sessions;
    const QList<double> gaps = pointGaps(points);
    // Sorts a copy, because the loop below needs the gaps in the order of the points.
    QList<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    // With an even number of gaps this takes the upper of the two middle ones. At least two gaps
    // exist here, so the index is valid.
    const double median = sorted.at(sorted.size() / 2);
    // With a median of zero each positive gap would start a new session, so everything stays in
    // one.
    if (!(median > 0))
        return sessions;
    for (qsizetype i = 1; i < points.size(); ++i)
        sessions[i] = sessions[i - 1] + (gaps[i - 1] > 8 * median ? 1 : 0);
    return sessions;
}

ChartPayload ChartPayload::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ChartPayload c;
    c.ok = o.value<bool>("ok"_L1, false);
    c.assetClass = o.value<QString>("asset_class"_L1, QStringLiteral("unknown"));
    c.provider = o.value<QString>("provider"_L1, QStringLiteral("none"));
    c.ticker = o.optional<QString>("ticker"_L1);
    c.currency = o.optional<QString>("currency"_L1);
    c.points = o.value<QList<MarketPoint>>("points"_L1, {});
    c.asOf = o.value<double>("as_of"_L1, 0);
    c.cached = o.value<bool>("cached"_L1, false);
    c.error = o.optional<QString>("error"_L1);
    c.benchmark = o.optional<BenchmarkPayload>("benchmark"_L1);
    c.normalized = o.value<bool>("normalized"_L1, false);
    c.rawPoints = o.value<QList<MarketPoint>>("raw_points"_L1, {});
    c.interval = o.value<QString>("interval"_L1, QStringLiteral("day"));
    c.prevClose = o.optional<double>("prev_close"_L1);
    return c;
}

namespace {

// A series member read by the scanner. Like the document, the last occurrence of a key counts: a later
// occurrence the scanner leaves to the document reader (not an array) clears `taken`.
struct ScannedSeries
{
    // Tells an array that was read, even an empty one, from a series that the scanner did not
    // take.
    bool taken = false;
    QList<MarketPoint> points;
};

bool scanMarketPoint(JsonScanner &s, QByteArray &scratch, MarketPoint &point)
{
    if (!s.take('{'))
        return false;
    bool hasTs = false;
    bool hasClose = false;
    // An empty object has neither of the two required members.
    if (s.take('}'))
        return false;
    do {
        QByteArrayView key;
        if (!s.readKey(key, scratch) || !s.take(':'))
            return false;
        // A repeated key overwrites the earlier number, so the last one counts.
        if (key == QByteArrayView("ts")) {
            if (!s.readNumber(point.ts))
                return false;
            hasTs = true;
        } else if (key == QByteArrayView("close")) {
            if (!s.readNumber(point.close))
                return false;
            hasClose = true;
        } else if (key == QByteArrayView("raw_close")) {
            // Null is allowed for this member alone, and it also clears a number left by an
            // earlier occurrence of the key.
            if (s.peek() == 'n') {
                if (!s.readNull())
                    return false;
                point.rawClose.reset();
            } else {
                double raw = 0;
                if (!s.readNumber(raw))
                    return false;
                point.rawClose = raw;
            }
        } else if (!s.skipValue()) {
            return false;
        }
    } while (s.take(','));
    // Checked only at the end, since the members may come in any order.
    return s.take('}') && hasTs && hasClose;
}

// 1: read, 0: left to the document reader, -1: refused.
int scanSeries(JsonScanner &s, ScannedSeries &series)
{
    // Clears what an earlier occurrence of the same key left behind, before the type of the new
    // value is known.
    series = {};
    // Nothing has been consumed at this point, so the caller can still copy the value as text.
    if (s.peek() != '[')
        return 0;
    s.take('[');
    // Set before the check for an empty array, so an explicit [] counts as read.
    series.taken = true;
    series.points.reserve(s.countObjectsAhead());
    if (s.take(']'))
        return 1;
    QByteArray scratch;
    do {
        MarketPoint point;
        // One unreadable point refuses the whole series, and with it the scan of the body.
        if (!scanMarketPoint(s, scratch, point))
            return -1;
        series.points.append(point);
    } while (s.take(','));
    return s.take(']') ? 1 : -1;
}

// Walks an object's members: `scan(key)` reads the ones it knows (see scanSeries for its answer); every other
// member is copied as text into `rest`, a small object for the document reader.
template<class F>
bool scanMembers(JsonScanner &s, QByteArray &rest, F &&scan)
{
    if (!s.take('{'))
        return false;
    rest = "{";
    if (s.take('}')) {
        rest.append('}');
        return true;
    }
    QByteArray scratch;
    do {
        s.peek();
        // Marks the key as it is written in the body. It is copied from there together with its
        // colon, so escapes in it reach the document reader unchanged.
        const char *keyFrom = s.position();
        QByteArrayView key;
        if (!s.readKey(key, scratch) || !s.take(':'))
            return false;
        const char *keyTo = s.position();
        // The callback must have consumed the value when it answers 1 and must have left it
        // untouched when it answers 0, because the value is then skipped and copied below.
        const int read = scan(key);
        if (read < 0)
            return false;
        if (read == 0) {
            const char *from = nullptr;
            const char *to = nullptr;
            if (!s.skipValue(&from, &to))
                return false;
            // More than the opening brace means that a member is already there and needs a comma
            // after it. With "points" read by the callback, {"a":1,"points":[],"b":2} leaves
            // {"a":1,"b":2}.
            if (rest.size() > 1)
                rest.append(',');
            rest.append(keyFrom, keyTo - keyFrom);
            rest.append(from, to - from);
        }
    } while (s.take(','));
    if (!s.take('}'))
        return false;
    rest.append('}');
    return true;
}

// The benchmark object split in the same way as the body: its points apart, its other members as
// text.
struct ScannedBenchmark
{
    bool taken = false;
    QByteArray rest;
    ScannedSeries points;
};

} // namespace

// Reads the chart in two parts: the point arrays directly, then the remaining members through
// fromJson, and joins them at the end. An empty result means only that this route does not apply;
// it carries no reason.
std::optional<ChartPayload> ChartPayload::scanBody(const QByteArray &body)
{
    JsonScanner s(body);
    ScannedSeries points;
    ScannedSeries rawPoints;
    ScannedBenchmark benchmark;
    QByteArray rest;
    const bool scanned = scanMembers(s, rest, [&](QByteArrayView key) {
        if (key == QByteArrayView("points"))
            return scanSeries(s, points);
        if (key == QByteArrayView("raw_points"))
            return scanSeries(s, rawPoints);
        if (key == QByteArrayView("benchmark")) {
            // A later benchmark replaces an earlier one completely, including its points and its
            // remaining text.
            benchmark = {};
            // A null or other value that is not an object goes to the remaining text, where the
            // ordinary decoder judges it.
            if (s.peek() != '{')
                return 0;
            benchmark.taken = true;
            const bool ok = scanMembers(s, benchmark.rest, [&](QByteArrayView inner) {
                return inner == QByteArrayView("points") ? scanSeries(s, benchmark.points) : 0;
            });
            return ok ? 1 : -1;
        }
        return 0;
    });
    // Text after the closing brace also refuses the scan.
    if (!scanned || !s.atEnd())
        return std::nullopt;
    auto chart = decodeJsonDocument<ChartPayload>(rest);
    if (!chart)
        return std::nullopt;
    // Without this check, a series left in the remaining text would have its decoded value
    // overwritten by an empty list.
    if (points.taken)
        chart->points = std::move(points.points);
    if (rawPoints.taken)
        chart->rawPoints = std::move(rawPoints.points);
    // The benchmark was taken out of the remaining text, so it is decoded on its own and set here,
    // after the chart exists.
    if (benchmark.taken) {
        auto bench = decodeJsonDocument<BenchmarkPayload>(benchmark.rest);
        if (!bench)
            return std::nullopt;
        // The points go in before the benchmark is moved into the chart.
        if (benchmark.points.taken)
            bench->points = std::move(benchmark.points.points);
        chart->benchmark = std::move(*bench);
    }
    return std::move(*chart);
}

// A refused scan is not yet an error: the full decoder reads the same body again, and its result,
// good or bad, is what the caller gets.
std::expected<ChartPayload, DecodeError> ChartPayload::fromBody(const QByteArray &body)
{
    if (auto chart = scanBody(body))
        return std::move(*chart);
    return decodeJsonDocument<ChartPayload>(body);
}

// Apart from the success flag each member is optional, so a reply with an error can leave out the
// levels. The dates are kept as the text that arrives and are not parsed here.
PriceLevels PriceLevels::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    PriceLevels p;
    p.ok = o.value<bool>("ok"_L1, false);
    p.error = o.optional<QString>("error"_L1);
    p.provider = o.optional<QString>("provider"_L1);
    p.currency = o.optional<QString>("currency"_L1);
    p.basis = o.optional<QString>("basis"_L1);
    p.bars = o.optional<qint64>("bars"_L1);
    p.windowDays = o.optional<qint64>("window_days"_L1);
    p.lastClose = o.optional<double>("last_close"_L1);
    p.lastCloseDate = o.optional<QString>("last_close_date"_L1);
    p.high52w = o.optional<double>("high_52w"_L1);
    p.high52wDate = o.optional<QString>("high_52w_date"_L1);
    p.low52w = o.optional<double>("low_52w"_L1);
    p.low52wDate = o.optional<QString>("low_52w_date"_L1);
    p.recentHigh = o.optional<double>("recent_high"_L1);
    p.recentHighDate = o.optional<QString>("recent_high_date"_L1);
    p.recentDays = o.optional<qint64>("recent_days"_L1);
    p.pctFrom52wHigh = o.optional<double>("pct_from_52w_high"_L1);
    p.pctAbove52wLow = o.optional<double>("pct_above_52w_low"_L1);
    p.pctFromRecentHigh = o.optional<double>("pct_from_recent_high"_L1);
    return p;
}

} // namespace quorvanta
