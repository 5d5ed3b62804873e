// The portfolio page's rules, by table: the status line, the broker token's freshness at 06:00 IST, the poll
// cadence across the session's edges and weekends, figures with the minusSign sign, the tab content, performance,
// allocation widths, activity and the index tape.

#include <pages/portfolio/PortfolioRules.h>

#include <app/kit/Money.h>
#include <pages/portfolio/ChartRules.h>
#include <pages/portfolio/HoldingsModel.h>

#include <accounts/KiteLogin.h>
#include <app/kit/IndiaTime.h>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>


using namespace quorvanta;
using namespace quorvanta::PortfolioRules;
using namespace std::chrono_literals;

namespace {
// U+2212 is the sign the rules put on percentages, quantities and index points. It is a different
// character from the ASCII hyphen that the money formatter prints, so the tests must keep the two
// apart.
const QString minusSign = QStringLiteral("\u2212");
// The em dash stands in for a figure that cannot be shown, such as a missing time, venue or cost
// basis.
const QString dash = QStringLiteral("\u2014");

// A time in India: 2026-12-14 is a Monday.
QDateTime ist(int day, int hour, int minute, int second = 0)
{
    // Month, year and zone are fixed, so results do not depend on the machine's own time zone.
    // With the 14th a Monday, the 18th is a Friday and the 19th and 20th are the weekend.
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second), IndiaTime::istTimeZone());
}

// Sets just the identity and class. Price, value, cost and venue stay as the struct leaves them,
// so each test adds the fields its rule reads and can treat the rest as missing.
EnrichedHolding holding(qint64 id, const QString &symbol, const QString &assetClass = QStringLiteral("equity"))
{
    EnrichedHolding h;
    h.id = id;
    h.symbol = symbol;
    h.assetClass = assetClass;
    return h;
}

// A negative count means "use the list's size". An explicit count may disagree with the list,
// which lets a test show which of the two a rule reads.
PortfolioOverview overviewOf(QList<EnrichedHolding> holdings, qint64 count = -1)
{
    PortfolioOverview o;
    o.ok = true;
    // The size must be read before the next line moves the list away; after the move it could no
    // longer be relied on.
    o.count = count < 0 ? holdings.size() : count;
    o.holdings = std::move(holdings);
    return o;
}
} // namespace

TEST(PortfolioRules, SubtitleCountsTheCoresCountAndListsVenues)
{
    EXPECT_EQ(subtitle(std::nullopt), QStringLiteral("Read-only holdings, live prices, research dossiers"));
    auto a = holding(1, QStringLiteral("INFY"));
    a.venue = QStringLiteral("zerodhaKite");
    auto b = holding(2, QStringLiteral("TCS"));
    b.venue = QStringLiteral("manual");
    auto c = holding(3, QStringLiteral("X")); // no venue: skipped
    // The count 7 comes from the overview although the list has three entries. The venues do not
    // follow the holdings' order: zerodhaKite is on the first holding, yet manual is named first.
    EXPECT_EQ(subtitle(overviewOf({a, b, c}, 7)), QStringLiteral("7 holdings \u00B7 manual, zerodhaKite"));
    EXPECT_EQ(subtitle(overviewOf({c}, 1)), QStringLiteral("1 holdings")) << "always plural, no venue part";
    // A count of zero gives the same text as having no overview, even with a holding in the list.
    EXPECT_EQ(subtitle(overviewOf({a}, 0)), QStringLiteral("Read-only holdings, live prices, research dossiers"));
}

TEST(PortfolioRules, TokenIsFreshFromSixInTheMorningIndiaTime)
{
    const QDateTime now = ist(14, 10, 0);
    struct Case { std::optional<QDateTime> issued; bool fresh; };
    // With the clock at 10:00 on the 14th, a token issued at 06:00:00 that day is fresh and one
    // issued a minute earlier is not, so the boundary itself belongs to the new day. A missing
    // issue time counts as stale.
    const Case cases[] = {
        {ist(14, 6, 0), true},
        {ist(14, 5, 59), false},
        {ist(13, 23, 0), false},
        {std::nullopt, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KiteLogin::isTokenFresh(c.issued, now), c.fresh) << (c.issued ? c.issued->toString().toStdString() : "none");
    // The button: busy keeps the freshness's help and look.
    const KiteButton busyFresh = kiteButton(true, true);
    // The arguments are busy, then fresh. Busy takes over the text and icon and disables the
    // button, while the prominence and help still follow the fresh token, so a login under way
    // does not make the button look urgent.
    EXPECT_EQ(busyFresh.text, QStringLiteral("Waiting for Kite\u2026"));
    EXPECT_EQ(busyFresh.icon, QStringLiteral("hourglass"));
    EXPECT_FALSE(busyFresh.enabled);
    EXPECT_FALSE(busyFresh.prominent);
    EXPECT_EQ(busyFresh.help, QStringLiteral("Today's Kite token is active. Click to log in again anyway."));
    EXPECT_EQ(kiteButton(false, true).text, QStringLiteral("Kite connected"));
    EXPECT_EQ(kiteButton(false, false).text, QStringLiteral("Log in to Kite"));
    EXPECT_TRUE(kiteButton(false, false).prominent);
}

TEST(PortfolioRules, PollIntervalFollowsTheSession)
{
    struct Case { QDateTime at; std::chrono::milliseconds interval; };
    // The fast cadence starts at 09:15:00 exactly and holds through the whole closing minute:
    // 15:30:59 still polls every second and 15:31:00 drops to thirty. On the weekend 11:00 is slow
    // too, although the hour lies inside a weekday's session.
    const Case cases[] = {
        {ist(14, 9, 14, 59), 30s}, {ist(14, 9, 15), 1s},  {ist(14, 15, 30, 59), 1s},
        {ist(14, 15, 31), 30s},    {ist(19, 11, 0), 30s}, {ist(20, 11, 0), 30s}, // Saturday, Sunday
        {ist(18, 12, 0), 1s},                                                     // Friday
    };
    for (const Case &c : cases)
        EXPECT_EQ(pollInterval(c.at), c.interval) << c.at.toString().toStdString();
}

TEST(PortfolioRules, StatusLineVariants)
{
    // Prices are stamped 11:00:00 while the open clock below says 11:05, so a status that printed
    // the current time instead of the price's time would fail.
    const double t = ist(14, 11, 0).toSecsSinceEpoch();
    // Builds a holding with a given price source and an optional time in seconds since the epoch;
    // the id also makes the symbol unique, for example S3.
    auto priced = [&](qint64 id, const QString &source, std::optional<double> asOf = std::nullopt) {
        auto h = holding(id, QStringLiteral("S") + QString::number(id));
        h.priceSource = source;
        h.priceAsOf = asOf;
        return h;
    };
    const QDateTime open = ist(14, 11, 5);
    const QDateTime closed = ist(14, 18, 0);
    struct Case { QList<EnrichedHolding> holdings; QDateTime now; std::optional<QString> text; bool anyLive; };
    // Both live and spot count as live, and the newest time is shown: t wins over t - 30. The
    // fraction appears when some holdings are not live, so two live among stored, empty and
    // unrecognised sources reads 2/5. A stored price reports the last broker sync even after the
    // close, with a dash when it has no time. A portfolio of cash alone has no status line.
    const Case cases[] = {
        {{priced(1, "live", t), priced(2, "spot", t - 30)}, open, QStringLiteral("Live \u00B7 11:00:00 IST"), true},
        // A millisecond time reads as the same instant.
        {{priced(1, "live", t * 1000)}, open, QStringLiteral("Live \u00B7 11:00:00 IST"), true},
        {{priced(1, "live", t), priced(2, "live"), priced(3, "stored"), priced(4, ""), priced(5, "x")}, open,
         QStringLiteral("Live 2/5 \u00B7 11:00:00 IST"), true},
        {{priced(1, "stored")}, closed, QStringLiteral("Not priced \u2014 showing the last broker sync, ") + dash, false},
        {{priced(1, "none")}, closed, QStringLiteral("Market closed \u00B7 last close"), false},
        {{priced(1, "none", t)}, open, QStringLiteral("No live prices \u00B7 11:00:00 IST"), false},
        {{holding(9, QStringLiteral("CASH"), QStringLiteral("cash"))}, open, std::nullopt, false},
    };
    for (const Case &c : cases) {
        const auto status = liveStatus(overviewOf(c.holdings), c.now);
        // This has to be an assertion that stops the test: if a status appeared where none was
        // expected, the comparison below would dereference an empty optional.
        ASSERT_EQ(status.has_value(), c.text.has_value());
        if (status) {
            EXPECT_EQ(status->text, *c.text);
            EXPECT_EQ(status->anyLive, c.anyLive);
        }
    }
    // A holding of another class counts in the base set.
    auto other = priced(7, "live", t);
    other.assetClass = QStringLiteral("bond");
    EXPECT_EQ(liveStatus(overviewOf({other}), open)->text, QStringLiteral("Live \u00B7 11:00:00 IST"));
}

TEST(PortfolioRules, TabContentFirstMatchWins)
{
    using TC = TabContent;
    const auto unclassifiedOnly = overviewOf({holding(1, QStringLiteral("U"), QStringLiteral("unknown"))});
    const auto equityOnly = overviewOf({holding(1, QStringLiteral("E"))});
    auto zeroCount = equityOnly;
    // The list keeps its one holding while the count says zero, which shows that the count decides
    // between noHoldings and the tab's own content.
    zeroCount.count = 0;
    struct Case { AssetClassTab tab; bool busy; bool error; std::optional<PortfolioOverview> overview; TC kind; };
    // The rows follow the order of precedence. Activity ignores busy, error and a missing
    // overview. Without an overview, busy beats error, and with neither the skeleton still shows.
    // Once an overview is there it wins over both flags, so a refresh or a failed reload does not
    // take away holdings already on screen.
    const Case cases[] = {
        {AssetClassTab::activity, true, true, std::nullopt, TC::activity},
        {AssetClassTab::equities, true, true, std::nullopt, TC::skeleton},
        {AssetClassTab::equities, false, true, std::nullopt, TC::error},
        {AssetClassTab::equities, false, false, std::nullopt, TC::skeleton},
        {AssetClassTab::cash, false, false, std::nullopt, TC::skeleton},
        {AssetClassTab::equities, true, false, zeroCount, TC::noHoldings},
        {AssetClassTab::cash, false, false, equityOnly, TC::classEmpty},
        {AssetClassTab::equities, false, false, unclassifiedOnly, TC::equities},
        {AssetClassTab::cash, false, false, unclassifiedOnly, TC::classEmpty},
        {AssetClassTab::equities, true, true, equityOnly, TC::equities},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tabContent(c.tab, c.busy, c.error, c.overview), c.kind) << int(c.kind);
    // Holdings of unknown class are counted under equities when they are all there is, which
    // matches the equities content expected in the table above. Activity has no entry at all,
    // since it does not hold holdings.
    EXPECT_EQ(tabCounts(unclassifiedOnly).value(AssetClassTab::equities), 1);
    EXPECT_FALSE(tabCounts(unclassifiedOnly).contains(AssetClassTab::activity));
}

TEST(PortfolioRules, TabHoldingsFilterInOrderAndShareAWholeList)
{
    const auto mixed = overviewOf({holding(1, QStringLiteral("A")), holding(2, QStringLiteral("C"), QStringLiteral("cash")),
                                   holding(3, QStringLiteral("B")), holding(4, QStringLiteral("U"), QStringLiteral("unknown"))});
    const auto symbols = [](const QList<EnrichedHolding> &list) {
        QStringList out;
        for (const EnrichedHolding &h : list)
            out << h.symbol;
        return out;
    };
    // In a mixed portfolio the unknown holding U is left out of the equities tab, unlike in a
    // portfolio made up of unknown holdings alone, where the equities count includes it.
    EXPECT_EQ(symbols(tabHoldings(mixed, AssetClassTab::equities)), QStringList({"A", "B"}));
    EXPECT_EQ(symbols(tabHoldings(mixed, AssetClassTab::cash)), QStringList({"C"}));
    EXPECT_TRUE(tabHoldings(mixed, AssetClassTab::activity).isEmpty());
    EXPECT_TRUE(tabHoldings(std::nullopt, AssetClassTab::equities).isEmpty());

    // A portfolio of one class (thousands of rows) is not copied for its tab: the page keeps the overview's list.
    const std::optional<PortfolioOverview> equities = overviewOf({holding(1, QStringLiteral("A")), holding(2, QStringLiteral("B"))});
    const QList<EnrichedHolding> tab = tabHoldings(equities, AssetClassTab::equities);
    EXPECT_EQ(symbols(tab), QStringList({"A", "B"}));
    // QList shares its data until one copy is modified, so this holds only if the rule returned
    // the overview's own list rather than appending rows to a new one. Reading it through the
    // const reference in symbols does not detach it.
    EXPECT_TRUE(tab.isSharedWith(equities->holdings));
    EXPECT_TRUE(tabHoldings(equities, AssetClassTab::cash).isEmpty());
}

TEST(PortfolioRules, FiguresAndLabels)
{
    struct Q { double qty; QString text; };
    // Fractions below one get six decimals and larger quantities two. The result is cut to the
    // expected length before comparing, so this checks the leading characters and also accepts
    // longer text, as for nan.
    for (const Q &q : {Q{0.5, "0.500000"}, Q{1, "1.00"}, Q{1234.5, "1234.50"}, Q{std::nan(""), "nan"}})
        EXPECT_EQ(quantityText(q.qty).left(q.text.size()), q.text);

    auto h = holding(1, QStringLiteral("INFY"));
    h.avg_cost = 100;
    EXPECT_EQ(avgCostText(h), dash) << "no cost basis hides a stored average";
    // The flag gates the average: without it a stored 100 is hidden, and with it a missing average
    // is shown as zero money rather than as a dash.
    h.hasCostBasis = true;
    h.avg_cost.reset();
    EXPECT_EQ(avgCostText(h), moneyOrDash(0.0, std::nullopt));

    auto spoken = holding(2, QStringLiteral("TCS"));
    EXPECT_EQ(holdingAccessibilityLabel(spoken), QStringLiteral("TCS"));
    // Percentages are spoken with one decimal, so -1.26 becomes 1.3% behind the U+2212 sign.
    spoken.dayChangePct = -1.26;
    EXPECT_EQ(holdingAccessibilityLabel(spoken), QStringLiteral("TCS, day ") + minusSign + QStringLiteral("1.3%"));
    // The sign comes from the value before rounding: 0.04 and -0.04 both round to 0.0 but keep
    // their plus and minus. A value that is not finite keeps the word day and is followed by a
    // dash.
    spoken.dayChangePct = 0.04;
    EXPECT_TRUE(holdingAccessibilityLabel(spoken).endsWith(QStringLiteral("day +0.0%")));
    spoken.dayChangePct = -0.04;
    EXPECT_TRUE(holdingAccessibilityLabel(spoken).endsWith(QStringLiteral("day ") + minusSign + QStringLiteral("0.0%")));
    spoken.dayChangePct = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(holdingAccessibilityLabel(spoken).endsWith(QStringLiteral("day ") + dash));

    // Unlike the page's subtitle, this text has a singular form.
    EXPECT_EQ(holdingCountText(1), QStringLiteral("1 holding"));
    EXPECT_EQ(holdingCountText(2), QStringLiteral("2 holdings"));
    EXPECT_EQ(sparkHelp(QString()), QStringLiteral("No price history for this holding."));
    EXPECT_EQ(sparkHelp(QStringLiteral("tape")), QStringLiteral("Live tape \u2014 the exchange ticks since this screen opened."));
}

// A loss of money is read with one minus wherever it is spoken, the one the money formatter shows on screen: the
// holdings cells, the row's summary and the chart's day change all take their signed amounts from it, never a
// minus sign of their own before the currency.
TEST(PortfolioRules, EverySpokenLossTakesTheMinusOfTheMoneyFormatter)
{
    // Each row pairs an amount with the exact text expected on screen, written with an ASCII
    // hyphen. A missing currency is shown in rupees, and rupees group in lakhs and crores, so
    // 12345678.9 becomes 1,23,45,678.90, while euros group in thousands.
    const struct
    {
        double amount;
        std::optional<QString> currency;
        QString shown;
    } cases[] = {
        {-1234.5, std::nullopt, QStringLiteral("-\u20B91,234.50")},
        {-12345678.9, QStringLiteral("INR"), QStringLiteral("-\u20B91,23,45,678.90")},
        {-0.004, std::nullopt, QStringLiteral("-\u20B90.00")}, // too small to show, still a loss
        {-1.5, QStringLiteral("USD"), QStringLiteral("-$1.50")},
        {-98765.4321, QStringLiteral("EUR"), QStringLiteral("-\u20AC98,765.43")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        EXPECT_EQ(Money::format(c.amount, c.currency), c.shown) << "the formatter's own minus";
        EXPECT_EQ(Money::withSign(c.amount, c.currency), c.shown);
        // Dropping the first character removes the hyphen, so the matching gain is the same text
        // behind a plus: -₹1,234.50 turns into +₹1,234.50.
        EXPECT_EQ(Money::withSign(-c.amount, c.currency), QLatin1Char('+') + c.shown.mid(1));

        auto h = holding(7, QStringLiteral("INFY"));
        h.priceCurrency = c.currency;
        h.price = 1500;
        h.marketValue = 150000;
        h.gain = c.amount;
        h.gainPct = -2.5;
        h.dayChangePct = -1.26;
        HoldingsModel model;
        model.setHoldings({h});
        // Reads what a screen reader would get from the single row, through the same role a view
        // uses, so the model's own text is tested and not a helper behind it.
        const auto spoken = [&](HoldingsModel::Column column) {
            return model.index(0, column).data(Qt::AccessibleTextRole).toString();
        };
        // The two signs meet in one cell: the amount carries the formatter's hyphen and the
        // percentage the U+2212 sign. A single search for either character could not tell right
        // from wrong here.
        EXPECT_EQ(spoken(HoldingsModel::gain), c.shown + QStringLiteral(" (") + minusSign + QStringLiteral("2.5%)"));
        EXPECT_TRUE(spoken(HoldingsModel::holding).contains(QStringLiteral("gain ") + c.shown))
            << spoken(HoldingsModel::holding).toStdString();

        const ChartSubject subject = ChartSubject::fromHolding(h);
        ASSERT_TRUE(subject.dayChangeAmount());
        EXPECT_EQ(ChartRules::dayChangeText(subject),
                  Money::withSign(*subject.dayChangeAmount(), c.currency) + QStringLiteral(" today"));

        // The second character of the expected text is the currency symbol. U+2212 directly before
        // it would mean that a caller had added its own minus, and this is looked for in each
        // spoken column and in the chart's day change.
        const QString symbol = c.shown.mid(1, 1);
        for (HoldingsModel::Column column : {HoldingsModel::holding, HoldingsModel::value, HoldingsModel::gain})
            EXPECT_FALSE(spoken(column).contains(minusSign + symbol)) << spoken(column).toStdString();
        EXPECT_FALSE(ChartRules::dayChangeText(subject)->contains(minusSign + symbol));
    }
}

TEST(PortfolioRules, InvestedFigureAndValued)
{
    auto total = [](const char *currency, bool basis, double cost) {
        CurrencyTotal t;
        t.currency = QLatin1String(currency);
        t.hasCostBasis = basis;
        t.cost = cost;
        return t;
    };
    // A basis that adds up to zero shows a dash without a note. With two currencies the note says
    // so, even though just one of them has a basis, because their costs cannot be added. An empty
    // list reads like one without a basis.
    EXPECT_EQ(investedFigure({total("INR", true, 0)}), (InvestedFigure{dash, std::nullopt}));
    EXPECT_EQ(investedFigure({total("INR", true, 10), total("USD", false, 0)}).note, QStringLiteral("mixed currencies"));
    EXPECT_EQ(investedFigure({total("INR", false, 0)}).note, QStringLiteral("add cost basis via CSV"));
    EXPECT_EQ(investedFigure({}).note, QStringLiteral("add cost basis via CSV"));
    EXPECT_FALSE(investedFigure({total("INR", true, 500)}).note.has_value());
    QList<EnrichedHolding> five;
    for (int i = 0; i < 5; ++i) {
        five << holding(i, QStringLiteral("S"));
        // Three of the five get a market value, giving the expected 3/5.
        if (i < 3)
            five.last().marketValue = 10;
    }
    EXPECT_EQ(valuedText(five), QStringLiteral("3/5"));
}

TEST(PortfolioRules, PerformanceCountsGainOnlyWhereValueAndCostMeet)
{
    // A null currency leaves the price currency unset, and the cost basis flag follows from
    // whether a cost was passed, so the two cannot disagree in these cases.
    auto h = [](qint64 id, const char *currency, std::optional<double> value, std::optional<double> cost) {
        auto x = holding(id, QStringLiteral("S"));
        if (currency)
            x.priceCurrency = QLatin1String(currency);
        x.marketValue = value;
        x.cost = cost;
        x.hasCostBasis = cost.has_value();
        return x;
    };
    // INR: 1200 against 1000 is +200; a position without cost adds 5000 to the value but nothing to the gain.
    const Performance p = performance({h(1, "USD", 110, 100), h(2, "INR", 1200, 1000), h(3, "INR", 5000, std::nullopt),
                                       h(4, "INR", std::nullopt, 300), h(5, nullptr, 10, 5)});
    ASSERT_TRUE(p.anyCostBasis);
    ASSERT_EQ(p.lines.size(), 2);
    // The USD holding comes first in the input, so this order is not the order of appearance. The
    // holding without a currency gets no line of its own and is not added to either of the two.
    EXPECT_EQ(p.lines[0].currency, QStringLiteral("INR")) << "INR before USD";
    EXPECT_DOUBLE_EQ(p.lines[0].value, 6200);
    // The figures cover different sets of holdings. Invested is 1000 + 300, including the position
    // without a value, and value is 1200 + 5000. The gain uses the one position that has both, so
    // its percentage is 200 / 1000 = 20 and not 200 / 1300.
    EXPECT_DOUBLE_EQ(p.lines[0].invested, 1300);
    EXPECT_DOUBLE_EQ(*p.lines[0].gain, 200);
    EXPECT_DOUBLE_EQ(*p.lines[0].gainPct, 20);
    EXPECT_DOUBLE_EQ(*p.lines[1].gain, 10);
    // A currency whose holdings carry no cost: invested 0, no gain.
    const Performance noCost = performance({h(1, "INR", 100, 50), h(2, "USD", 100, std::nullopt)});
    EXPECT_FALSE(noCost.lines[1].gain.has_value());
    EXPECT_DOUBLE_EQ(noCost.lines[1].invested, 0);
    EXPECT_FALSE(performance({h(1, "INR", 100, std::nullopt)}).anyCostBasis);
}

TEST(PortfolioRules, AllocationWidthsAndLabel)
{
    // A slice holds id, label, percent, the Other flag and the palette index. The widths are
    // shares of 500: 60 percent is 300, 39.6 is 198 and 0.4 is 2, which together fill the bar.
    const QList<BarSlice> slices{{"A", "A", 60, false, 0}, {"B", "B", 39.6, false, 1}, {"C", "C", 0.4, false, 2}};
    const QList<double> widths = segmentWidths(slices, 500);
    EXPECT_DOUBLE_EQ(widths[0], 300);
    EXPECT_DOUBLE_EQ(widths[1], 198);
    EXPECT_DOUBLE_EQ(widths[2], 2) << "a sliver still shows";
    const QList<BarGroup> two{{QStringLiteral("INR"), {{"A", "A", 60, false, 0}, {"B", "B", 40, false, 1}}}};
    EXPECT_EQ(allocationAccessibilityLabel(two), QStringLiteral("Allocation: A 60 percent, B 40 percent"));

    // Seven symbols in one currency: five in palette order, then Other.
    QList<EnrichedHolding> seven;
    for (int i = 0; i < 7; ++i) {
        auto x = holding(i, QStringLiteral("S%1").arg(i));
        // Values fall from 100 to 94, so ordering by size gives the input order. The first five
        // symbols take palette indexes 0 to 4 and the last two merge into the sixth slice, Other.
        x.marketValue = 100 - i;
        x.priceCurrency = QStringLiteral("INR");
        seven << x;
    }
    const QList<BarGroup> bars = allocationBars(seven);
    ASSERT_EQ(bars.size(), 1);
    ASSERT_EQ(bars[0].slices.size(), 6);
    EXPECT_EQ(bars[0].slices[4].paletteIndex, 4);
    EXPECT_TRUE(bars[0].slices[5].isOther);
    EXPECT_TRUE(allocationBars({holding(1, QStringLiteral("Z"))}).isEmpty()) << "nothing valued, nothing drawn";
}

// The bars are worked out in place for speed; they must be exactly the overview's allocation groups.
TEST(PortfolioRules, AllocationBarsAreTheOverviewsAllocationGroups)
{
    auto valued = [](qint64 id, const char *symbol, std::optional<double> value, std::optional<QString> currency) {
        EnrichedHolding h = holding(id, QString::fromLatin1(symbol));
        h.marketValue = value;
        h.priceCurrency = currency;
        return h;
    };
    const QString inr = QStringLiteral("INR");
    const QString usd = QStringLiteral("USD");
    struct Case { const char *name; QList<EnrichedHolding> holdings; };
    const Case cases[] = {
        {"ties keep the order of appearance",
         {valued(1, "A", 10, inr), valued(2, "B", 20, inr), valued(3, "C", 10, inr), valued(4, "D", 20, inr),
          valued(5, "E", 10, inr), valued(6, "F", 10, inr), valued(7, "G", 10, inr)}},
        {"a symbol held twice is summed",
         {valued(1, "A", 10, inr), valued(2, "B", 15, inr), valued(3, "A", 10, inr)}},
        {"currencies in their canonical order, a missing one with them",
         {valued(1, "A", 10, usd), valued(2, "B", 10, inr), valued(3, "C", 5, std::nullopt), valued(4, "D", 7, usd)}},
        {"nothing or less than nothing is left out",
         {valued(1, "A", 0, inr), valued(2, "B", -5, inr), valued(3, "C", std::nullopt, inr), valued(4, "D", 3, inr)}},
        {"many symbols with Other",
         [&] {
             QList<EnrichedHolding> many;
             for (int i = 0; i < 40; ++i)
                 many << valued(i, QByteArray("S" + QByteArray::number(i % 23)).constData(), 5 + (i * 7) % 11, i % 3 ? inr : usd);
             return many;
         }()},
    };
    for (const Case &c : cases) {
        QList<BarGroup> expected;
        for (const AllocationGroup &group : PortfolioOverview::allocationGroups(c.holdings)) {
            BarGroup bar{group.currency, {}};
            // The palette counter starts again for each currency and wraps after five, so a sixth
            // slice such as Other gets index 0.
            int j = 0;
            for (const AllocationSlice &slice : group.slices)
                bar.slices.append({slice.id, slice.symbol, slice.pct, slice.isOther, j++ % 5});
            expected.append(bar);
        }
        const QList<BarGroup> bars = allocationBars(c.holdings);
        // The sizes are asserted before indexing, here and per group, because a shorter expected
        // list would otherwise be read past its end.
        ASSERT_EQ(bars.size(), expected.size()) << c.name;
        for (qsizetype g = 0; g < bars.size(); ++g) {
            EXPECT_EQ(bars[g].currency, expected[g].currency) << c.name;
            ASSERT_EQ(bars[g].slices.size(), expected[g].slices.size()) << c.name;
            for (qsizetype i = 0; i < bars[g].slices.size(); ++i) {
                const BarSlice &a = bars[g].slices[i];
                const BarSlice &b = expected[g].slices[i];
                EXPECT_EQ(a.label, b.label) << c.name << " #" << i;
                EXPECT_EQ(a.id, b.id) << c.name << " #" << i;
                // Percentages are compared with a small tolerance because they are floating-point
                // results of two separate calculations; labels, ids, flags and palette indexes
                // must match exactly.
                EXPECT_NEAR(a.pct, b.pct, 1e-9) << c.name << " #" << i;
                EXPECT_EQ(a.isOther, b.isOther) << c.name << " #" << i;
                EXPECT_EQ(a.paletteIndex, b.paletteIndex) << c.name << " #" << i;
            }
        }
    }
}

TEST(PortfolioRules, ActivityRowsAndDays)
{
    ActivityTransaction t;
    t.side = QStringLiteral("BUY");
    t.qty = 10;
    t.price = 1500;
    // The side is matched without regard to case. It picks the sign: a buy gets a plus and a sale
    // U+2212, in front of a quantity with the same decimals as elsewhere on the page.
    EXPECT_TRUE(isBuy(QStringLiteral("Buy")));
    EXPECT_FALSE(isBuy(QStringLiteral("sell")));
    EXPECT_TRUE(tradeAmountText(t).startsWith(QStringLiteral("+10.00 @ ")));
    t.side = QStringLiteral("SELL");
    t.qty = 0.5;
    EXPECT_TRUE(tradeAmountText(t).startsWith(minusSign + QStringLiteral("0.500000 @ ")));
    // With neither venue nor exchange, the dash replaces the venue and the part after the
    // separator stays empty. A venue is shown in capitals.
    EXPECT_EQ(tradeVenueText(t), dash + QStringLiteral(" \u00B7 "));
    t.venue = QStringLiteral("kite");
    t.exchange = QStringLiteral("NSE");
    EXPECT_EQ(tradeVenueText(t), QStringLiteral("KITE \u00B7 NSE"));

    const QDateTime now = ist(14, 12, 0);
    EXPECT_EQ(tradeAgeText(now, now.toSecsSinceEpoch() - 30), QStringLiteral("just now"));
    // A trade stamped slightly ahead of the clock also reads as just now, so small clock
    // differences do not give a negative age. A zero timestamp means no time, and 90 minutes round
    // down to 1h.
    EXPECT_EQ(tradeAgeText(now, now.toSecsSinceEpoch() + 30), QStringLiteral("just now"));
    EXPECT_EQ(tradeAgeText(now, 0), dash);
    EXPECT_EQ(tradeAgeText(now, now.toSecsSinceEpoch() - 90 * 60), QStringLiteral("1h ago"));

    // 23:59 and 00:01 fall on two days; days newest first; trades in the core's order within a day.
    const QTimeZone zone = IndiaTime::istTimeZone();
    auto at = [&](qint64 id, const QDateTime &when) {
        ActivityTransaction x;
        x.id = id;
        x.executedTs = double(when.toSecsSinceEpoch());
        return x;
    };
    // The zone matters: 00:01 on the 14th in India is 18:31 on the 13th in UTC, so grouping by UTC
    // dates would put all three trades on one day.
    const auto groups = dayGroups({at(1, ist(13, 23, 59)), at(2, ist(14, 0, 1)), at(3, ist(13, 9, 0))}, zone);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].second.first().id, 2);
    EXPECT_EQ(groups[1].second.size(), 2);
    EXPECT_EQ(groups[1].second[0].id, 1);
}

TEST(PortfolioRules, IndexTapeFigures)
{
    MarketIndex up;
    up.label = QStringLiteral("NIFTY 50");
    up.price = 246.5;
    // The points are price minus previous close: 246.5 - 245 = 1.5. For the falling index below,
    // 243.5 - 245 = -1.5.
    up.prevClose = 245.0;
    up.dayChangePct = 0.61;
    EXPECT_EQ(indexPointsText(*indexPoints(up)), QStringLiteral("+1.50"));
    EXPECT_EQ(indexPercentText(up), QStringLiteral("+0.6%"));
    EXPECT_EQ(indexMoveColor(up), ThemeColor::up);
    // The spoken label says the direction of the points in a word, while the percentage keeps its
    // sign.
    EXPECT_EQ(indexAccessibilityLabel(up), QStringLiteral("NIFTY 50, 246.50, up 1.50 points, +0.6%"));

    MarketIndex down = up;
    down.price = 243.5;
    down.dayChangePct = -0.61;
    EXPECT_EQ(indexPointsText(*indexPoints(down)), minusSign + QStringLiteral("1.50"));
    EXPECT_EQ(indexPercentText(down), minusSign + QStringLiteral("0.6%"));
    EXPECT_EQ(indexMoveColor(down), ThemeColor::down);

    MarketIndex flat = up;
    // The price is still above the previous close, so a flat colour here shows that the colour
    // follows the percentage and not the points.
    flat.dayChangePct = 0;
    EXPECT_EQ(indexMoveColor(flat), ThemeColor::flat);
    EXPECT_EQ(indexPercentText(flat), QStringLiteral("+0.0%"));
    // Negative zero equals zero, so it is flat with a plus. The true loss of -0.04 below rounds to
    // the same digits but is coloured down and keeps its minus.
    flat.dayChangePct = -0.0;
    EXPECT_EQ(indexMoveColor(flat), ThemeColor::flat);
    EXPECT_EQ(indexPercentText(flat), QStringLiteral("+0.0%"));
    flat.dayChangePct = -0.04;
    EXPECT_EQ(indexMoveColor(flat), ThemeColor::down);
    EXPECT_EQ(indexPercentText(flat), minusSign + QStringLiteral("0.0%"));
    MarketIndex pending = up;
    // A previous close of zero counts as not yet known, so there are no points to show.
    pending.prevClose = 0;
    EXPECT_FALSE(indexPoints(pending).has_value());
    MarketIndex noPrice;
    noPrice.label = QStringLiteral("SENSEX");
    noPrice.dayChangePct = 1.0;
    EXPECT_EQ(indexAccessibilityLabel(noPrice), QStringLiteral("SENSEX, no value, +1.0%"));
    // An index without a percentage is muted, which is a different colour from the flat one for a
    // known zero.
    EXPECT_EQ(indexMoveColor(MarketIndex{}), ThemeColor::inkMuted);

    MarketIndex a = up;
    a.asOf = ist(14, 11, 0).toSecsSinceEpoch();
    MarketIndex b = up;
    // One time is in seconds and the other in milliseconds, five seconds later. They must be
    // brought to one unit before the latest is picked for the tape.
    b.asOf = double(ist(14, 11, 0, 5).toMSecsSinceEpoch());
    EXPECT_EQ(tapeTime({a, b}), QStringLiteral("11:00:05 IST")) << "milliseconds read as the same instant";
    EXPECT_EQ(tapeTime({MarketIndex{}}), dash);
    EXPECT_EQ(tapeStatusText(true, QStringLiteral("T")), QStringLiteral("Live \u00B7 T"));
    EXPECT_EQ(tapeStatusAccessibility(false, QStringLiteral("T")), QStringLiteral("Market closed, last value T"));
}

TEST(PortfolioRules, PricesFooterAndImport)
{
    const QDateTime now = ist(14, 12, 0);
    const double ninety = now.toSecsSinceEpoch() - 90 * 60;
    // The same instant in seconds and in milliseconds has to give the same footer.
    EXPECT_EQ(pricesFooterText(now, ninety), pricesFooterText(now, ninety * 1000));
    EXPECT_TRUE(pricesFooterText(now, ninety).contains(QStringLiteral("Updated 1h ago. Research-only")));
    EXPECT_TRUE(pricesFooterText(now, now.toSecsSinceEpoch() - 10).contains(QStringLiteral("Updated just now. ")));
    EXPECT_TRUE(pricesFooterText(now, 0).contains(QStringLiteral("Updated ") + dash + QStringLiteral(". ")));
    // Text made of blank lines and spaces does not enable the import, but blank lines before real
    // text do no harm. While an import is busy, even usable text leaves it disabled.
    EXPECT_FALSE(importEnabled(false, QStringLiteral("  \n\t\n")));
    EXPECT_TRUE(importEnabled(false, QStringLiteral("\n\nsymbol,exchange\n")));
    EXPECT_FALSE(importEnabled(true, QStringLiteral("symbol")));
}
