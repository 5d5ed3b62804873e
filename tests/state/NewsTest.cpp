// News operations against the fake core: one gather and its flags, market switches against the freshness
// of the cached result, the auto-refresh loop of the news page, and feed switches.

#include "StateFixture.h"
#include "support/Eventually.h"

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

const QString kNotConnected =
    QStringLiteral("Core not connected — the wire resumes automatically when the core is back.");
constexpr double kCannedAsOf = 1'765'526'400.5; // "as_of" of the canned gather reply

// Which of the two busy flags were raised at any time while it lived.
struct RaisedFlags
{
    explicit RaisedFlags(const AppState &s)
    {
        QObject::connect(&s, &AppState::changed, &guard, [this, &s](AppState::Field f) {
            busy = busy || (f == AppState::Field::newsBusy && s.news().newsBusy);
            refreshing = refreshing || (f == AppState::Field::newsRefreshing && s.news().newsRefreshing);
        });
    }
    QObject guard;
    bool busy = false;
    bool refreshing = false;
};

} // namespace

class News : public StateFixture
{
protected:
    // A gather reply for `market` with the given "as_of".
    static QJsonObject gatherReply(const QString &market, double asOf)
    {
        QJsonObject body = wireFixture(QStringLiteral("news.gather"));
        body.insert(QStringLiteral("market"), market);
        body.insert(QStringLiteral("as_of"), asOf);
        return {{"json", body}};
    }
};

TEST_F(News, WithoutACoreTheGatherSaysSoAndRaisesNoFlag)
{
    AppState &s = makeClockedState();
    RaisedFlags raised(s);
    ASSERT_TRUE(awaitTask(s.refreshNews(QStringLiteral("india"), false)));
    EXPECT_TRUE(s.news().newsRefreshFailed);
    EXPECT_EQ(s.conn().lastError, kNotConnected);
    EXPECT_FALSE(raised.busy);
    EXPECT_FALSE(raised.refreshing);
    EXPECT_TRUE(s.news().newsByMarket.isEmpty());

    EXPECT_FALSE(awaitTask(s.setNewsFeedEnabled(QStringLiteral("https://feeds.example/rss"), true)).value_or(true));
}

TEST_F(News, ForegroundAndBackgroundGathersRaiseTheirOwnFlag)
{
    AppState &s = makeClockedState();
    ASSERT_TRUE(handCoreClient());
    script({{"POST /news/gather", QJsonObject{{"delay", 0.3}}}});
    s.setLastError(QStringLiteral("an earlier failure"));

    auto foreground = s.refreshNews(QStringLiteral("india"), false);
    EXPECT_TRUE(s.news().newsBusy);
    EXPECT_FALSE(s.news().newsRefreshing);
    ASSERT_TRUE(awaitTask(std::move(foreground)));
    EXPECT_FALSE(s.news().newsBusy);
    EXPECT_FALSE(s.news().newsRefreshing);

    ASSERT_TRUE(s.newsResult(QStringLiteral("india")).has_value());
    EXPECT_EQ(s.newsResult(QStringLiteral("india"))->asOf, kCannedAsOf);
    EXPECT_FALSE(s.newsResult(QStringLiteral("macro")).has_value());
    EXPECT_EQ(s.news().newsLastRefresh, clock.now());
    EXPECT_EQ(s.news().newsNextRefreshAt, clock.now().addMSecs(timing.newsInterval.count()));
    EXPECT_FALSE(s.news().newsRefreshFailed);
    EXPECT_FALSE(s.conn().lastError.has_value()) << "a good gather clears the banner";
    EXPECT_TRUE(s.news().newsState.has_value()) << "the news state is reloaded after a gather";
    EXPECT_EQ(requestLines().filter("/news/").mid(0, 2), (QStringList{"POST /news/gather", "GET /news/state"}));
    EXPECT_EQ(lastBodyTo("POST /news/gather"),
              (QJsonObject{{"symbol", ""},
                           {"market", "india"},
                           {"lookback_hours", 24},
                           {"topics", QJsonArray()},
                           {"max_items", 25}}));

    auto background = s.refreshNews(QStringLiteral("india"), true);
    EXPECT_TRUE(s.news().newsRefreshing);
    EXPECT_FALSE(s.news().newsBusy);
    ASSERT_TRUE(awaitTask(std::move(background)));
    EXPECT_FALSE(s.news().newsRefreshing);
}

TEST_F(News, FailedGatherKeepsThePreviousResult)
{
    AppState &s = makeClockedState();
    ASSERT_TRUE(handCoreClient());
    ASSERT_TRUE(awaitTask(s.refreshNews(QStringLiteral("india"), false)));
    const QDateTime firstSuccess = clock.now();

    clock.advance(std::chrono::minutes(1));
    script({{"POST /news/gather", fault(502, "providers down")}});
    ASSERT_TRUE(awaitTask(s.refreshNews(QStringLiteral("india"), true)));
    EXPECT_TRUE(s.news().newsRefreshFailed);
    EXPECT_EQ(s.conn().lastError, "control API returned HTTP 502: providers down");
    EXPECT_TRUE(s.newsResult(QStringLiteral("india")).has_value());
    EXPECT_EQ(s.news().newsLastRefresh, firstSuccess);
    EXPECT_EQ(s.news().newsNextRefreshAt, firstSuccess.addMSecs(timing.newsInterval.count()));
    EXPECT_FALSE(s.news().newsBusy);
    EXPECT_FALSE(s.news().newsRefreshing);
}

TEST_F(News, SwitchingMarketGathersUnlessTheCachedResultIsFresh)
{
    const struct
    {
        const char *name;
        std::optional<double> cachedAsOf; // none: no cached result
        std::optional<double> ageSeconds; // age of the cached result when switching; none: the clock as it is
        int gathers;
        bool background;
    } rows[] = {
        {"no cached result: foreground", std::nullopt, std::nullopt, 1, false},
        {"89 s old: fresh", kCannedAsOf, 89, 0, false},
        {"90 s old: background", kCannedAsOf, 90, 1, true},
        {"as_of 0 is never fresh", 0.0, std::nullopt, 1, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        AppState &s = makeClockedState();
        ASSERT_TRUE(handCoreClient());
        if (row.cachedAsOf) {
            script({{"POST /news/gather", gatherReply(QStringLiteral("macro"), *row.cachedAsOf)}});
            ASSERT_TRUE(awaitTask(s.refreshNews(QStringLiteral("macro"), false)));
            if (row.ageSeconds)
                clock.setNow(QDateTime::fromMSecsSinceEpoch(qint64((*row.cachedAsOf + *row.ageSeconds) * 1000)));
        }
        const int before = countOf("POST /news/gather");
        RaisedFlags raised(s);
        ASSERT_TRUE(awaitTask(s.selectNewsMarket(QStringLiteral("macro"))));
        EXPECT_EQ(s.news().activeNewsMarket, "macro");
        EXPECT_EQ(countOf("POST /news/gather") - before, row.gathers);
        if (row.gathers) {
            EXPECT_EQ(raised.refreshing, row.background);
            EXPECT_EQ(raised.busy, !row.background);
            EXPECT_EQ(lastBodyTo("POST /news/gather").value("market").toString(), "macro");
        }
        state.reset();
    }
}

TEST_F(News, AutoRefreshRunsWithThePageAndStopsWithIt)
{
    timing.newsInterval = 100ms;
    AppState &s = makeClockedState();
    ASSERT_TRUE(handCoreClient());
    s.setLastError(QStringLiteral("an earlier failure"));
    ASSERT_TRUE(awaitTask(s.selectNewsMarket(QStringLiteral("risk"))));

    s.startNewsAutoRefresh();
    ASSERT_TRUE(s.conn().newsAutoTask.has_value());
    ASSERT_TRUE(waitForRequests("POST /news/gather", 4)) << "it gathers again every period";
    EXPECT_EQ(lastBodyTo("POST /news/gather").value("market").toString(), "risk")
        << "it gathers the active market";
    EXPECT_TRUE(s.newsResult(QStringLiteral("risk")).has_value());

    s.stopNewsAutoRefresh();
    EXPECT_FALSE(s.conn().newsAutoTask.has_value());
    // A request already on its way is still logged.
    ASSERT_TRUE(controlCalls.awaitIdle(QStringLiteral("/news/gather"))) << "the gather in flight never finished";
    const int stoppedAt = countOf("POST /news/gather");
    QTest::qWait(500); // five periods in which nothing may happen: no gather is sent
    EXPECT_EQ(countOf("POST /news/gather"), stoppedAt) << "no gather after the page left";
    EXPECT_FALSE(s.news().newsBusy);
    EXPECT_FALSE(s.news().newsRefreshing);
}

TEST_F(News, StartingTheLoopAgainReplacesIt)
{
    timing.newsInterval = 100ms;
    AppState &s = makeClockedState();
    ASSERT_TRUE(handCoreClient());
    s.startNewsAutoRefresh();
    const AppState::TaskHandle first = *s.conn().newsAutoTask;
    s.startNewsAutoRefresh();
    ASSERT_TRUE(s.conn().newsAutoTask.has_value());
    EXPECT_NE(s.conn().newsAutoTask->id, first.id);
    EXPECT_TRUE(first.cancel.isCancelled());

    ASSERT_TRUE(waitForRequests("POST /news/gather", 4));
    s.stopNewsAutoRefresh();
    // A request already on its way is still logged.
    ASSERT_TRUE(controlCalls.awaitIdle(QStringLiteral("/news/gather"))) << "the gather in flight never finished";
    const int stoppedAt = countOf("POST /news/gather");
    QTest::qWait(500); // five periods in which nothing may happen: no gather is sent
    EXPECT_EQ(countOf("POST /news/gather"), stoppedAt) << "the first loop ended when the second started";
}

TEST_F(News, LeavingThePageLetsTheGatherInFlightFinishAndStartsNoOther)
{
    timing.newsInterval = 100ms;
    AppState &s = makeClockedState();
    ASSERT_TRUE(handCoreClient());
    script({{"POST /news/gather", QJsonObject{{"delay", 0.6}}}});
    s.setLastError(QStringLiteral("an earlier failure"));
    s.startNewsAutoRefresh();
    ASSERT_TRUE(waitForRequests("POST /news/gather", 1));
    EXPECT_TRUE(s.news().newsBusy) << "the first gather of a market without a result is a foreground one";

    // A short visit: the page leaves while the first gather runs. The gather still lands, so the next visit
    // has a result to show; the loop that started it is gone, so no countdown and no further gather.
    s.stopNewsAutoRefresh();
    ASSERT_TRUE(test::eventually([&] { return !s.news().newsBusy; }));
    EXPECT_TRUE(s.newsResult(QStringLiteral("india")).has_value());
    EXPECT_EQ(s.conn().lastError, std::nullopt);
    EXPECT_FALSE(s.news().newsRefreshFailed);
    EXPECT_FALSE(s.news().newsNextRefreshAt.has_value());
    QTest::qWait(400); // four periods in which nothing may happen: no further gather is sent
    EXPECT_EQ(countOf("POST /news/gather"), 1);
}

// The news page opened while the core starts: its loop reports no failure (the page shows the core's state) and
// gathers as soon as the core runs, not a period later; the same when the core comes back after a restart.
TEST_F(News, AutoRefreshWithoutACoreGathersAsSoonAsOneRuns)
{
    timing.newsInterval = 600s; // far longer than any wait below
    AppState &s = makeClockedState();
    RaisedFlags raised(s);
    s.startNewsAutoRefresh();
    EXPECT_FALSE(s.news().newsRefreshFailed);
    EXPECT_EQ(s.conn().lastError, std::nullopt);
    EXPECT_FALSE(raised.busy) << "nothing was gathered";

    ASSERT_TRUE(handCoreClient());
    ASSERT_TRUE(test::eventually([&] { return s.newsResult(QStringLiteral("india")).has_value(); }))
        << "the gather waited for the next period";
    EXPECT_EQ(countOf("POST /news/gather"), 1);
    EXPECT_TRUE(raised.busy) << "the first gather of a market without a result is a foreground one";
    EXPECT_FALSE(s.news().newsRefreshFailed);
    EXPECT_TRUE(test::eventually([&] { return s.news().newsState.has_value(); })) << "read after the gather";

    // The core restarts: the wire gathers again as soon as it is back.
    s.setClientForTesting(std::nullopt);
    ASSERT_TRUE(handCoreClient());
    ASSERT_TRUE(waitForRequests("POST /news/gather", 2));
    ASSERT_TRUE(controlCalls.awaitIdle(QStringLiteral("/news/gather")));
    s.stopNewsAutoRefresh();
    EXPECT_FALSE(s.news().newsRefreshFailed);
}

TEST_F(News, FeedSwitchReloadsTheNewsStateOnlyWhenTheCoreAgrees)
{
    const QString url = QStringLiteral("https://www.livemint.com/rss/markets");
    const struct
    {
        const char *name;
        std::optional<QJsonObject> script; // none: the canned acknowledgement
        bool result;
        int stateLoads;
        std::optional<QString> lastError;
    } rows[] = {
        {"switched", std::nullopt, true, 1, std::nullopt},
        {"refused", refusal(QStringLiteral("unknown feed")), false, 0, std::nullopt},
        {"failed", fault(500, "feeds locked"), false, 0, QStringLiteral("control API returned HTTP 500: feeds locked")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        AppState &s = makeClockedState();
        ASSERT_TRUE(handCoreClient());
        if (row.script)
            script({{"POST /news/feed", *row.script}});
        const int loadsBefore = countOf("GET /news/state");
        EXPECT_EQ(awaitTask(s.setNewsFeedEnabled(url, false)), row.result);
        EXPECT_EQ(lastBodyTo("POST /news/feed"), (QJsonObject{{"url", url}, {"enabled", false}}));
        EXPECT_EQ(countOf("GET /news/state") - loadsBefore, row.stateLoads);
        EXPECT_EQ(s.news().newsState.has_value(), row.stateLoads > 0);
        EXPECT_EQ(s.conn().lastError, row.lastError);
        state.reset();
    }
}
