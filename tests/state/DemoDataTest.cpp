// The demo core as scripts/run starts it (its flag in the runtime root, so it lives on today's date): its prices
// carry the time of their last trade, its 52-week levels surround each price, and its IPO calendar agrees with
// today's date.
#include "StateFixture.h"

#include <QFile>
#include <QTimeZone>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

QDateTime inIndia(double epochSeconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(epochSeconds * 1000), QTimeZone(5 * 3600 + 30 * 60));
}

// True when the moment falls inside a weekday session of the Indian exchanges, its ends included.
bool inSession(double epochSeconds)
{
    const QDateTime at = inIndia(epochSeconds);
    const QTime t = at.time();
    return at.date().dayOfWeek() <= 5 && t >= QTime(9, 15) && t <= QTime(15, 30);
}

} // namespace

class DemoData : public StateFixture
{
protected:
    bool startDemo()
    {
        makeState();
        QFile flag(core.runtimeRoot() + QStringLiteral("/demo-core.flag"));
        if (!flag.open(QIODevice::WriteOnly))
            return false;
        flag.close();
        return handCoreClient();
    }

    QList<EnrichedHolding> equities()
    {
        EXPECT_TRUE(awaitTask(state->loadPortfolioOverview(false)));
        const auto &overview = state->portfolio().portfolioOverview;
        return overview ? overview->equityHoldings() : QList<EnrichedHolding>{};
    }
};

TEST_F(DemoData, LivePricesCarryTheTimeOfTheLastTradeAndTheDayChartEndsThere)
{
    ASSERT_TRUE(startDemo());
    const QList<EnrichedHolding> held = equities();
    // Read after the reply: while a session is open the last trade is the moment the core answered.
    const double now = QDateTime::currentSecsSinceEpoch() + 1;
    ASSERT_FALSE(held.isEmpty());
    for (const EnrichedHolding &h : held) {
        SCOPED_TRACE(h.symbol.toStdString());
        ASSERT_TRUE(h.priceAsOf.has_value());
        EXPECT_LE(*h.priceAsOf, now);
        EXPECT_TRUE(inSession(*h.priceAsOf)) << inIndia(*h.priceAsOf).toString(Qt::ISODate).toStdString();
    }
    for (const MarketIndex &index : state->portfolio().portfolioOverview->indices)
        EXPECT_TRUE(inSession(index.asOf)) << index.spec.toStdString();

    // The day chart of a holding: one session, whose last bar is the last trade (closed market) or at most one
    // bar before it (open market), so the live price adds no empty stretch after it.
    const EnrichedHolding &first = held.first();
    const auto chart = awaitTask(state->client()->marketChart(ChartSubject::fromHolding(first), 1));
    ASSERT_TRUE(chart && chart->has_value());
    const QList<MarketPoint> &points = (*chart)->rawPoints;
    ASSERT_FALSE(points.isEmpty());
    EXPECT_EQ(inIndia(points.first().ts).date(), inIndia(points.last().ts).date());
    EXPECT_LE(points.last().ts, *first.priceAsOf);
    EXPECT_GT(points.last().ts, *first.priceAsOf - 300);
}

TEST_F(DemoData, FiftyTwoWeekLevelsSurroundEachPrice)
{
    ASSERT_TRUE(startDemo());
    const QList<EnrichedHolding> held = equities();
    ASSERT_FALSE(held.isEmpty());
    for (const EnrichedHolding &h : held) {
        SCOPED_TRACE(h.symbol.toStdString());
        const auto levels = awaitTask(state->loadPriceLevels(h, 30));
        ASSERT_TRUE(levels && levels->has_value());
        const PriceLevels &l = **levels;
        ASSERT_TRUE(h.price && l.high52w && l.low52w && l.lastClose);
        EXPECT_LE(*l.low52w, *h.price);
        EXPECT_GE(*l.high52w, *h.price);
        EXPECT_LE(*l.low52w, *l.lastClose);
        EXPECT_GE(*l.high52w, *l.lastClose);
    }
}

TEST_F(DemoData, IPOStatusesAgreeWithTodaysDate)
{
    ASSERT_TRUE(startDemo());
    ASSERT_TRUE(awaitTask(state->loadIPOList()));
    ASSERT_TRUE(state->ipo().ipoList.has_value());
    const QString today = inIndia(QDateTime::currentSecsSinceEpoch()).date().toString(Qt::ISODate);
    int dated = 0;
    for (const IPOOffering &o : state->ipo().ipoList->offerings) {
        SCOPED_TRACE(o.name.toStdString());
        const QString status = o.status.value_or(QString());
        if (status == QStringLiteral("open")) {
            ASSERT_TRUE(o.openDate && o.closeDate);
            EXPECT_LE(*o.openDate, today);
            EXPECT_GE(*o.closeDate, today);
            ++dated;
        } else if (status == QStringLiteral("upcoming")) {
            ASSERT_TRUE(o.openDate);
            EXPECT_GT(*o.openDate, today);
            ++dated;
        } else if (status == QStringLiteral("listed")) {
            ASSERT_TRUE(o.listingDate);
            EXPECT_LE(*o.listingDate, today);
            ++dated;
        }
    }
    EXPECT_GE(dated, 3);
}

// The demo core starts, as the core does, from the .env the application wrote at setup: the provider and model
// chosen there are the ones its state reports after a restart, not the canned ones. Without a key in the file the
// state says so; without a file it keeps its own.
struct EnvCase
{
    const char *env;
    const char *provider;
    const char *model;
    bool keySet;
};

void PrintTo(const EnvCase &c, std::ostream *os)
{
    *os << (c.env ? "a .env choosing " : "no .env, so ") << c.model;
}

class DemoEnv : public DemoData, public ::testing::WithParamInterface<EnvCase>
{
};

TEST_P(DemoEnv, TheModelChosenAtSetupIsTheOneTheCoreReportsAfterARestart)
{
    const EnvCase &c = GetParam();
    if (c.env) {
        QFile env(core.dataDir() + QStringLiteral("/.env"));
        ASSERT_TRUE(env.open(QIODevice::WriteOnly));
        env.write(c.env);
        env.close();
    }
    ASSERT_TRUE(startDemo());
    ASSERT_TRUE(awaitTask(state->refresh()));
    EXPECT_EQ(state->connections().llm(), (LLMConnection{QLatin1String(c.provider), QLatin1String(c.model), c.keySet}));
}

INSTANTIATE_TEST_SUITE_P(
    Setups, DemoEnv,
    ::testing::Values(EnvCase{"LLM_API_KEY=sk-demo\nLLM_BASE_URL=\"https://api.openai.com/v1\"\nLLM_MODEL=\"gpt-5.6-luna\"\n"
                              "LLM_PROVIDER=\"openai\"\n",
                              "openai", "gpt-5.6-luna", true},
                      EnvCase{"LLM_API_KEY=\nLLM_MODEL='gemini-3-flash'\nLLM_PROVIDER=google\n", "google", "gemini-3-flash",
                              false},
                      EnvCase{nullptr, "anthropic", "claude-sonnet-4-5", true}));

// Run as the demo, the core's request log lies in the user's own data folder: the keys the application hands over
// from the keyring are recorded as sent, never as they are.
TEST_F(DemoData, TheDemoCoresRequestLogKeepsNoKey)
{
    AppState &s = makeState();
    storeSecret(KeychainVault::kiteAccount(QStringLiteral("api_key")), QStringLiteral("kite-key-demo-1"));
    storeSecret(KeychainVault::kiteAccount(QStringLiteral("api_secret")), QStringLiteral("kite-secret-demo-1"));
    storeSecret(KeychainVault::kiteAccount(QStringLiteral("access_token")), QStringLiteral("kite-token-demo-1"));
    storeSecret(KeychainVault::providerAccount(KeychainVault::DataProvider::genka), QStringLiteral("genka-demo-1"));
    QFile flag(core.runtimeRoot() + QStringLiteral("/demo-core.flag"));
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.close();
    ASSERT_TRUE(handCoreClient());
    awaitTask(s.pushKeysToCore());

    const QList<QJsonObject> bodies = bodiesTo(QStringLiteral("/portfolio/credentials"));
    ASSERT_EQ(bodies.size(), 2);
    for (const QString &name : {QStringLiteral("PORTFOLIO_KITE_API_KEY"), QStringLiteral("PORTFOLIO_KITE_ACCESS_TOKEN")})
        EXPECT_EQ(bodies[0][QStringLiteral("credentials")][name].toString(), QStringLiteral("<redacted>")) << name.toStdString();
    EXPECT_EQ(bodies[1][QStringLiteral("credentials")][QStringLiteral("FUNDAMENTALS_GENKA_API_KEY")].toString(),
              QStringLiteral("<redacted>"));
    const QString log = core.requestLines().join(u'\n');
    for (const char *secret : {"kite-key-demo-1", "kite-secret-demo-1", "kite-token-demo-1", "genka-demo-1"})
        EXPECT_FALSE(log.contains(QLatin1String(secret))) << secret;
}
