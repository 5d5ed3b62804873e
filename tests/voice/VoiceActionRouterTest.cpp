/*
 * Checks how a voice action request becomes a receipt, a confirmation card or a refusal, and which
 * application calls it causes on the way. The catalogue tests pin the risk, confirmation flag and
 * card text of actions. The router tests send requests through a real router into a fake executor,
 * then compare the receipt with the executor's call log. One router serves a whole test and
 * remembers call ids and the pending card, so the order of requests matters and a reused id is
 * deliberate.
 */
#include <platform/Clock.h>
#include <voice/VoiceActionCatalog.h>
#include <voice/VoiceActionRouter.h>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvanta;
using Status = ActionReceipt::Status;

namespace {

// Records what the router asked of the application; each awaited operation answers after a turn of the loop.
class FakeExecutor final : public QObject, public VoiceActionExecuting
{
public:
    // Every operation appends here before it answers, so the list shows both what was asked and in
    // which order. A refused request must leave no entry.
    QStringList calls;
    // These flags are read when the operation is called, so a test can flip one between two
    // requests.
    bool holdingFound = true;
    bool resultFound = true;
    bool reloadSucceeds = true;

    void voiceNavigate(NavItem page) override { calls << "navigate " + NavItems::rawValue(page); }
    void voiceShowSettings(SettingsPane pane) override { calls << "settings " + SettingsPanes::rawValue(pane); }
    bool voiceOpenHolding(const QString &symbol) override
    {
        calls << "holding " + symbol;
        return holdingFound;
    }
    bool voiceOpenResearchResult() override
    {
        calls << "result";
        return resultFound;
    }
    QCoro::Task<VoiceActionResult> voiceOpenDossier(QString subject) override
    {
        return answer("dossier " + subject, VoiceActionResult{true, "Opened " + subject});
    }
    QCoro::Task<VoiceActionResult> voiceStartResearch(QString subject) override
    {
        // The answer names INFY whatever the subject is. Case n7 starts TCS and still expects this
        // text, which proves that the receipt's summary comes from the executor's result.
        return answer("start " + subject, VoiceActionResult{false, "Research is already running for INFY."});
    }
    QCoro::Task<VoiceActionResult> voiceRestartResearch(QString subject) override
    {
        return answer("restart " + subject, VoiceActionResult{true, "Restarted " + subject});
    }
    QCoro::Task<bool> voiceRecheckProviders() override { return succeeded("recheck", true); }
    QCoro::Task<bool> voiceReloadPortfolio() override { return succeeded("reload", reloadSucceeds); }
    QCoro::Task<bool> voiceClearChat() override { return succeeded("clear", true); }

private:
    // The result is made before the await (g++ 12 mishandles temporaries inside an awaited full expression).
    QCoro::Task<VoiceActionResult> answer(QString call, VoiceActionResult result)
    {
        // The call is logged before the first suspension, so it shows as soon as the operation
        // starts. The parameters are taken by value because they must live in the coroutine frame
        // across the await.
        calls << call;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(1);
        co_await timer;
        co_return result;
    }
    QCoro::Task<bool> succeeded(QString call, bool ok)
    {
        // Going through answer() makes the yes-or-no operations log and suspend just like the
        // others. The empty summary is dropped, as only ok is returned.
        const VoiceActionResult result = co_await answer(std::move(call), VoiceActionResult{ok, QString()});
        co_return result.ok;
    }
};

// Passing {} for the revision gives an empty optional, the same as std::nullopt, and not an empty
// string.
VoiceClientAction action(QString id, QString call, std::optional<QString> revision = std::nullopt,
                         QMap<QString, QString> arguments = {})
{
    VoiceClientAction a;
    a.actionId = std::move(id);
    a.callId = std::move(call);
    a.contextRevision = std::move(revision);
    // Without arguments the field keeps the state VoiceClientAction gives it by default.
    if (!arguments.isEmpty())
        a.arguments = std::move(arguments);
    return a;
}

class VoiceActionRouterTest : public ::testing::Test
{
protected:
    // The executor goes in twice because it is both a QObject and a VoiceActionExecuting. The body
    // runs after the members below are initialised, so both executor and router exist here.
    VoiceActionRouterTest() { router.setExecutor(executor.get(), executor.get()); }

    // Runs the event loop until the router has answered, which the executor's timer needs. An
    // empty result means that no receipt was made, as when a card now waits for confirmation. The
    // current revision is "rev" unless a test says otherwise.
    std::optional<ActionReceipt> handle(VoiceClientAction a, QString revision = "rev")
    {
        return QCoro::waitFor(router.handle(std::move(a), std::move(revision)));
    }

    // The declaration order matters: the router holds a pointer to the clock, so the clock is
    // built before it and destroyed after it. The fixed time lets a test compare a receipt's
    // timestamp exactly.
    ManualClock clock{QDateTime::fromString("2025-01-31T09:05:07Z", Qt::ISODate)};
    std::unique_ptr<FakeExecutor> executor = std::make_unique<FakeExecutor>();
    VoiceActionRouter router{&clock};
};

} // namespace

// Adding or removing a catalogue row, or changing whether one asks for confirmation, means
// updating the two totals here.
TEST(VoiceActionCatalog, FourteenRowsWithTheirRiskAndConfirmation)
{
    ASSERT_EQ(VoiceActionCatalog::all().size(), 14);
    const auto chat = VoiceActionCatalog::descriptor("chat_clear_history");
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->risk, VoiceRiskClass::destructive);
    EXPECT_TRUE(chat->requiresConfirmation);
    const auto start = VoiceActionCatalog::descriptor("research_start");
    EXPECT_EQ(start->risk, VoiceRiskClass::costly);
    EXPECT_FALSE(start->requiresConfirmation);
    // Ids are matched by exact case, so this spelling of a navigation action finds nothing.
    EXPECT_FALSE(VoiceActionCatalog::descriptor("App_Navigate"));
    int confirmed = 0;
    for (const auto &row : VoiceActionCatalog::all())
        confirmed += row.requiresConfirmation ? 1 : 0;
    EXPECT_EQ(confirmed, 8);
}

TEST(VoiceActionCatalog, CardTextsSayOnlyWhatTheActionDoes)
{
    using VoiceActionCatalog::consequences;
    EXPECT_EQ(consequences("chat_clear_history", {}), "Deletes the durable chat transcript. Facts and research dossiers stay.");
    EXPECT_EQ(consequences("research_restart", {{"subject", "TCS"}}),
              "Restarts research for TCS from stage 1. Existing stage findings for the current revision are discarded.");
    // With no subject argument the text falls back to "the subject". An id without a text of its
    // own, as in the next check, gets a generic sentence that names it.
    EXPECT_EQ(consequences("research_submit_input", {}), "Opens the pending research input form for the subject.");
    EXPECT_EQ(consequences("something_else", {}), "Confirms something_else.");
    // The three actions that only open a page or reload never promise a PDF, a broker re-sync or a re-run.
    const QString redo = consequences("research_redo_stage", {{"stage", "4"}, {"subject", "TCS"}});
    EXPECT_TRUE(redo.contains("stage 4 for TCS")) << redo.toStdString();
    EXPECT_TRUE(redo.contains("Nothing is re-run yet.")) << redo.toStdString();
    EXPECT_FALSE(consequences("report_export", {}).contains("delivers"));
    EXPECT_FALSE(consequences("portfolio_sync", {}).contains("broker snapshot"));
}

TEST_F(VoiceActionRouterTest, DecisionOrder)
{
    // Outside the catalogue: denied, and the call id stays free even when it was used before.
    handle(action("app_navigate", "c1", std::nullopt, {{"target", "news"}}));
    // c1 has already been spent, yet the answer is denied and not duplicate, so the catalogue
    // lookup comes before the repeat test.
    auto r = handle(action("launch_rockets", "c1"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, Status::denied);
    EXPECT_EQ(r->summary, "Unknown action");
    EXPECT_FALSE(router.executedCallIDs().contains("c9"));
    handle(action("launch_rockets", "c9"));
    EXPECT_FALSE(router.executedCallIDs().contains("c9"));

    // A repeated call id.
    r = handle(action("app_navigate", "c1", std::nullopt, {{"target", "chat"}}));
    EXPECT_EQ(r->status, Status::duplicate);
    EXPECT_EQ(r->summary, "Already handled");

    // Stale: a risky action without a revision, or with another one, is refused and its call id spent.
    r = handle(action("research_restart", "c2", std::nullopt, {{"subject", "TCS"}}), "rev");
    EXPECT_EQ(r->status, Status::stale);
    EXPECT_EQ(r->summary, "That would change something that has since moved on screen. Ask me again.");
    // The revision is right this time, but the stale refusal used up c2. A retry needs a new call
    // id.
    EXPECT_EQ(handle(action("research_restart", "c2", "rev"), "rev")->status, Status::duplicate);
    EXPECT_EQ(handle(action("chat_clear_history", "c3", "old"), "rev")->status, Status::stale);
    // Clearing the chat normally raises a card. None is pending after c3, so the revision test
    // comes before the confirmation step.
    EXPECT_FALSE(router.pendingConfirmation());

    // Risk none skips the revision test.
    r = handle(action("app_open_holding", "c4", "whatever", {{"symbol", "TCS"}}), "rev");
    EXPECT_EQ(r->status, Status::executed);
    EXPECT_EQ(r->summary, "Opened TCS");
    EXPECT_EQ(r->timestamp, "2025-01-31T09:05:07Z");
    // Only c1 and c4 reached the executor; the denied, duplicate and stale requests between them
    // left no trace.
    EXPECT_EQ(executor->calls, (QStringList{"navigate news", "holding TCS"}));
}

TEST_F(VoiceActionRouterTest, NavigationTargetsAndExecutedSummaries)
{
    struct Case
    {
        VoiceClientAction action;
        Status status;
        QString summary;
        QStringList calls;
    };
    // Case n2 makes two calls, the page first and then its pane. Cases n3 and n4 fail before the
    // executor is asked, so their lists are empty; n3 also shows that targets are case-sensitive.
    // Only n7 carries a revision, because starting research is rated costly and would be stale
    // without one.
    const QList<Case> cases = {
        {action("app_navigate", "n1", {}, {{"target", "news"}}), Status::executed, "Opened News", {"navigate news"}},
        {action("app_navigate", "n2", {}, {{"target", "keys"}}), Status::executed, "Opened Keys",
         {"navigate settings", "settings keys"}},
        {action("app_navigate", "n3", {}, {{"target", "Settings"}}), Status::failed, "I don't know that screen.", {}},
        {action("app_apply_filter", "n4"), Status::failed, "That filter isn't available.", {}},
        {action("research_open_result", "n5"), Status::executed, "Opened the research result", {"result"}},
        {action("app_open_dossier", "n6", {}, {{"subject", "INFY"}}), Status::executed, "Opened INFY", {"dossier INFY"}},
        {action("research_start", "n7", "rev", {{"subject", "TCS"}}), Status::failed,
         "Research is already running for INFY.", {"start TCS"}},
    };
    for (const Case &c : cases) {
        // The executor is shared by all cases, so its log is emptied for each. The call ids differ
        // because the router would answer a repeated one as a duplicate.
        executor->calls.clear();
        const auto r = handle(c.action);
        ASSERT_TRUE(r) << c.action.callId.toStdString();
        EXPECT_EQ(r->status, c.status) << c.action.callId.toStdString();
        EXPECT_EQ(r->summary, c.summary) << c.action.callId.toStdString();
        EXPECT_EQ(executor->calls, c.calls) << c.action.callId.toStdString();
    }

    executor->holdingFound = false;
    const auto missing = handle(action("app_open_holding", "h1"));
    EXPECT_EQ(missing->status, Status::failed);
    EXPECT_EQ(missing->summary, "I couldn't find that holding.");
    executor->holdingFound = true;
    // No symbol was given, so the summary uses "the holding" where a request for TCS would read
    // "Opened TCS".
    EXPECT_EQ(handle(action("app_open_holding", "h2"))->summary, "Opened the holding");
}

TEST_F(VoiceActionRouterTest, ConfirmationCardsConfirmCancelAndReplace)
{
    // A card waits, so there is no receipt yet and nothing has run.
    EXPECT_FALSE(handle(action("chat_clear_history", "k1", "rev")));
    ASSERT_TRUE(router.pendingConfirmation());
    EXPECT_EQ(router.pendingConfirmation()->consequences,
              "Deletes the durable chat transcript. Facts and research dossiers stay.");
    EXPECT_TRUE(executor->calls.isEmpty());

    auto confirmed = QCoro::waitFor(router.confirm());
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(confirmed->status, Status::confirmed);
    EXPECT_EQ(confirmed->summary, "Chat history cleared");
    EXPECT_EQ(confirmed->callId, "k1");
    EXPECT_EQ(executor->calls, QStringList{"clear"});
    // Confirming used up the card. A second confirm or a cancel finds nothing to act on and
    // returns no receipt.
    EXPECT_FALSE(QCoro::waitFor(router.confirm()));
    EXPECT_FALSE(router.cancel());

    // Two cards in one turn: the first is denied with its own receipt where it was replaced; Confirm runs the
    // second only.
    const auto receipts = QCoro::waitFor(router.route(
        {action("research_redo_stage", "k2", "rev", {{"stage", "4"}, {"subject", "TCS"}}),
         action("portfolio_sync", "k3", "rev"), action("app_navigate", "k4", {}, {{"target", "chat"}})},
        "rev"));
    // Three actions give two receipts: k2 is denied when k3 replaces it, k3 waits as the card, and
    // k4 runs at once without disturbing that card.
    ASSERT_EQ(receipts.size(), 2);
    EXPECT_EQ(receipts.at(0).callId, "k2");
    EXPECT_EQ(receipts.at(0).status, Status::denied);
    EXPECT_EQ(receipts.at(1).callId, "k4");
    EXPECT_EQ(router.pendingConfirmation()->id, "k3");

    // This concerns k3, still pending from the route above. Confirming it reloads the portfolio,
    // and a false answer turns the receipt into failed instead of confirmed.
    executor->reloadSucceeds = false;
    confirmed = QCoro::waitFor(router.confirm());
    EXPECT_EQ(confirmed->status, Status::failed);
    EXPECT_EQ(confirmed->summary, "The portfolio couldn't be reloaded.");

    handle(action("research_redo_stage", "k5", "rev", {{"stage", "4"}, {"subject", "TCS"}}));
    EXPECT_EQ(router.pendingConfirmation()->consequences,
              "Opens the Research page, where you can re-run stage 4 for TCS from its dossier. Nothing is re-run yet.");
    const auto cancelled = router.cancel();
    EXPECT_EQ(cancelled->status, Status::denied);
    EXPECT_EQ(cancelled->summary, "Cancelled");

    handle(action("report_export", "k6", "rev"));
    // Withdrawing also removes the card and yields a denied receipt under the card's own call id.
    const auto withdrawn = router.withdraw();
    ASSERT_TRUE(withdrawn);
    EXPECT_EQ(withdrawn->callId, "k6");
    EXPECT_EQ(withdrawn->status, Status::denied);
    EXPECT_FALSE(router.pendingConfirmation());
}

TEST_F(VoiceActionRouterTest, AGoneExecutorFailsTheReceipt)
{
    handle(action("portfolio_sync", "g1", "rev"));
    // The card outlives the executor. Confirming it must still give a receipt, and so must an
    // action that needs no card, as the last check shows.
    executor.reset();
    const auto confirmed = QCoro::waitFor(router.confirm());
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(confirmed->status, Status::failed);
    EXPECT_EQ(confirmed->summary, "The app could not act on that.");
    EXPECT_EQ(handle(action("app_navigate", "g2", {}, {{"target", "news"}}))->status, Status::failed);
}

TEST_F(VoiceActionRouterTest, ACallIdArrivingAgainWhileItsActionRunsIsAlreadyHandled)
{
    // A QCoro task starts running at once, so this one has already logged its call and is
    // suspended on the timer when the second request arrives. Were the id recorded only on
    // completion, the dossier would be opened twice.
    auto first = router.handle(action("app_open_dossier", "d1", {}, {{"subject", "TCS"}}), "rev");
    const auto second = QCoro::waitFor(router.handle(action("app_open_dossier", "d1", {}, {{"subject", "TCS"}}), "rev"));
    EXPECT_EQ(second->status, Status::duplicate);
    const auto done = QCoro::waitFor(std::move(first));
    EXPECT_EQ(done->status, Status::executed);
    EXPECT_EQ(executor->calls, QStringList{"dossier TCS"});
}

// A target without a label of its own, such as "Other", comes back unchanged.
TEST(VoiceActionRouter, SurfaceLabels)
{
    const QList<std::pair<QString, QString>> cases = {{"chat", "Chat"}, {"portfolio", "Portfolio"},
                                                      {"research", "Research"}, {"news", "News"},
                                                      {"settings", "Settings"}, {"keys", "Keys"}, {"Other", "Other"}};
    for (const auto &[target, label] : cases)
        EXPECT_EQ(VoiceActionRouter::surfaceLabel(target), label);
}
