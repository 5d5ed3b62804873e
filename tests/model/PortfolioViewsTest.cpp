// The views the portfolio page and the price chart build from the overview.

#include "WireEdits.h"

#include <model/PortfolioOverview.h>

#include <cmath>
#include <limits>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

// Stands as the currency code for holdings that have no price currency, and is expected after the
// real codes in sorted results.
const QString dash = QStringLiteral("\u2014");

// The currency goes into priceCurrency only; the holding's own currency stays at its default,
// which the chart subject test relies on. The value is the market value of the whole holding, not
// a unit price.
EnrichedHolding holding(qint64 id, const char *symbol, std::optional<QString> currency, std::optional<double> value,
                        std::optional<double> cost = std::nullopt, const char *assetClass = "equity")
{
    EnrichedHolding h;
    h.id = id;
    h.symbol = QString::fromUtf8(symbol);
    h.priceCurrency = std::move(currency);
    h.marketValue = value;
    h.cost = cost;
    h.assetClass = QString::fromUtf8(assetClass);
    return h;
}

// Gap and session tests depend on the times alone, so the second field is the same for each point.
QList<MarketPoint> pointsAt(std::initializer_list<double> times)
{
    QList<MarketPoint> points;
    for (double t : times)
        points.append(MarketPoint{t, 1.0, {}});
    return points;
}

} // namespace

TEST(CurrencyTotals, GainCountsOnlyHoldingsWithBothValueAndCost)
{
    // One costed and one uncosted holding in a currency: the uncosted value must not read as gain.
    const QList<EnrichedHolding> holdings = {holding(1, "A", "INR", 110, 100), holding(2, "B", "INR", 1000)};
    // The gain is 110 - 100 = 10, and 10 / 100 gives 10 percent. Subtracting the total cost from
    // the total value would give 1110 - 100 = 1010, because B has no cost to set against its 1000.
    const auto totals = PortfolioOverview::currencyTotals(holdings);
    ASSERT_EQ(totals.size(), 1);
    EXPECT_EQ(totals[0].marketValue, 1110) << "value still counts every priced holding";
    EXPECT_EQ(totals[0].cost, 100);
    EXPECT_EQ(totals[0].gain, 10.0);
    EXPECT_EQ(totals[0].gainPct, 10.0);
    EXPECT_EQ(totals[0].count, 2);
    EXPECT_EQ(totals[0].valued, 2);
}

TEST(CurrencyTotals, Table)
{
    struct Row
    {
        const char *what;
        QList<EnrichedHolding> holdings;
        QList<CurrencyTotal> expected;
    };
    // Expected totals list code, value, cost, number of holdings, number with a value, whether
    // some holding has a cost, gain and percent. In the USD row with two costs, cost is 510 + 150
    // = 660, but the gain uses B alone: 200 - 150 = 50, or 50 / 150 of its cost. A cost of zero
    // still counts as a cost, so it gives a gain, but the percent is left out since it would
    // divide by zero.
    const Row rows[] = {
        {"empty", {}, {}},
        {"no price currency falls under the dash",
         {holding(1, "A", std::nullopt, 50), holding(2, "B", std::nullopt, std::nullopt)},
         {{dash, 50, 0, 2, 1, false, std::nullopt, std::nullopt}}},
        {"cost without value adds to cost but not to gain",
         {holding(1, "A", "USD", std::nullopt, 510), holding(2, "B", "USD", 200, 150)},
         {{"USD", 200, 660, 2, 1, true, 50.0, 50.0 / 150 * 100}}},
        {"costed holdings none of which is priced have no gain",
         {holding(1, "A", "USD", std::nullopt, 510)},
         {{"USD", 0, 510, 1, 0, true, std::nullopt, std::nullopt}}},
        {"zero cost gives a gain and no percent",
         {holding(1, "A", "INR", 40, 0)},
         {{"INR", 40, 0, 1, 1, true, 40.0, std::nullopt}}},
        {"sorted by code, dash last",
         {holding(1, "A", std::nullopt, 1), holding(2, "B", "USD", 2), holding(3, "C", "INR", 3)},
         {{"INR", 3, 0, 1, 1, false, {}, {}}, {"USD", 2, 0, 1, 1, false, {}, {}}, {dash, 1, 0, 1, 1, false, {}, {}}}},
    };
    for (const Row &row : rows) {
        // Adds the row's label to a failure message, which would otherwise not say which row
        // failed.
        SCOPED_TRACE(row.what);
        EXPECT_EQ(PortfolioOverview::currencyTotals(row.holdings), row.expected);
    }
}

TEST(CurrencyTotals, BuilderCountsOverTheWholeListAndIgnoresTheFlagWhenOff)
{
    const QList<EnrichedHolding> holdings = {holding(1, "A", "INR", 100, 80), holding(2, "B", "INR", std::nullopt),
                                             holding(3, "C", "USD", 5)};
    // The builder takes the full list and picks out its own currency, so C in USD is not counted
    // and the count is 2. With the flag off, no gain is given, although A alone would yield 100 -
    // 80 = 20.
    const CurrencyTotal off = CurrencyTotal::fromHoldings("INR", holdings, 100, 80, false);
    EXPECT_EQ(off.count, 2);
    EXPECT_EQ(off.valued, 1);
    EXPECT_EQ(off.gain, std::nullopt);
    EXPECT_EQ(off.gainPct, std::nullopt);
}

TEST(AllocationGroups, SlicesAndOther)
{
    const auto inr = [](const char *s, double v) { return holding(0, s, "INR", v); };
    // The values add up to 100, so each expected percentage equals the holding's value. The five
    // largest keep their own slices and F, the sixth, goes into "Other", which has an empty id.
    const QList<EnrichedHolding> six = {inr("A", 50), inr("B", 20), inr("C", 10), inr("D", 8), inr("E", 7), inr("F", 5)};
    const auto groups = PortfolioOverview::allocationGroups(six);
    ASSERT_EQ(groups.size(), 1);
    const QList<AllocationSlice> expected = {{"A", "A", 50, false}, {"B", "B", 20, false}, {"C", "C", 10, false},
                                             {"D", "D", 8, false},  {"E", "E", 7, false},  {"", "Other", 5, true}};
    EXPECT_EQ(groups[0].currency, "INR");
    // Must stop the test on a mismatch, since the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(groups[0].slices.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const AllocationSlice &got = groups[0].slices[i];
        EXPECT_EQ(got.id, expected[i].id);
        EXPECT_EQ(got.symbol, expected[i].symbol);
        EXPECT_NEAR(got.pct, expected[i].pct, 1e-9);
        EXPECT_EQ(got.isOther, expected[i].isOther);
    }

    // Exactly five symbols fit without a remainder, so no "Other" slice appears.
    const auto five = PortfolioOverview::allocationGroups(six.mid(0, 5));
    ASSERT_EQ(five.size(), 1);
    EXPECT_EQ(five[0].slices.size(), 5);
    EXPECT_FALSE(five[0].slices.last().isOther);
}

TEST(AllocationGroups, GroupingAndSkippedHoldings)
{
    // The two X holdings merge into 30 + 10 = 40, the whole of USD, hence a single slice of 100.
    // Zero, missing and negative values are left out, which empties INR and removes its group.
    const QList<EnrichedHolding> holdings = {holding(1, "X", "USD", 30), holding(2, "Y", std::nullopt, 10),
                                             holding(3, "X", "USD", 10), holding(4, "Z", "INR", 0),
                                             holding(5, "W", "INR", std::nullopt), holding(6, "V", "INR", -5)};
    const auto groups = PortfolioOverview::allocationGroups(holdings);
    ASSERT_EQ(groups.size(), 2) << "INR holds no positive value";
    EXPECT_EQ(groups[0], (AllocationGroup{"USD", {{"X", "X", 100, false}}})) << "one symbol, one slice";
    EXPECT_EQ(groups[1].currency, dash);

    // C leads with 20. B and A tie at 10 and stay in input order, so the sort must be stable and
    // must not break ties by symbol.
    const auto tied = AllocationGroup::fromHoldings("INR", {holding(1, "B", "INR", 10), holding(2, "A", "INR", 10),
                                                             holding(3, "C", "INR", 20)});
    ASSERT_EQ(tied.slices.size(), 3);
    EXPECT_EQ(tied.slices[0].symbol, "C");
    EXPECT_EQ(tied.slices[1].symbol, "B") << "equal values keep the order in which the symbols came";
    EXPECT_EQ(tied.slices[2].symbol, "A");

    // The overview drops a currency with nothing positive in it, whereas building a group directly
    // still returns one, with no slices. Code that calls fromHoldings itself has to cope with that
    // empty group.
    EXPECT_TRUE(PortfolioOverview::allocationGroups({holding(1, "A", "INR", 0)}).isEmpty());
    EXPECT_TRUE(AllocationGroup::fromHoldings("INR", {holding(1, "A", "INR", -3)}).slices.isEmpty());
}

TEST(PortfolioOverviewViews, HoldingsByExactAssetClass)
{
    PortfolioOverview o;
    // The match is case-sensitive, so "Equity" is not an equity holding. It and "bond" appear in
    // none of the three lists, which means the lists together need not cover the portfolio.
    o.holdings = {holding(1, "A", "INR", 1, {}, "equity"), holding(2, "B", "INR", 1, {}, "Equity"),
                  holding(3, "C", "INR", 1, {}, "cash"), holding(4, "D", "INR", 1, {}, "unknown"),
                  holding(5, "E", "INR", 1, {}, "bond"), holding(6, "F", "INR", 1, {}, "equity")};
    const auto ids = [](const QList<EnrichedHolding> &list) {
        QList<qint64> out;
        for (const auto &h : list)
            out << h.id;
        return out;
    };
    EXPECT_EQ(ids(o.equityHoldings()), (QList<qint64>{1, 6}));
    EXPECT_EQ(ids(o.cashHoldings()), (QList<qint64>{3}));
    EXPECT_EQ(ids(o.unclassifiedHoldings()), (QList<qint64>{4}));
}

TEST(ChartSubjects, FromHoldingAndIndex)
{
    EnrichedHolding h = holding(42, "INFY", "INR", 3987.5);
    h.exchange = "NSE";
    h.priceSource = "live";
    h.price = 1595;
    h.chartProvider = "kite";
    const ChartSubject fromHolding = ChartSubject::fromHolding(h);
    // The prefix separates holdings from indexes: "h:" is followed by the numeric id, "i:" by the
    // full index spec.
    EXPECT_EQ(fromHolding.id, "h:42");
    EXPECT_EQ(fromHolding.exchange, "NSE");
    // Stays empty even though the holding has a chart provider, unlike an index, whose venue is
    // "kite".
    EXPECT_EQ(fromHolding.venue, "");
    EXPECT_EQ(fromHolding.currency, "") << "the holding's own currency, not its price currency";
    EXPECT_TRUE(fromHolding.isLivePrice);
    // Only the exact text "live" marks a live price; another case, another source or, further
    // down, no source at all does not.
    for (const char *source : {"Live", "SPOT", "cached"}) {
        h.priceSource = QString::fromUtf8(source);
        EXPECT_FALSE(ChartSubject::fromHolding(h).isLivePrice) << source;
    }
    h.priceSource.reset();
    EXPECT_FALSE(ChartSubject::fromHolding(h).isLivePrice);

    MarketIndex index;
    // The spec alone supplies the id, exchange, symbol and chart ticker. Both currencies come out
    // as INR without being set here.
    index.spec = "NSE:NIFTY 50";
    index.asOf = 17;
    const ChartSubject fromIndex = ChartSubject::fromIndex(index);
    EXPECT_EQ(fromIndex.id, "i:NSE:NIFTY 50");
    EXPECT_EQ(fromIndex.exchange, "NSE");
    EXPECT_EQ(fromIndex.symbol, "NIFTY 50");
    EXPECT_EQ(fromIndex.currency, "INR");
    EXPECT_EQ(fromIndex.priceCurrency, "INR");
    EXPECT_EQ(fromIndex.chartTicker, "NSE:NIFTY 50");
    EXPECT_EQ(fromIndex.venue, "kite");
    EXPECT_EQ(fromIndex.priceAsOf, 17.0);
    EXPECT_FALSE(fromIndex.isLivePrice);
    EXPECT_TRUE(fromIndex.isIndex);
}

TEST(ChartSubjects, IndexSpecIsCutAtTheFirstColon)
{
    struct Row { const char *spec; const char *exchange; const char *symbol; };
    // Only the first colon divides, so "A:B:C" keeps "B:C" as its symbol. Without a colon the
    // whole text is the exchange and the symbol is empty.
    for (const Row &row : {Row{"NSE:NIFTY", "NSE", "NIFTY"}, Row{"SENSEX", "SENSEX", ""}, Row{"A:B:C", "A", "B:C"},
                           Row{"", "", ""}, Row{":X", "", "X"}}) {
        MarketIndex m;
        m.spec = QString::fromUtf8(row.spec);
        EXPECT_EQ(m.exchange(), row.exchange) << row.spec;
        EXPECT_EQ(m.symbol(), row.symbol) << row.spec;
    }
}

TEST(ChartSubjects, DayChangeAmount)
{
    struct Row { std::optional<double> value; std::optional<double> price; std::optional<double> pct; std::optional<double> expected; };
    // The amount is the current figure minus the one before the change: 110 at +10 percent was 110
    // / 1.1 = 100, so 10. The market value is preferred, and price is used only without it: 220
    // gives 20. At -100 percent the divisor is zero, and an infinite percentage has no usable
    // result, so both give nothing.
    const Row rows[] = {
        {110, std::nullopt, 10, 10},
        {std::nullopt, 220, 10, 20},
        {110, 220, 10, 10},
        {110, std::nullopt, -100, std::nullopt},
        {110, std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, 10, std::nullopt},
        {110, std::nullopt, std::numeric_limits<double>::infinity(), std::nullopt},
        {90, std::nullopt, -10, -10},
    };
    for (const Row &row : rows) {
        ChartSubject s;
        s.marketValue = row.value;
        s.price = row.price;
        s.dayChangePct = row.pct;
        const auto amount = s.dayChangeAmount();
        // Has to stop the test on a mismatch, because the expected optional is dereferenced once
        // an amount exists.
        ASSERT_EQ(amount.has_value(), row.expected.has_value());
        if (amount) {
            EXPECT_NEAR(*amount, *row.expected, 1e-9);
        }
    }
}

TEST(ChartSubjects, FoundAgainInANewerOverview)
{
    const auto overview = decodeJson<PortfolioOverview>(fixtureBytes("portfolio.overview.json"));
    ASSERT_TRUE(overview);
    EXPECT_EQ(overview->chartSubject("h:13")->symbol, "HDFCBANK");
    // The spec contains a colon itself, so a lookup must treat everything after "i:" as the spec
    // and not split the id further.
    EXPECT_EQ(overview->chartSubject("i:BSE:SENSEX")->symbol, "SENSEX");
    EXPECT_FALSE(overview->chartSubject("i:NSE:BANKNIFTY"));
    EXPECT_FALSE(overview->chartSubject("i:11")) << "an index id never matches a holding";
    // A bare number without a prefix matches nothing.
    EXPECT_FALSE(overview->chartSubject("11"));
    EXPECT_FALSE(overview->chartSubject("h:99"));
}

TEST(ChartSeries, PointGaps)
{
    // There is one gap fewer than there are points, so one point or none gives an empty list.
    // Repeated times give 0 and backward times stay negative, without sorting or clamping.
    EXPECT_EQ(pointGaps(pointsAt({100, 160, 160, 400})), (QList<double>{60, 0, 240}));
    EXPECT_EQ(pointGaps(pointsAt({5})), QList<double>{});
    EXPECT_EQ(pointGaps({}), QList<double>{});
    EXPECT_EQ(pointGaps(pointsAt({10, 4})), QList<double>{-6});
}

TEST(ChartSeries, SessionNumbers)
{
    struct Row
    {
        const char *what;
        QList<MarketPoint> points;
        bool intraday;
        QList<qint64> expected;
    };
    // A new session starts where a gap exceeds eight times the median gap. For times 0, 60, 120,
    // 600 the gaps are 60, 60, 480 and the limit is 8 * 60 = 480, so nothing breaks; 601 makes the
    // last gap 481 and does. Gaps of 10, 100, 100, 890 have a median of 100 and a limit of 800, so
    // the last one breaks. A lone gap is its own median and can never exceed the limit, and a
    // median of zero or less splits nothing.
    const Row rows[] = {
        {"no points", {}, true, {}},
        {"two points", pointsAt({0, 1000}), true, {0, 0}},
        {"daily bars are one session", pointsAt({0, 60, 120, 100000}), false, {0, 0, 0, 0}},
        {"overnight gap starts a session", pointsAt({0, 60, 120, 180, 86400, 86460, 86520}), true, {0, 0, 0, 0, 1, 1, 1}},
        {"equal stamps", pointsAt({5, 5, 5}), true, {0, 0, 0}},
        {"exactly eight times the median stays", pointsAt({0, 60, 120, 600}), true, {0, 0, 0, 0}},
        {"just past eight times the median breaks", pointsAt({0, 60, 120, 601}), true, {0, 0, 0, 1}},
        {"median is the upper middle of an even count", pointsAt({0, 10, 110, 210, 1100}), true, {0, 0, 0, 0, 1}},
        {"descending stamps have no positive median", pointsAt({300, 200, 100}), true, {0, 0, 0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ChartPayload::series(row.points, row.intraday), row.expected);
    }
}
