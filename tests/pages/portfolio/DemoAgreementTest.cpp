// The demo core's pages against one another, as a new user meets them under scripts/run: the book's venue, its
// price feed and its trades against the broker key the core holds (what Settings › Keys shows), the holdings the
// Connections pane counts against the portfolio's manual ones, the live-price status line against the index tape
// at every hour of the week, the Sensex and the Nifty ETF against the Nifty, and the uptime against the core's
// own start.

#include "state/StateFixture.h"
#include "support/Eventually.h"

#include <accounts/Venue.h>
#include <app/kit/Money.h>
#include <pages/portfolio/ChartRules.h>
#include <pages/portfolio/PortfolioRules.h>
#include <pages/portfolio/PriceChartSheet.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QTimeZone>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quorvanta::test {

namespace {

const QString kManual = u"manual"_s;
const QString kKite = u"kite"_s;

// Seconds since 1970 of a moment in India time on a Tuesday (15 December 2026) or on the following Saturday.
double inIndia(int day, QTime time)
{
    return double(QDateTime(QDate(2026, 12, day), time, QTimeZone(5 * 3600 + 30 * 60)).toSecsSinceEpoch());
}

// What the Connections pane counts as manual holdings, of the portfolio state's holdings or the overview's.
template<typename Holding>
qsizetype manualCount(const QList<Holding> &holdings)
{
    return std::count_if(holdings.cbegin(), holdings.cend(),
                         [](const Holding &h) { return h.venue == kManual || h.source == kManual; });
}

} // namespace

class DemoAgreement : public StateFixture
{
protected:
    // The demo with its clock started at `clock` (the real time when none), and Zerodha Kite's keys in the keyring
    // and handed to the core, as the application does on start, when `broker`.
    void startDemo(std::optional<double> clock = std::nullopt, bool broker = false)
    {
        makeState();
        if (broker) {
            storeSecret(KeychainVault::kiteAccount(u"api_key"_s), u"demo-kite-key"_s);
            storeSecret(KeychainVault::kiteAccount(u"api_secret"_s), u"demo-kite-secret"_s);
            storeSecret(KeychainVault::kiteAccount(u"access_token"_s), u"demo-kite-token"_s);
        }
        QJsonObject scenario;
        if (clock)
            scenario.insert(u"clock"_s, *clock);
        started.start();
        ASSERT_TRUE(handDemoCoreClient(scenario));
        if (broker) {
            ASSERT_EQ(awaitTask(state->pushKeysToCore()), std::optional<bool>(true));
        }
    }

    PortfolioOverview overview()
    {
        EXPECT_TRUE(awaitTask(state->loadPortfolioOverview(false)));
        const auto &loaded = state->portfolio().portfolioOverview;
        return loaded.value_or(PortfolioOverview{});
    }

    // The demo's clock now, as the application's own clock would read it beside the core.
    QDateTime demoNow(double clock) const
    {
        return QDateTime::fromMSecsSinceEpoch(qint64(clock * 1000) + started.elapsed());
    }

    QElapsedTimer started;
};

// The core holds Kite's token only once the keyring had it (Settings › Keys shows it stored): only then are the
// holdings, their charts and the trades the broker's. Without it the book is the CSV one, counted in Connections.
TEST_F(DemoAgreement, TheBookIsTheBrokersOnlyWhileTheCoreHoldsItsKey)
{
    for (const bool broker : {false, true}) {
        SCOPED_TRACE(broker ? "Kite's keys in the keyring" : "no broker keys");
        if (state) {
            awaitTask(state->shutdown(), 30s);
            state.reset();
        }
        startDemo(std::nullopt, broker);

        ASSERT_TRUE(awaitTask(state->loadCapability(true)));
        const auto &report = state->providers().capability;
        ASSERT_TRUE(report.has_value());
        const auto kite = std::find_if(report->providers.cbegin(), report->providers.cend(),
                                       [](const ProviderCapabilityRow &row) { return row.provider == kKite; });
        ASSERT_NE(kite, report->providers.cend());
        EXPECT_EQ(kite->connected, broker);

        const PortfolioOverview book = overview();
        ASSERT_FALSE(book.holdings.isEmpty());
        QStringList unknownVenue, claimingKite;
        for (const EnrichedHolding &h : book.holdings) {
            if (h.venue != kManual && h.venue != kKite)
                unknownVenue << h.symbol;
            if (h.venue == kKite || h.source == kKite || h.chartProvider == kKite)
                claimingKite << h.symbol;
        }
        EXPECT_EQ(unknownVenue, QStringList());
        if (!broker) {
            EXPECT_EQ(claimingKite, QStringList()) << "tagged or priced by Kite while the core holds no Kite token";
        }
        const auto equities = book.equityHoldings();
        ASSERT_FALSE(equities.isEmpty());
        if (broker) {
            EXPECT_TRUE(std::all_of(equities.cbegin(), equities.cend(),
                                    [](const EnrichedHolding &h) { return h.venue == kKite; }));
        }

        const auto chart = awaitTask(state->client()->marketChart(ChartSubject::fromHolding(equities.first()), 1));
        ASSERT_TRUE(chart && chart->has_value());
        EXPECT_EQ((*chart)->provider == kKite, broker) << (*chart)->provider.toStdString();

        const auto activity = awaitTask(state->loadActivityPage(100, 0));
        ASSERT_TRUE(activity && activity->has_value());
        EXPECT_EQ(!(*activity)->transactions.isEmpty(), broker);
        for (const ActivityTransaction &t : (*activity)->transactions)
            EXPECT_EQ(t.venue, kKite);

        // Connections counts the manual holdings of the same book.
        ASSERT_TRUE(awaitTask(state->loadPortfolioState()));
        const auto &snapshot = state->portfolio().portfolioSnapshot;
        ASSERT_TRUE(snapshot && snapshot->holdings);
        EXPECT_EQ(manualCount(*snapshot->holdings), manualCount(book.holdings));
        EXPECT_GT(manualCount(*snapshot->holdings), 0);
    }
}

// The status line above the holdings and the tape below them say the same of the market, at the same time, by the
// application's own rules and the demo's clock: during a session, in its last minute, after it, before it, on a
// Saturday.
struct MarketCase
{
    const char *name;
    double clock;
};

void PrintTo(const MarketCase &c, std::ostream *os)
{
    *os << c.name;
}

class DemoMarket : public DemoAgreement, public ::testing::WithParamInterface<MarketCase>
{
};

TEST_P(DemoMarket, TheStatusLineAndTheTapeAgreeOnWhetherTheMarketIsOpen)
{
    const MarketCase &c = GetParam();
    startDemo(c.clock);
    const PortfolioOverview book = overview();
    const QDateTime now = demoNow(c.clock);
    const bool open = isIndianMarketOpen(now);

    const auto status = PortfolioRules::liveStatus(std::optional<PortfolioOverview>(book), now);
    ASSERT_TRUE(status.has_value());
    const QString time = PortfolioRules::tapeTime(book.indices);
    const QString tape = PortfolioRules::tapeStatusText(open, time);
    SCOPED_TRACE((status->text + u" | "_s + tape).toStdString());
    EXPECT_EQ(status->anyLive, open);
    EXPECT_EQ(status->text.startsWith(u"Live"_s), tape.startsWith(u"Live"_s));
    EXPECT_TRUE(status->text.endsWith(time));
}

INSTANTIATE_TEST_SUITE_P(
    WeekHours, DemoMarket,
    ::testing::Values(MarketCase{"mid-session", inIndia(15, QTime(11, 0))},
                      MarketCase{"the session's last minute", inIndia(15, QTime(15, 30))},
                      MarketCase{"just after the close", inIndia(15, QTime(15, 31, 30))},
                      MarketCase{"the evening", inIndia(15, QTime(20, 0))},
                      MarketCase{"before the open", inIndia(15, QTime(9, 13))},
                      MarketCase{"a Saturday", inIndia(19, QTime(11, 0))}),
    [](const auto &info) {
        std::string name = info.param.name;
        std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return name;
    });

// The Sensex and the Nifty ETF move with the Nifty through a session: the same sign, within a tenth of a point.
TEST_F(DemoAgreement, TheSensexAndTheNiftyETFMoveWithTheNifty)
{
    startDemo(inIndia(15, QTime(11, 0)));
    double lastTrade = 0;
    for (int poll = 0; poll < 3; ++poll) {
        SCOPED_TRACE(poll);
        PortfolioOverview book;
        // Each poll after the first waits for the market's next trade.
        ASSERT_TRUE(test::eventually([&] {
            book = overview();
            return !book.indices.isEmpty() && book.indices.first().asOf > lastTrade;
        }));
        lastTrade = book.indices.first().asOf;
        std::optional<double> nifty, sensex, etf;
        for (const MarketIndex &index : book.indices) {
            if (index.label == u"Nifty 50"_s)
                nifty = index.dayChangePct;
            else if (index.label == u"Sensex"_s)
                sensex = index.dayChangePct;
        }
        for (const EnrichedHolding &h : book.holdings) {
            if (h.symbol == u"NIFTYBEES"_s)
                etf = h.dayChangePct;
        }
        ASSERT_TRUE(nifty && sensex && etf);
        for (const double follower : {*sensex, *etf}) {
            EXPECT_EQ(std::signbit(follower), std::signbit(*nifty)) << follower << " beside the Nifty's " << *nifty;
            EXPECT_NEAR(follower, *nifty, 0.1);
        }
    }
}

// The Nifty 50's chart sheet and its tape tile show one move: the sheet's "pts today" is the tile's points, which are
// the index's value less the previous close the sheet's own 1D reply carries, and that reply ends at the tile's
// value. The sheet's source row names the feed that drew the chart, Kite's only with the broker's key; its tags are
// the index's own (KITE, NSE, INDEX) in either state, and with the key its live badge shows the tape's time.
TEST_F(DemoAgreement, TheNiftysChartSheetAndItsTileShowOneMove)
{
    for (const bool broker : {false, true}) {
        SCOPED_TRACE(broker ? "Kite's keys in the keyring" : "no broker keys");
        if (state) {
            awaitTask(state->shutdown(), 30s);
            state.reset();
        }
        startDemo(inIndia(15, QTime(11, 0)), broker);
        for (int poll = 0; poll < 3; ++poll) {
            SCOPED_TRACE(poll);
            const PortfolioOverview book = overview();
            const auto nifty = std::find_if(book.indices.cbegin(), book.indices.cend(),
                                            [](const MarketIndex &i) { return i.label == u"Nifty 50"_s; });
            ASSERT_NE(nifty, book.indices.cend());
            const auto points = PortfolioRules::indexPoints(*nifty);
            ASSERT_TRUE(points.has_value());
            const QString tile = PortfolioRules::indexPointsText(*points);

            PriceChartSheet sheet(*state, ChartSubject::fromIndex(*nifty), {});
            ASSERT_TRUE(test::eventually([&] { return sheet.payload().has_value(); }));
            const ChartPayload &reply = *sheet.payload();
            ASSERT_TRUE(reply.ok);
            ASSERT_TRUE(reply.prevClose.has_value());
            EXPECT_EQ(Money::plain(*reply.prevClose), Money::plain(*nifty->prevClose)) << "the sheet's previous close";
            ASSERT_FALSE(reply.rawPoints.isEmpty());
            EXPECT_EQ(Money::plain(reply.rawPoints.last().close), Money::plain(*nifty->price)) << "the reply's last bar";
            EXPECT_EQ(PortfolioRules::indexPointsText(*nifty->price - *reply.prevClose), tile);

            const auto *dayChange = sheet.findChild<QLabel *>(u"chart.dayChange"_s);
            ASSERT_TRUE(dayChange);
            EXPECT_EQ(dayChange->text(), tile + u" pts today"_s);
            EXPECT_EQ(sheet.priceLabel()->text(), Money::plain(*nifty->price));

            EXPECT_EQ(sheet.badgeTexts(), (QStringList{u"KITE"_s, u"NSE"_s, u"INDEX"_s}));
            EXPECT_EQ(reply.provider == kKite, broker) << reply.provider.toStdString();
            EXPECT_TRUE(sheet.sourceLabel()->text().startsWith(u"Source: "_s + reply.provider.toUpper() + u" \u00B7 "_s))
                << sheet.sourceLabel()->text().toStdString();
            if (broker) {
                const auto *live = sheet.findChild<QLabel *>(u"chart.live"_s);
                ASSERT_TRUE(live);
                EXPECT_EQ(live->text(), ChartRules::liveBadgeText(sheet.liveSubject()));
                EXPECT_EQ(live->text(), PortfolioRules::tapeTime(book.indices));
            }
        }
    }
}

// Support's "uptime" is the time since this core started, not a canned hour.
TEST_F(DemoAgreement, TheUptimeIsTheCoresOwn)
{
    startDemo();
    ASSERT_TRUE(awaitTask(state->refresh()));
    const auto &reported = state->conn().state;
    ASSERT_TRUE(reported.has_value());
    EXPECT_GE(reported->uptime_s, 0);
    EXPECT_LE(reported->uptime_s, started.elapsed() / 1000.0 + 1);
}

} // namespace quorvanta::test
