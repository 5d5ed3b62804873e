// Portfolio and market operations against the fake core: the overview load and its in-flight guard, charts
// and price levels, activity, the activity sync per venue, the CSV import and dropping runtime keys.

#include "StateFixture.h"

#include "control/ReplyDecoder.h"
#include "support/PoolGate.h"

#include <QJsonArray>
#include <QThread>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

// Every change notification of one field, in order, with the value it left.
struct FlagRecorder
{
    // Values are read while the notification is being handled, so a flag that rises and falls
    // within one load leaves both entries; reading it after the load would show only false.
    QList<bool> values;
};

} // namespace

// Each test makes its own state with makeState() and, where a core is needed, connects it with a
// hand...CoreClient() call before the first operation. script() sets the replies by path, and
// script({}) drops the earlier script so that canned replies are served again.
class PortfolioOps : public StateFixture
{
};

TEST_F(PortfolioOps, WithoutACoreNothingIsAskedAndNothingChanges)
{
    // No client is handed over in this test, so each operation has to end by itself with nobody to
    // ask.
    AppState &s = makeState();
    awaitTask(s.loadPortfolioOverview(false));
    awaitTask(s.importHoldingsCSV(QStringLiteral("symbol\n"), QStringLiteral("manual")));
    awaitTask(s.syncActivity());
    // Two optionals are stacked: the outer one comes from awaitTask and is filled when the task
    // ended, the inner one is what the load returned. No chart therefore means a filled outer and
    // an empty inner one.
    EXPECT_FALSE(awaitTask(s.loadMarketChart(ChartSubject{}, 30))->has_value());
    EXPECT_FALSE(awaitTask(s.loadActivityPage(100, 0))->has_value());
    // Unlike the loads above, this reports success without a client: the caller wants the keys
    // gone, and there is no running core that has them.
    EXPECT_EQ(awaitTask(s.dropRuntimeKeys({QStringLiteral("PORTFOLIO_KITE_ACCESS_TOKEN")})), true)
        << "no core holds the keys";
    // An early return must not leave a flag raised. A stale overviewInFlight would be the worst of
    // the three, since a load that finds it set is dropped.
    EXPECT_FALSE(s.portfolio().overviewBusy || s.portfolio().portfolioBusy || s.portfolio().overviewInFlight);
    EXPECT_FALSE(s.conn().lastError.has_value());
    EXPECT_TRUE(core.requests().isEmpty());
}

TEST_F(PortfolioOps, OverviewLoadsInTheForegroundAndBackground)
{
    // The loads below build on one another: foreground success, quiet failure, foreground failure,
    // quiet failure, quiet success. The argument is the quiet mode, so false is the foreground.
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient());
    FlagRecorder busy;
    QObject watcher; // ends the connection with the locals it captures
    QObject::connect(&s, &AppState::changed, &watcher, [&](AppState::Field f) {
        if (f == AppState::Field::overviewBusy)
            busy.values << s.portfolio().overviewBusy;
    });

    awaitTask(s.loadPortfolioOverview(false));
    ASSERT_TRUE(s.portfolio().portfolioOverview.has_value());
    EXPECT_FALSE(s.portfolio().portfolioOverview->holdings.isEmpty());
    // Comparing the whole list also catches a repeated notification: true, true, false would fail
    // although the flag ends up right.
    EXPECT_EQ(busy.values, (QList<bool>{true, false}));

    // A failed quiet reload shows nothing and keeps what was there.
    script({{"/portfolio/overview", cannedWithStatus(500)}});
    // A copy taken before the failing reload; comparing the state with itself afterwards would
    // prove nothing.
    const auto shown = s.portfolio().portfolioOverview;
    awaitTask(s.loadPortfolioOverview(true));
    EXPECT_FALSE(s.portfolio().overviewError.has_value());
    EXPECT_EQ(s.portfolio().portfolioOverview, shown);
    // The two entries are those of the first load. A quiet load that raised and lowered the flag
    // would make it four.
    EXPECT_EQ(busy.values.size(), 2) << "the background never shows busy";

    // In the foreground the failure is shown; a later quiet success clears it.
    awaitTask(s.loadPortfolioOverview(false));
    EXPECT_EQ(s.portfolio().overviewError, QStringLiteral("control API returned HTTP 500"));
    // The 500 is still scripted, so this quiet load fails as well. It neither clears nor replaces
    // the message, because no good data has arrived since the user saw it.
    awaitTask(s.loadPortfolioOverview(true));
    EXPECT_EQ(s.portfolio().overviewError, QStringLiteral("control API returned HTTP 500"))
        << "a failed background load leaves a shown error";
    // Takes the 500 away, so the next quiet load succeeds and may clear the error.
    script({});
    awaitTask(s.loadPortfolioOverview(true));
    EXPECT_FALSE(s.portfolio().overviewError.has_value());
    EXPECT_FALSE(s.portfolio().overviewInFlight);
}

TEST_F(PortfolioOps, ASecondOverviewLoadWhileOneIsInFlightIsDropped)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient());
    // The reply is held back for half a second, which is the window in which the second load has
    // to be turned away.
    script({{"/portfolio/overview", QJsonObject{{"delay", 0.5}}}});

    auto first = s.loadPortfolioOverview(true); // runs up to its request
    // No events have been processed since the call, so the flag must be set before the load first
    // suspends. Set any later, two calls in a row would both get through.
    ASSERT_TRUE(s.portfolio().overviewInFlight);
    // The 100 ms limit is well below the 500 ms delay: a second call that waited for the first
    // one's reply, or sent its own request, would run out of time here.
    EXPECT_TRUE(awaitTask(s.loadPortfolioOverview(false), 100ms)) << "the second call returns at once";
    // The guard has to come before the busy flag is raised. This check is made while the first
    // load, a quiet one, is still out, so a raised flag could only come from the dropped call.
    EXPECT_FALSE(s.portfolio().overviewBusy) << "a dropped foreground load shows no busy flag";

    EXPECT_TRUE(awaitTask(std::move(first)));
    EXPECT_FALSE(s.portfolio().overviewInFlight);
    // One request in all: the second load is dropped, not queued to run after the first.
    EXPECT_EQ(requestsTo(QStringLiteral("/portfolio/overview")).size(), 1);
}

TEST_F(PortfolioOps, AStateGoneWhileItsOverviewIsOnTheNetworkThreadTakesNothing)
{
    // The reply is received and decoded on the network thread; the load that asked for it resumes after its
    // state is gone and must touch nothing of it.
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient());
    // The delay keeps the reply outstanding until the state has been destroyed below.
    script({{"/portfolio/overview", QJsonObject{{"delay", 0.3}}}});
    auto load = s.loadPortfolioOverview(true);
    ASSERT_TRUE(s.portfolio().overviewInFlight);
    // This destroys the object that s refers to, so nothing below may use s. The remaining checks
    // read only the task and the fake core's list of requests.
    state.reset();
    // The load still has to finish: a task left suspended for good because its state is gone would
    // run into the 5 s limit.
    EXPECT_TRUE(awaitTask(std::move(load), 5s));
    EXPECT_EQ(requestsTo(QStringLiteral("/portfolio/overview")).size(), 1);
}

TEST_F(PortfolioOps, ChartsAndPriceLevels)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient());

    ChartSubject subject;
    subject.symbol = QStringLiteral("INFY");
    subject.exchange = QStringLiteral("NSE");
    subject.venue = QStringLiteral("kite");
    subject.currency = QStringLiteral("INR");
    const auto chart = awaitTask(s.loadMarketChart(subject, 365));
    ASSERT_TRUE(chart.has_value() && chart->has_value());
    EXPECT_FALSE((*chart)->points.isEmpty());
    // Numbers travel as text, so the range 365 is expected as "365", and benchmark is sent without
    // the subject asking for it. Whole objects are compared: key order does not matter, but a
    // missing or an extra parameter fails.
    EXPECT_EQ(lastQueryTo(QStringLiteral("/market/chart")),
              (QJsonObject{{"symbol", "INFY"}, {"exchange", "NSE"}, {"venue", "kite"}, {"currency", "INR"},
                           {"range", "365"}, {"benchmark", "1"}}));

    // A refusal inside a 200 reply is still a chart, with its error; any other failure is none.
    script({{"/market/chart", reply({{"ok", false}, {"error", "no bars for INFY"}})}});
    // Both optionals are filled here, although the reply says ok is false: the chart is the
    // carrier of the core's message.
    const auto refused = awaitTask(s.loadMarketChart(subject, 30));
    ASSERT_TRUE(refused.has_value() && refused->has_value());
    EXPECT_EQ((*refused)->error, QStringLiteral("no bars for INFY"));
    // Three different ways to fail: an HTTP error status, a body that is not JSON, and valid JSON
    // in which points is a string instead of a list.
    for (const QJsonObject &fault : {cannedWithStatus(500), QJsonObject{{"body", "{oops"}}, reply({{"points", "many"}})}) {
        script({{"/market/chart", fault}});
        EXPECT_FALSE(awaitTask(s.loadMarketChart(subject, 30))->has_value());
    }
    EXPECT_FALSE(s.conn().lastError.has_value()) << "the chart leaves its message to the caller";

    // Each row pairs a holding with the exact query it must produce. The bare holding shows that
    // unset fields go out as empty strings instead of being left out.
    const struct
    {
        const char *name;
        EnrichedHolding holding;
        QJsonObject query;
    } rows[] = {
        {"bare holding", [] { EnrichedHolding h; h.symbol = QStringLiteral("GOLDBEES"); return h; }(),
         {{"symbol", "GOLDBEES"}, {"exchange", ""}, {"venue", ""}, {"currency", ""}, {"recent_days", "100"}}},
        {"chart ticker and currency win",
         [] {
             // Both overrides differ from the plain fields so that the choice is visible:
             // NASDAQ:AAPL is sent in place of AAPL and USD in place of INR, while exchange and
             // venue pass through as they are.
             EnrichedHolding h;
             h.symbol = QStringLiteral("AAPL");
             h.chartTicker = QStringLiteral("NASDAQ:AAPL");
             h.exchange = QStringLiteral("NASDAQ");
             h.venue = QStringLiteral("manual");
             h.currency = QStringLiteral("INR");
             h.chartCurrency = QStringLiteral("USD");
             return h;
         }(),
         {{"symbol", "NASDAQ:AAPL"}, {"exchange", "NASDAQ"}, {"venue", "manual"}, {"currency", "USD"},
          {"recent_days", "100"}}},
    };
    // Ends the scripted chart faults; the levels below come from the canned reply.
    script({});
    for (const auto &row : rows) {
        const auto levels = awaitTask(s.loadPriceLevels(row.holding, 100));
        ASSERT_TRUE(levels.has_value() && levels->has_value()) << row.name;
        EXPECT_EQ(lastQueryTo(QStringLiteral("/market/levels")), row.query) << row.name;
    }
    // A failed request gives an empty inner optional, as it does for the chart.
    script({{"/market/levels", cannedWithStatus(503)}});
    EXPECT_FALSE(awaitTask(s.loadPriceLevels(rows[0].holding, 200))->has_value());
}

TEST_F(PortfolioOps, ActivityPage)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient());
    // Limit and offset differ on purpose: with equal numbers, swapped arguments would go unnoticed
    // in the query below.
    const auto page = awaitTask(s.loadActivityPage(100, 200));
    ASSERT_TRUE(page.has_value() && page->has_value());
    EXPECT_EQ(lastQueryTo(QStringLiteral("/portfolio/activity")), (QJsonObject{{"limit", "100"}, {"offset", "200"}}));
    script({{"/portfolio/activity", cannedWithStatus(500)}});
    EXPECT_FALSE(awaitTask(s.loadActivityPage(100, 0))->has_value());
}

TEST_F(PortfolioOps, ActivitySyncWithoutSyncedVenuesSendsNothing)
{
    // The portfolio state is never loaded here, so there is no snapshot to take venues from, and
    // the sync must end without a request or a warning.
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient());
    awaitTask(s.syncActivity());
    EXPECT_TRUE(requestsTo(QStringLiteral("/portfolio/sync_activity")).isEmpty());
    EXPECT_FALSE(s.portfolio().activityWarning.has_value());
}

TEST_F(PortfolioOps, ActivitySyncsEachVenueAndCollectsTheWarnings)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient());
    // Of the four venues two are "manual", which leaves kite and upstox to sync. The same sync
    // reply, with two warnings, serves both of them.
    script({{"/portfolio/state",
             reply({{"ok", true}, {"venues", QJsonArray{"kite", "manual", "upstox", "manual"}}})},
            {"/portfolio/sync_activity", reply({{"ok", true}, {"warnings", QJsonArray{"fees missing", "2 rows skipped"}}})}});
    // The sync takes its venues from the loaded snapshot, so this has to come first; without it
    // nothing would be sent.
    awaitTask(s.loadPortfolioState());
    ASSERT_TRUE(s.portfolio().portfolioSnapshot.has_value());

    awaitTask(s.syncActivity());
    // Comparing lists checks the order too: one request for each venue, in the order of the
    // snapshot.
    EXPECT_EQ(bodiesTo(QStringLiteral("/portfolio/sync_activity")),
              (QList<QJsonObject>{{{"venue", "kite"}}, {{"venue", "upstox"}}}));
    // Two venues with two warnings each give four parts in one line. Equal texts from different
    // venues are kept, not merged.
    EXPECT_EQ(s.portfolio().activityWarning,
              QStringLiteral("fees missing \u00B7 2 rows skipped \u00B7 fees missing \u00B7 2 rows skipped"));

    // Failed venues add nothing and the sync still ends.
    script({{"/portfolio/sync_activity", cannedWithStatus(500)}});
    awaitTask(s.syncActivity());
    // The four-part text of the sync before must be gone: a warning belongs to the latest sync and
    // does not outlive it.
    EXPECT_FALSE(s.portfolio().activityWarning.has_value());

    script({{"/portfolio/state", reply({{"ok", true}, {"venues", QJsonArray{"manual"}}})}});
    awaitTask(s.loadPortfolioState());
    // The fake core's list of requests keeps growing over the whole test, so "nothing sent" is
    // checked against a count taken just before.
    const qsizetype before = requestsTo(QStringLiteral("/portfolio/sync_activity")).size();
    awaitTask(s.syncActivity());
    EXPECT_EQ(requestsTo(QStringLiteral("/portfolio/sync_activity")).size(), before) << "manual holdings never sync";
}

TEST_F(PortfolioOps, CsvImport)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient());
    // A header and two rows, so two rows are sent. The quoted comma and the empty last field would
    // give away any splitting and joining of the text on its way out.
    const QString csv = QStringLiteral("symbol,exchange,qty,avg_cost,currency\nINFY,NSE,10,1500,INR\n\"A,B\",X,1,2,\n");
    // Two more than the five warnings the message spells out.
    const QJsonArray sevenWarnings{"w1.", "w2.", "w3.", "w4.", "w5.", "w6.", "w7."};
    // The skipped count is rows sent minus rows imported, told when there are warnings: 2 - 1
    // gives "1 row(s) skipped", 2 - 0 gives 2. In the row with seven warnings "And 2 more" is
    // another sum, 7 warnings less the 5 shown. Without warnings no skip is mentioned and partial
    // stays false, even when 0 of 2 rows were imported.
    const struct
    {
        QJsonObject script;
        std::optional<QString> message;
        std::optional<QString> error;
        bool partial = false; // rows skipped: the message is told in the warning colour
    } rows[] = {
        // The canned reply skipped a row: its count of rows sent (2) leaves none to count, its warning is told.
        {QJsonObject(), QStringLiteral("Imported 2 holding(s). Row 4: unknown exchange BSEX, skipped."), std::nullopt,
         true},
        {reply({{"ok", true}, {"imported", 1}}), QStringLiteral("Imported 1 holding(s)."), std::nullopt},
        {reply({{"ok", true}, {"imported", 1}, {"warnings", QJsonArray{"Row 3: unknown exchange X, skipped."}}}),
         QStringLiteral("Imported 1 holding(s). 1 row(s) skipped: Row 3: unknown exchange X, skipped."), std::nullopt,
         true},
        {reply({{"ok", true}, {"imported", 0}, {"warnings", sevenWarnings}}),
         QStringLiteral("Imported 0 holding(s). 2 row(s) skipped: w1. w2. w3. w4. w5. And 2 more."), std::nullopt, true},
        {reply({{"ok", true}, {"warnings", QJsonArray()}}), QStringLiteral("Imported 0 holding(s)."), std::nullopt},
        {reply({{"ok", false}}), std::nullopt, QStringLiteral("Import failed.")},
        {reply({{"ok", false}, {"error", "Row 2: qty is not a number."}, {"warnings", QJsonArray{"Row 2: qty"}}}),
         std::nullopt, QStringLiteral("Row 2: qty is not a number.")},
        // A failed request shows its error and clears an earlier success, as a refusal does.
        {cannedWithStatus(400), std::nullopt, QStringLiteral("The request was rejected (HTTP 400).")},
        {reply({{"ok", true}, {"imported", 3}}), QStringLiteral("Imported 3 holding(s)."), std::nullopt},
        {QJsonObject{{"close", true}}, std::nullopt, std::nullopt},
    };
    // The first row expects no error at all, so a new import has to clear a banner left by
    // something else.
    s.setLastError(QStringLiteral("an older banner"));
    int index = 0;
    // The rows run in order on one state, and each starts from what the one before left behind.
    // The dropped connection follows a success for this reason: the "Imported 3" message must be
    // gone after it.
    for (const auto &row : rows) {
        SCOPED_TRACE(index++);
        // A row without a script of its own passes an empty table, which leaves the canned reply
        // in place.
        script(row.script.isEmpty() ? QJsonObject() : QJsonObject{{"/portfolio/sync", row.script}});
        const std::optional<bool> imported = awaitTask(s.importHoldingsCSV(csv, QStringLiteral("manual")));
        // An empty optional equals neither true nor false, so an import that never finished fails
        // this check in the error rows as well.
        EXPECT_EQ(imported, row.message.has_value()) << "only this import's own success counts";
        // The wording for a dropped connection is not pinned down here, only that there is one;
        // the other rows compare the exact text.
        if (row.script.value(QStringLiteral("close")).toBool())
            EXPECT_TRUE(s.conn().lastError.has_value()) << "a dropped connection is shown too";
        else
            EXPECT_EQ(s.conn().lastError, row.error);
        EXPECT_EQ(s.portfolio().portfolioSyncMessage, row.message);
        // Checked for failures too: a refused import is not a partial one, even when its reply
        // carries warnings.
        EXPECT_EQ(s.portfolio().portfolioSyncPartial, row.partial);
        EXPECT_FALSE(s.portfolio().portfolioBusy);
        EXPECT_EQ(bodiesTo(QStringLiteral("/portfolio/sync")).last(),
                  (QJsonObject{{"csv", csv}, {"label", "manual"}}))
            << "the text goes out unchanged";
    }
}

// The demo core's own import: of six rows five are malformed, and the message says how many were skipped and why
// in the core's words; a clean import (a blank line is no row) says only what was imported.
TEST_F(PortfolioOps, APartialImportSaysHowManyRowsTheCoreSkippedAndWhy)
{
    makeState();
    ASSERT_TRUE(handDemoCoreClient());
    // Row numbers in the messages count the header as row 1, so TCS is row 2 and INFY row 3. Only
    // TCS is good: 6 rows sent less 1 imported gives the 5 skipped. Five warnings just fit in the
    // message, so no "And ... more" follows.
    const QString partial = QStringLiteral("symbol,exchange,qty,avg_cost,currency\n"
                                           "TCS,NSE,3,3400,INR\n"
                                           "INFY,NSE,ten,1500,INR\n"
                                           "AAPL,NYSE,1,190,USD\n"
                                           "WIPRO,,5,450,INR\n"
                                           "ITC,NSE,4,abc,INR\n"
                                           "MSFT,NASDAQ,2,400,USD\n");
    ASSERT_EQ(awaitTask(state->importHoldingsCSV(partial, QStringLiteral("manual"))), std::optional<bool>(true));
    EXPECT_EQ(state->portfolio().portfolioSyncMessage,
              QStringLiteral("Imported 1 holding(s). 5 row(s) skipped: Row 3: quantity or cost is not a number, "
                             "skipped. Row 4: unknown exchange NYSE, skipped. Row 5: unknown exchange (blank), "
                             "skipped. Row 6: quantity or cost is not a number, skipped. Row 7: unknown exchange "
                             "NASDAQ, skipped."));
    EXPECT_TRUE(state->portfolio().portfolioSyncPartial);

    // Three lines follow the header but only two of them are rows, and both are imported.
    const QString clean = QStringLiteral("symbol,exchange,qty,avg_cost,currency\nTCS,NSE,3,3400,INR\n\nINFY,NSE,5,1500,INR\n");
    ASSERT_EQ(awaitTask(state->importHoldingsCSV(clean, QStringLiteral("manual"))), std::optional<bool>(true));
    EXPECT_EQ(state->portfolio().portfolioSyncMessage, QStringLiteral("Imported 2 holding(s)."));
    // The import before had raised the flag, so this also shows that a clean import lowers it
    // again.
    EXPECT_FALSE(state->portfolio().portfolioSyncPartial);
}

TEST_F(PortfolioOps, TheOverviewAPollReplacesIsLetGoOnTheDecoderThread)
{
    // At thousands of holdings the overview a poll replaces is tens of thousands of strings: the window's thread
    // hands it on instead of freeing it. A share of its holdings shows who let it go last.
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient());
    awaitTask(s.loadPortfolioOverview(true));
    ASSERT_TRUE(s.portfolio().portfolioOverview);
    // Waits until the pool is idle, so that no job from the first load can still hold the list
    // when the sharing is examined.
    ReplyDecoder::pool().waitForDone();
    // Copying a QList shares its data, and isDetached() turns true once no other list holds it.
    // That makes this copy a probe for the last other holder. It is const because a changing
    // access would detach it and spoil the result.
    const QList<EnrichedHolding> share = s.portfolio().portfolioOverview->holdings;
    ASSERT_FALSE(share.isEmpty());

    QJsonObject changed = wireFixture(QStringLiteral("portfolio.overview"));
    QJsonArray holdings = changed.value(QStringLiteral("holdings")).toArray();
    QJsonObject first = holdings.first().toObject();
    // One more in qty makes this a different overview; an unchanged one would not replace what is
    // shown. Qt's JSON classes hand out copies, so the edited holding has to be put back into the
    // array and the array into the object.
    first.insert(QStringLiteral("qty"), first.value(QStringLiteral("qty")).toInt() + 1);
    holdings.replace(0, first);
    changed.insert(QStringLiteral("holdings"), holdings);
    script({{"/portfolio/overview", reply(changed)}});

    // The decoder thread waits at this gate until the new overview is in.
    test::PoolGate gate(ReplyDecoder::pool());
    // Set up after the first load, so the count covers only the replacement.
    const auto applied = watch(AppState::Field::portfolioOverview);
    awaitTask(s.loadPortfolioOverview(true));
    // The load has completed with the pool still blocked, so applying an overview does not wait
    // for the old one to be freed.
    ASSERT_EQ(applied->count, 1);
    EXPECT_FALSE(s.portfolio().portfolioOverview->holdings.isSharedWith(share)) << "a new overview is shown";
    // Besides this probe someone must still hold the old list, namely the job waiting at the gate.
    // Had the window's thread dropped the last share itself, the list would already be detached.
    EXPECT_FALSE(share.isDetached()) << "the window's thread let the replaced overview go";
    // The gate must open before the wait below, which has no time limit and would otherwise block
    // for good.
    gate.open();
    ReplyDecoder::pool().waitForDone();
    EXPECT_TRUE(share.isDetached()) << "the decoder thread kept a share";
}

TEST_F(PortfolioOps, AnUnchangedOverviewIsNeitherDecodedNorAppliedAgain)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient());
    // Set up before the first load, so that load accounts for the one notification expected below.
    const auto applied = watch(AppState::Field::portfolioOverview);
    awaitTask(s.loadPortfolioOverview(true));
    awaitTask(s.loadPortfolioOverview(true));
    // The foreground load goes through the same comparison: asking for it by hand does not force a
    // new decode either.
    awaitTask(s.loadPortfolioOverview(false));
    EXPECT_EQ(applied->count, 1) << "the same bytes three times";
    EXPECT_EQ(countOf(QStringLiteral("GET /portfolio/overview")), 3) << "each poll still asks";

    // The same overview as the fake core writes a scripted reply (other spacing and order: other bytes).
    QJsonObject changed = wireFixture(QStringLiteral("portfolio.overview"));
    // The bytes differ from the canned reply in more than the stamp, so this counts as a new
    // overview although its data is the same: applied goes from 1 to 2.
    script({{"/portfolio/overview", reply(changed)}});
    awaitTask(s.loadPortfolioOverview(true));
    ASSERT_EQ(applied->count, 2);

    // The same holdings made again later: only the time they are as of moves, and nothing is decoded again.
    const auto restamped = watch(AppState::Field::overviewAsOf);
    // A copy that shares the list now on show. If the next poll decoded the holdings again, the
    // state would hold a new list and the sharing would end.
    const QList<EnrichedHolding> shown = s.portfolio().portfolioOverview->holdings;
    changed.insert(QStringLiteral("as_of"), 1765526999.0);
    script({{"/portfolio/overview", reply(changed)}});
    awaitTask(s.loadPortfolioOverview(true));
    EXPECT_EQ(applied->count, 2) << "only the as-of differs";
    EXPECT_EQ(restamped->count, 1);
    EXPECT_EQ(s.portfolio().portfolioOverview->asOf, 1765526999.0);
    EXPECT_TRUE(s.portfolio().portfolioOverview->holdings.isSharedWith(shown)) << "the holdings were not decoded again";
    // The script has not changed, so the stamp is the same too and there is nothing left to
    // announce.
    awaitTask(s.loadPortfolioOverview(true));
    EXPECT_EQ(restamped->count, 1) << "the same as-of again announces nothing";

    // Anything else that differs is a new overview, decoded and shown.
    QJsonArray holdings = changed.value(QStringLiteral("holdings")).toArray();
    QJsonObject first = holdings.first().toObject();
    first.insert(QStringLiteral("qty"), first.value(QStringLiteral("qty")).toInt() + 1);
    holdings.replace(0, first);
    changed.insert(QStringLiteral("holdings"), holdings);
    // Stamp and quantity both change here. The new time arrives with the overview itself, which is
    // why restamped stays at 1 below.
    changed.insert(QStringLiteral("as_of"), 1765527999.0);
    script({{"/portfolio/overview", reply(changed)}});
    awaitTask(s.loadPortfolioOverview(true));
    EXPECT_EQ(applied->count, 3);
    EXPECT_EQ(restamped->count, 1);
    EXPECT_EQ(s.portfolio().portfolioOverview->asOf, 1765527999.0);

    // A large reply (decoded off the main thread) arrives whole.
    QJsonArray many;
    const QJsonObject one = changed.value(QStringLiteral("holdings")).toArray().first().toObject();
    // Ids run from 1 to 1500, so the size together with the last id shows that nothing was cut off
    // and that the order held.
    for (int i = 0; i < 1500; ++i) {
        QJsonObject h = one;
        h.insert(QStringLiteral("id"), i + 1);
        many.append(h);
    }
    changed.insert(QStringLiteral("holdings"), many);
    script({{"/portfolio/overview", reply(changed)}});
    awaitTask(s.loadPortfolioOverview(true));
    ASSERT_EQ(s.portfolio().portfolioOverview->holdings.size(), 1500);
    EXPECT_EQ(s.portfolio().portfolioOverview->holdings.last().id, 1500);
}

TEST_F(PortfolioOps, TheOverviewDerivationRunsWhereTheOverviewIsDecodedAndLastsWhileItIsAnnounced)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient());
    // What the derivation saw is only recorded on the other thread; the expectations are checked
    // later on this one.
    struct Run
    {
        bool onMainThread;
        qsizetype previous;
        double asOf;
    };
    // Written on the network thread while this one waits for the load that asked for it.
    auto runs = std::make_shared<QList<Run>>();
    QThread *mainThread = QThread::currentThread();
    // The two objects serve only as identities: one registers the derivation, the other tries to
    // remove it.
    QObject owner;
    QObject stranger;
    // The result is the as-of itself, a value that can be recognised later. It is stored as a
    // double, and the any_cast below must name exactly that type to find it.
    s.setOverviewDerivation(&owner, [runs, mainThread](const PortfolioOverview &next, const QList<EnrichedHolding> &previous) {
        runs->append({QThread::currentThread() == mainThread, previous.size(), next.asOf});
        return std::any(next.asOf);
    });
    QList<std::optional<double>> announced;
    QObject watcher;
    QObject::connect(&s, &AppState::changed, &watcher, [&](AppState::Field f) {
        if (f != AppState::Field::portfolioOverview)
            return;
        // The pointer form of any_cast gives null for an empty or differently typed value instead
        // of throwing, so an announcement without a derived value is recorded as nullopt.
        const auto *derived = std::any_cast<double>(&s.portfolio().overviewDerived);
        announced << (derived ? std::optional<double>(*derived) : std::nullopt);
    });
    QJsonObject overview = wireFixture(QStringLiteral("portfolio.overview"));
    const qsizetype holdings = overview.value(QStringLiteral("holdings")).toArray().size();
    // Each as-of comes with other holdings (one differing only in its as-of is not decoded again).
    auto poll = [&](double asOf) {
        // The argument sets both the as-of and the count, so two polls with the same number
        // produce the same bytes, and different numbers produce a real change.
        overview.insert(QStringLiteral("as_of"), asOf);
        overview.insert(QStringLiteral("count"), asOf);
        script({{"/portfolio/overview", reply(overview)}});
        awaitTask(s.loadPortfolioOverview(true));
    };

    poll(1.0);
    poll(2.0);
    poll(2.0); // the same bytes: neither decoded nor derived again
    // Three polls, two runs. This must be an ASSERT, because the lines below index both entries.
    ASSERT_EQ(runs->size(), 2);
    EXPECT_FALSE(runs->at(0).onMainThread || runs->at(1).onMainThread);
    EXPECT_EQ(runs->at(0).previous, 0) << "nothing was shown before the first";
    EXPECT_EQ(runs->at(1).previous, holdings) << "against the overview it replaces";
    EXPECT_EQ(announced, (QList<std::optional<double>>{1.0, 2.0}));
    // The listener above still found the value during the signal; anyone who needs it later must
    // take a copy then.
    EXPECT_FALSE(s.portfolio().overviewDerived.has_value()) << "held only while the change is announced";

    // A call with an object other than the registered owner must have no effect, so the third poll
    // still runs the derivation.
    s.clearOverviewDerivation(&stranger);
    poll(3.0);
    EXPECT_EQ(runs->size(), 3) << "only its owner ends a derivation";
    s.clearOverviewDerivation(&owner);
    poll(4.0);
    EXPECT_EQ(runs->size(), 3);
    // Without a derivation the overview is still decoded, announced and shown; only the derived
    // value is missing.
    EXPECT_EQ(announced.last(), std::nullopt);
    EXPECT_EQ(s.portfolio().portfolioOverview->asOf, 4.0);
}

TEST_F(PortfolioOps, DroppingRuntimeKeys)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient());
    const QStringList keys{QStringLiteral("PORTFOLIO_KITE_ACCESS_TOKEN")};
    EXPECT_EQ(awaitTask(s.dropRuntimeKeys(keys)), true);
    // The caller names just the keys; the operation puts them under "portfolio" inside "drop".
    EXPECT_EQ(bodiesTo(QStringLiteral("/runtime/config")).last(),
              (QJsonObject{{"drop", QJsonObject{{"portfolio", QJsonArray{"PORTFOLIO_KITE_ACCESS_TOKEN"}}}}}));

    // A refusal in a 200 reply and an HTTP error look the same to the caller: both give false.
    for (const QJsonObject &fault : {reply({{"ok", false}, {"error", "scope busy"}}), cannedWithStatus(500)}) {
        script({{"/runtime/config", fault}});
        EXPECT_EQ(awaitTask(s.dropRuntimeKeys(keys)), false);
    }
    EXPECT_TRUE(logged(QStringLiteral("error runtime.drop.failed")));
}
