// The price chart's rules, by table: ranges, the live tail (seconds or milliseconds), the vertical extent,
// ticks and their labels, the selection and readout values and the footer texts.

#include <pages/portfolio/ChartRules.h>

#include <app/kit/IndiaTime.h>

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>

using namespace quorvanta;
using namespace quorvanta::ChartRules;

namespace {
// The typographic minus (U+2212) that percentages use. Price axis labels and signed money amounts
// in the tests below carry the plain hyphen instead, so the two are not interchangeable.
const QString minus = QStringLiteral("\u2212");

// A bar at `ts`, in Unix seconds, with just a closing price. `rawClose` is left unset, which the
// fallback checks further down depend on.
MarketPoint pt(double ts, double close)
{
    MarketPoint p;
    p.ts = ts;
    p.close = close;
    return p;
}

// A successful answer with these points. `rawPoints`, `prevClose` and the benchmark keep their
// defaults; tests that need them set them afterwards.
ChartPayload payloadOf(QList<MarketPoint> points, QString interval = QStringLiteral("5minute"))
{
    ChartPayload p;
    p.ok = true;
    p.points = std::move(points);
    p.interval = std::move(interval);
    return p;
}

// A subject with a live quote. `asOf` may be in seconds or milliseconds, or absent, because the
// rules have to cope with each.
ChartSubject liveAt(double price, std::optional<double> asOf)
{
    ChartSubject s;
    s.id = QStringLiteral("h:1");
    s.isLivePrice = true;
    s.price = price;
    s.priceAsOf = asOf;
    return s;
}
} // namespace

TEST(ChartRules, RangesAndLabels)
{
    QStringList labels;
    for (ChartRange r : ranges())
        labels << label(r);
    EXPECT_EQ(labels, QStringList({"1D", "1W", "1M", "3M", "6M", "1Y"}));
    EXPECT_EQ(fromDays(90), ChartRange::m3);
    EXPECT_FALSE(fromDays(2).has_value());
    // One week is the last short range and one month the first long one. The same boundary decides
    // below whether a live quote may extend the line.
    EXPECT_TRUE(isShortRange(ChartRange::w1));
    EXPECT_FALSE(isShortRange(ChartRange::m1));
}

// The live quote may add one point at the end of the series. It needs a short range and a quote
// time later than the last bar, compared in seconds.
TEST(ChartRules, LiveQuoteIsAppendedOnlyWhenNewerOnShortRanges)
{
    // A present-day size in seconds. The same time in milliseconds is about 1.8 × 10^12, and that
    // difference in size is what lets the two units be told apart.
    const double T = 1'800'000'000;
    const ChartPayload payload = payloadOf({pt(T, 10), pt(T + 300, 11)});
    struct Case { ChartRange range; ChartSubject live; qsizetype count; double lastTs; };
    const Case cases[] = {
        {ChartRange::d1, liveAt(12, T + 300), 2, T + 300},            // same time: not appended
        {ChartRange::d1, liveAt(12, T + 301), 3, T + 301},            // one second later: appended
        {ChartRange::d1, liveAt(12, (T + 301) * 1000), 3, T + 301},   // milliseconds read as seconds
        {ChartRange::d1, liveAt(12, (T + 200) * 1000), 2, T + 300},   // older once read as seconds
        {ChartRange::w1, liveAt(12, T + 900), 3, T + 900},
        {ChartRange::m1, liveAt(12, T + 900), 2, T + 300},            // not on 1M
        {ChartRange::d1, liveAt(12, std::nullopt), 2, T + 300},
    };
    for (const Case &c : cases) {
        // A view holds a pointer to its payload, so the payload must outlive it. The last field
        // switches benchmark mode on.
        const View v{c.range, &payload, c.live, false};
        const QList<MarketPoint> visible = visiblePoints(v);
        EXPECT_EQ(visible.size(), c.count) << label(c.range).toStdString();
        EXPECT_DOUBLE_EQ(visible.last().ts, c.lastTs);
        // Two bars come from the payload, so a third point can only be the live one.
        EXPECT_EQ(endsWithLivePoint(v), c.count == 3);
    }
    // The footer's time takes the quote in seconds as well.
    EXPECT_DOUBLE_EQ(updatedAt(View{ChartRange::d1, &payload, liveAt(12, (T + 301) * 1000), false}), T + 301);

    // An empty series takes a positive quote time only.
    const ChartPayload empty = payloadOf({});
    // With no bar to compare against, any time above zero counts as newer, even 10 seconds after
    // the epoch.
    EXPECT_EQ(visiblePoints(View{ChartRange::d1, &empty, liveAt(5, 10), false}).size(), 1);
    EXPECT_TRUE(visiblePoints(View{ChartRange::d1, &empty, liveAt(5, 0), false}).isEmpty());
    EXPECT_TRUE(visiblePoints(View{ChartRange::d1, nullptr, liveAt(5, 10), false}).isEmpty()) << "no payload";

    // In benchmark mode the normalised points are drawn as they are.
    ChartPayload normalised = payloadOf({pt(1000, 0), pt(1300, 2)});
    normalised.normalized = true;
    normalised.rawPoints = {pt(1000, 100), pt(1300, 102)};
    // The quote is later than the last bar and the range is short, yet nothing is appended: the
    // points are percentages here, and a price of 200 would not fit their scale.
    EXPECT_EQ(visiblePoints(View{ChartRange::d1, &normalised, liveAt(200, 5000), true}).last().close, 2);
    // The long range keeps the live quote out, so the last close is the raw bar's 102 and neither
    // the normalised 2 nor the live 200.
    EXPECT_EQ(visiblePoints(View{ChartRange::m1, &normalised, liveAt(200, 5000), false}).last().close, 102)
        << "raw prices outside benchmark mode";
}

TEST(ChartRules, ReadoutAtTheLivePointShowsTheLivePrice)
{
    ChartPayload payload = payloadOf({pt(1000, 10), pt(1300, 11)});
    // With raw bars present, a plain nearest-bar lookup for the live point at 1400 would find the
    // bar at 1300 and show 11. The live point therefore has to be recognised before the lookup.
    payload.rawPoints = payload.points;
    const View v{ChartRange::d1, &payload, liveAt(12.5, 1400), false};
    const QList<MarketPoint> visible = visiblePoints(v);
    ASSERT_EQ(visible.size(), 3);
    EXPECT_DOUBLE_EQ(readoutPrice(v, visible, 2), 12.5) << "not the nearest raw bar's close";
    EXPECT_DOUBLE_EQ(readoutPrice(v, visible, 1), 11);
}

TEST(ChartRules, YDomainPadding)
{
    // Bars one minute apart with the given closes; the times only have to rise.
    auto closes = [](std::initializer_list<double> values) {
        QList<MarketPoint> pts;
        double t = 0;
        for (double v : values)
            pts << pt(t += 60, v);
        return pts;
    };
    struct Case { QList<MarketPoint> points; Domain domain; };
    // For 90 to 110 the span is 20 and each end moves out by 1.2, which is 6% of it. A flat series
    // has no span to take a share of, so it gets 0.1% of its value, 0.1 around 100, and 0.01
    // around zero, where a share of the value would be nothing. No points at all give 0 to 1, so
    // the scale still has a height.
    const Case cases[] = {
        {closes({100, 100, 100}), {99.9, 100.1}},
        {closes({0, 0}), {-0.01, 0.01}},
        {closes({90, 110}), {88.8, 111.2}},
        {{}, {0, 1}},
    };
    for (const Case &c : cases) {
        const ChartPayload payload = payloadOf(c.points, QStringLiteral("day"));
        // One month with an empty subject keeps both the live quote and the previous close out, so
        // the domain depends on the closes alone.
        const View v{ChartRange::m1, &payload, ChartSubject{}, false};
        const Domain d = yDomain(v, visiblePoints(v));
        EXPECT_NEAR(d.lo, c.domain.lo, 1e-9);
        EXPECT_NEAR(d.hi, c.domain.hi, 1e-9);
    }
    // 1D takes a positive previous close into the domain and the tint; benchmark mode takes 0 instead.
    ChartPayload day = payloadOf(closes({100, 101}));
    day.prevClose = 90;
    View v{ChartRange::d1, &day, ChartSubject{}, false};
    // The previous close of 90 lies below both bars, and the low end falls below 90 because
    // padding is added after 90 has been taken in.
    EXPECT_LT(yDomain(v, visiblePoints(v)).lo, 90);
    EXPECT_EQ(previousClose(v, visiblePoints(v)), 90.0);
    EXPECT_EQ(previousCloseRule(v), 90.0);
    // The payload still carries its previous close, but beyond 1D it is ignored: no line is drawn
    // for it, and the comparison value becomes the first visible close, 100.
    v.range = ChartRange::w1;
    EXPECT_FALSE(previousCloseRule(v).has_value());
    EXPECT_EQ(previousClose(v, visiblePoints(v)), 100.0) << "else the first visible close";

    // The own line reaches 3 and the benchmark 4, so a top above 4 shows that both lines count.
    // The previous close of 90 is a price among percentages; had it been taken in, the top would
    // be above 90.
    ChartPayload bench = payloadOf(closes({1, 3}));
    bench.normalized = true;
    bench.prevClose = 90;
    bench.benchmark = BenchmarkPayload{};
    bench.benchmark->points = closes({2, 4});
    const View b{ChartRange::d1, &bench, ChartSubject{}, true};
    const Domain bd = yDomain(b, visiblePoints(b));
    EXPECT_LT(bd.lo, 0) << "reaches below 0";
    EXPECT_GT(bd.hi, 4);
    EXPECT_LT(bd.hi, 5) << "no previous close in benchmark mode";
    EXPECT_FALSE(previousCloseRule(b).has_value());

    // With nothing to compare, the tint is the rising one; it takes a last close below the
    // reference to turn it.
    EXPECT_EQ(lineTint({}, std::nullopt), ThemeColor::up);
    EXPECT_EQ(lineTint(closes({5, 5}), 5.0), ThemeColor::up) << "equal is up";
    EXPECT_EQ(lineTint(closes({5, 4.99}), 5.0), ThemeColor::down);
}

TEST(ChartRules, AxisLabelsAndTicks)
{
    // The narrower the span, the more decimals are needed to keep neighbouring labels apart. A
    // span of zero falls back to two.
    struct Case { double span; int digits; };
    for (const Case &c : {Case{1000, 0}, Case{100, 0}, Case{50, 1}, Case{1, 2}, Case{0.05, 4}, Case{0, 2}})
        EXPECT_EQ(axisFractionDigits({10, 10 + c.span}), c.digits) << c.span;
    EXPECT_EQ(percentText(3.4), QStringLiteral("+3%"));
    EXPECT_EQ(percentText(0), QStringLiteral("+0%"));
    // Negative zero compares equal to zero, so it must not be given a minus.
    EXPECT_EQ(percentText(-0.0), QStringLiteral("+0%"));
    // The sign comes from the value before rounding: -0.4 rounds to 0 but keeps its minus.
    EXPECT_EQ(percentText(-0.4), minus + QStringLiteral("0%")); // its readout colour is the loss colour
    EXPECT_EQ(percentText(-3), minus + QStringLiteral("3%"));

    // Steps of 5 would give 90, 95, 100, 105 and 110 here. The bounds on the count leave the step
    // some freedom, but every tick must be a multiple of 5 and inside the domain.
    const QList<double> ticks = yTicks({88.8, 111.2});
    ASSERT_GE(ticks.size(), 3);
    ASSERT_LE(ticks.size(), 6);
    for (double t : ticks) {
        EXPECT_GE(t, 88.8);
        EXPECT_LE(t, 111.2);
        EXPECT_DOUBLE_EQ(std::fmod(t, 5.0), 0.0) << "round steps";
    }
    // A domain without height offers no step, so there are no ticks.
    EXPECT_TRUE(yTicks({1, 1}).isEmpty());

    // Time ticks fall on round India-time clock values, whatever this computer's zone.
    const QDateTime open(QDate(2026, 12, 14), QTime(9, 15), IndiaTime::istTimeZone());
    const double from = double(open.toSecsSinceEpoch());
    // 375 minutes from 9:15 end at 15:30. The start is itself off the half-hour grid, so ticks
    // must be aligned to the clock and not counted from the first bar.
    const QList<double> xs = xTicks(from, from + 375 * 60, true);
    ASSERT_FALSE(xs.isEmpty());
    for (double t : xs) {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(qint64(t), IndiaTime::istTimeZone());
        EXPECT_EQ(at.time().minute() % 30, 0) << at.toString().toStdString();
    }
    EXPECT_TRUE(xTickLabel(from, true, ChartRange::d1).endsWith(QStringLiteral(" IST")));
    EXPECT_TRUE(xTickLabel(from, true, ChartRange::d1).startsWith(QStringLiteral("9:15")));
}

// The price axis writes figures as every other page does (Indian grouping, a point for decimals), whatever
// locale this computer runs in: under German defaults 1,600 once read "1.600".
TEST(ChartRules, AxisPriceTextUsesIndianGroupingInAnyLocale)
{
    // The domain matters as well as the value, because its span sets the decimals: 1234.5 over a
    // span of 50 shows one, 99.95 over a span of 1 shows two. Indian grouping puts a comma after
    // the last three digits and then after every two, as in 1,23,456.
    struct Case { double value; Domain domain; const char *text; };
    const Case cases[] = {
        {1600, {0, 2000}, "1,600"},
        {123456, {100000, 200000}, "1,23,456"},
        {1000000, {0, 2000000}, "10,00,000"},
        {1234.5, {1200, 1250}, "1,234.5"},
        {99.95, {99, 100}, "99.95"},
        {0.0525, {0.05, 0.1}, "0.0525"},
        {-1600, {-2000, 0}, "-1,600"},
    };
    // The default locale is shared by the whole process, so it is remembered here and put back
    // after the loop. The checks in between are EXPECT and not ASSERT, so a failing one does not
    // skip the restoring.
    const QLocale saved;
    for (const QLocale &machine : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France),
                                   QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(machine);
        for (const Case &c : cases)
            EXPECT_EQ(axisPriceText(c.value, c.domain), QString::fromUtf8(c.text))
                << c.value << " under " << machine.name().toStdString();
    }
    QLocale::setDefault(saved);
}

TEST(ChartRules, SelectionPicksTheNearestEarlierOnATie)
{
    const QList<MarketPoint> points{pt(100, 1), pt(200, 2), pt(300, 3)};
    // 150 is 50 away from both neighbours and goes to the earlier; one second more and the later
    // one wins. A time beyond the last point selects the last.
    EXPECT_EQ(nearestIndex(points, 150), 0) << "halfway: the earlier";
    EXPECT_EQ(nearestIndex(points, 151), 1);
    EXPECT_EQ(nearestIndex(points, 1e9), 2);
    EXPECT_FALSE(nearestIndex({}, 5).has_value());

    ChartPayload payload = payloadOf({});
    payload.rawPoints = {pt(100, 50), pt(210, 60)};
    EXPECT_DOUBLE_EQ(rawClose(pt(210, 2), &payload), 60) << "exact time";
    // 150 is 50 seconds from the first raw bar and 60 from the second, so the first one's close is
    // taken.
    EXPECT_DOUBLE_EQ(rawClose(pt(150, 2), &payload), 50) << "nearest, earlier on a tie";
    // Without raw bars in the payload the point's own `rawClose` is used, and if that is unset
    // too, its plain close.
    MarketPoint withRaw = pt(5, 1);
    withRaw.rawClose = 77;
    const ChartPayload noRaw = payloadOf({});
    EXPECT_DOUBLE_EQ(rawClose(withRaw, &noRaw), 77);
    EXPECT_DOUBLE_EQ(rawClose(pt(5, 1), &noRaw), 1);

    EXPECT_EQ(accessibilitySummary({}), QStringLiteral("no data"));
    // An unchanged price is worded as "up", in line with the tint, which also treats equal as
    // rising.
    EXPECT_EQ(accessibilitySummary({pt(1, 5), pt(2, 5)}), QStringLiteral("2 points, up from 5.00 to 5.00"));
    EXPECT_EQ(priceText(1234.5, true, nullptr), QStringLiteral("1,234.50"));
}

TEST(ChartRules, HeaderAndFooterTexts)
{
    ChartSubject index;
    index.isIndex = true;
    index.venue = QStringLiteral("kite");
    index.exchange = QStringLiteral("NSE");
    index.price = 100;
    index.dayChangePct = 0;
    // Venue and exchange are shown in capitals, and the kind comes last. A subject with neither
    // still gets its kind, EQUITY unless it is an index.
    EXPECT_EQ(badges(index), QStringList({"KITE", "NSE", "INDEX"}));
    EXPECT_EQ(dayChangeText(index), QStringLiteral("+0.00 pts today"));
    ChartSubject bare;
    EXPECT_EQ(badges(bare), QStringList({"EQUITY"}));
    EXPECT_EQ(priceRowText(bare), QStringLiteral("\u2014"));
    EXPECT_EQ(liveBadgeText(bare), QStringLiteral("Live"));
    ChartSubject usd;
    usd.price = 110;
    usd.priceCurrency = QStringLiteral("USD");
    // The change in money is worked back from the percentage: 110 after a fall of 10% means 110 /
    // 0.9 = 122.22 before, so the change is -12.22.
    usd.dayChangePct = -10;
    ASSERT_TRUE(dayChangeText(usd));
    EXPECT_EQ(dayChangeText(usd), QStringLiteral("-$12.22 today")) << "the minus of every other signed amount";
    // A fall of 100% would divide by zero when working back to the earlier price, so there is no
    // text at all.
    usd.dayChangePct = -100;
    EXPECT_FALSE(dayChangeText(usd).has_value());

    struct Bars { std::optional<QString> interval; QString label; };
    // Known intervals get a friendly name and an unknown one such as "15minute" is shown as it
    // came. The row without an interval stands for no payload at all and reads as daily bars.
    for (const Bars &b : {Bars{QStringLiteral("5minute"), "5-minute bars"}, Bars{QStringLiteral("30minute"), "30-minute bars"},
                          Bars{QStringLiteral("day"), "daily bars"}, Bars{QStringLiteral("15minute"), "15minute bars"},
                          Bars{std::nullopt, "daily bars"}}) {
        std::optional<ChartPayload> p;
        if (b.interval)
            p = payloadOf({}, *b.interval);
        EXPECT_EQ(barsLabel(p ? &*p : nullptr), b.label);
    }

    // The present moment is passed in, so the ages in the texts do not depend on when the test
    // runs.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    ChartSubject holding;
    holding.symbol = QStringLiteral("INFY");
    holding.chartProvider = QStringLiteral("kite");
    // Without a payload the source and the name come from the holding, and the age is unknown.
    const View failed{ChartRange::d1, nullptr, holding, false};
    EXPECT_EQ(sourceLine(failed, holding, now),
              QStringLiteral("Source: KITE \u00B7 INFY \u00B7 daily bars \u00B7 updated unknown"));
    ChartPayload cached = payloadOf({}, QStringLiteral("day"));
    cached.cached = true;
    cached.asOf = 1'800'000'000 - 30;
    cached.ticker = QStringLiteral("NSE:INFY");
    // Once there is a payload, its own provider counts: it has none, so the line says NONE
    // although the holding names kite. The ticker replaces the holding's symbol in the same way.
    const View month{ChartRange::m1, &cached, holding, false};
    EXPECT_EQ(sourceLine(month, holding, now),
              QStringLiteral("Source: NONE \u00B7 NSE:INFY \u00B7 daily bars \u00B7 updated just now \u00B7 cached"));
    // The quote is two hours old and the payload 30 seconds, and the text says "just now": the
    // later of the two times counts, so an old quote does not age a fresh payload.
    const View liveDay{ChartRange::d1, &cached, liveAt(1, 1'800'000'000 - 7200), false};
    EXPECT_TRUE(sourceLine(liveDay, holding, now).endsWith(QStringLiteral("updated just now")))
        << "the live quote supplements a cached day";
    // The views point at `cached`, so this changes the earlier ones too; they are not read again
    // after this line.
    cached.asOf = 1'800'000'000 - 7200;
    const View stale{ChartRange::m1, &cached, holding, false};
    EXPECT_TRUE(sourceLine(stale, holding, now).contains(QStringLiteral("updated 2h ago")));

    ChartPayload quoted = payloadOf({});
    quoted.currency = QStringLiteral("inr");
    holding.priceCurrency = QStringLiteral("INR");
    // "inr" and "INR" differ in case alone and still bring up the note. Without a currency on the
    // holding there is nothing to compare, and the note is absent.
    EXPECT_TRUE(currencyNote(&quoted, holding).has_value()) << "exact comparison";
    holding.priceCurrency.reset();
    EXPECT_FALSE(currencyNote(&quoted, holding).has_value());

    BenchmarkPayload bm;
    bm.ticker = QStringLiteral("NSE:NIFTY 50");
    // The ticker stands in for a missing label. An unset provider leaves its place empty between
    // the two dots, hence the double space.
    EXPECT_EQ(benchmarkLegend(bm), QStringLiteral("Benchmark: NSE:NIFTY 50 \u00B7  \u00B7 indexed to % change"));
    bm.label = QStringLiteral("Nifty 50");
    bm.provider = QStringLiteral("kite");
    EXPECT_EQ(benchmarkLegend(bm), QStringLiteral("Benchmark: Nifty 50 \u00B7 KITE \u00B7 indexed to % change"));
    EXPECT_EQ(benchmarkLegend(BenchmarkPayload{}), QStringLiteral("Benchmark: \u2014 \u00B7  \u00B7 indexed to % change"));

    EXPECT_EQ(emptyMessage(nullptr), QStringLiteral("No chart data for this holding."));
    ChartPayload refused;
    // The payload's own error text takes the place of the general message.
    refused.error = QStringLiteral("No chart source.");
    EXPECT_EQ(emptyMessage(&refused), QStringLiteral("No chart source."));
}
