// The research run against the fake core: turns until the core says done, how each reply or failure ends
// the run, busy replies and their pause, Stop during a turn and during a pause, and the run's own dossier.
#include "StateFixture.h"
#include "support/Eventually.h"

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

// Drives the state's research run through scripted replies of a fake core, then compares the
// requests that reached the core with the fields the run left behind. Each test makes the state
// first, hands it a client and only then scripts replies, because the hand-over needs the state
// and clears the script. The request log keeps growing within a test, so later steps expect
// running totals or subtract a count taken before. Where a test acts in the middle of a run, it
// keeps the task, waits for a sign that the run has got that far, acts, and then awaits the task.
const QString kRunAdvance = QStringLiteral("POST /research/advance");
const QString kRunState = QStringLiteral("GET /research/state");

// The reply carries a dossier id, 7 by default, which a run can pick up for its next turn. Tests
// about where the id comes from build their reply by hand and leave it out.
QJsonObject advance(const char *next, qint64 dossierId = 7)
{
    return {{"ok", true}, {"next_action", next}, {"dossier_id", dossierId}};
}

// The subject stands both at the top level and inside the dossier; the tests read it back from the
// inner one, with the id.
QJsonObject runDossierState(const char *subject, qint64 id)
{
    return {{"ok", true},
            {"subject", subject},
            {"dossier", QJsonObject{{"id", id}, {"subject", subject}, {"status", "open"}}}};
}

} // namespace

class ResearchRun : public StateFixture
{};

TEST_F(ResearchRun, TurnsUntilDoneReloadingTheDossierExceptBeforeTheAudit)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    // Only the advance route is scripted. The dossier reloads get the fake core's canned reply,
    // which is where the subject checked at the end comes from.
    script({{kRunAdvance, sequence({reply(advance("stage")), reply(advance("audit")), reply(advance("done"))})}});

    ASSERT_TRUE(awaitTask(s.runResearch(QStringLiteral("TCS"), 12)));

    EXPECT_EQ(s.research().researchRunTurns, 3);
    EXPECT_FALSE(s.research().researchRunError.has_value());
    EXPECT_FALSE(s.research().researchRunSubject.has_value());
    EXPECT_FALSE(s.research().researchRunWaiting);
    QStringList calls;
    // Keeps the research routes only, so that other requests of the state cannot disturb the order
    // compared below.
    for (const QString &line : requestLines())
        if (line.contains(QStringLiteral("/research/")))
            calls << line;
    // Read as turns: "stage" is followed by a reload, "audit" goes straight to the next turn, and
    // "done" is followed by a last reload. That makes three advances and two reloads.
    EXPECT_EQ(calls, (QStringList{kRunAdvance, kRunState, kRunAdvance, kRunAdvance, kRunState}))
        << "no dossier reload between the audit reply and the audit turn";
    const auto advances = requestsTo(kRunAdvance);
    ASSERT_EQ(advances.size(), 3);
    // Whole bodies are compared, so an additional key would fail the test as well as a missing
    // one.
    EXPECT_EQ(bodyOf(advances[0]), (QJsonObject{{"subject", "TCS"}})) << "no dossier known yet: no dossier_id";
    EXPECT_EQ(bodyOf(advances[1]), (QJsonObject{{"subject", "TCS"}, {"dossier_id", 7}}));
    EXPECT_EQ(queryOf(requestsTo(kRunState).first()), (QJsonObject{{"subject", "TCS"}}));
    ASSERT_TRUE(s.research().researchDetail.has_value()) << "nothing else shown: the run's dossier is";
    EXPECT_EQ(s.research().researchDetail->dossier->subject, "TCS");
}

TEST_F(ResearchRun, EachReplyOrFailureEndsTheRunWithItsMessage)
{
    // One row is the single advance reply of a run and what that run must leave behind. An empty
    // error does not mean success: it marks the reply that cannot be decoded, whose message is
    // checked by its beginning only.
    struct Case
    {
        QJsonObject script;
        std::optional<QString> error;
        // A reply that decodes costs one dossier reload even when it reports a failure; an HTTP
        // error or an unreadable body costs none.
        int stateReloads;
    };
    // The rows also fix the finer rules: the next action is case-sensitive ("Done" is not "done"),
    // a detail wins over an error code, the general worker message stands in when both are absent,
    // and an empty object counts as a failure just as "ok": false does.
    const Case cases[] = {
        {reply(QJsonObject{{"ok", true}, {"next_action", "wait_for_input"}}),
         QStringLiteral("This stage needs operator-supplied evidence before it can continue."), 1},
        {reply(QJsonObject{{"ok", true}}), QStringLiteral("The core returned no valid next step for this research run."), 1},
        {reply(QJsonObject{{"ok", true}, {"next_action", "Done"}}),
         QStringLiteral("The core returned no valid next step for this research run."), 1},
        {reply(QJsonObject{{"ok", false}, {"error_code", "worker_crashed"}}), QStringLiteral("worker_crashed"), 1},
        {reply(QJsonObject{{"ok", false}, {"error_code", "worker_crashed"}, {"detail", "The worker ran out of memory."}}),
         QStringLiteral("The worker ran out of memory."), 1},
        {reply(QJsonObject{{"ok", false}}), QStringLiteral("The isolated research worker failed."), 1},
        {reply(QJsonObject{}), QStringLiteral("The isolated research worker failed."), 1},
        {reply(QJsonObject{{"detail", "boom"}}, 500), QStringLiteral("control API returned HTTP 500: boom"), 0},
        {status(400), QStringLiteral("The request was rejected (HTTP 400)."), 0},
        {reply(QJsonObject{{"ok", "yes"}}), std::nullopt, 0}, // a reply that does not decode: checked below
    };
    // All rows share one state and one core, so each run also starts from what the failed run
    // before it left.
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    for (const Case &c : cases) {
        SCOPED_TRACE(QJsonDocument(c.script).toJson(QJsonDocument::Compact).toStdString());
        const qsizetype reloadsBefore = countOf(kRunState);
        script({{kRunAdvance, c.script}});
        ASSERT_TRUE(awaitTask(s.runResearch(QStringLiteral("TCS"), 12)));
        // The turn count starts afresh with each run; a count carried over would reach 2 at the
        // second row.
        EXPECT_EQ(s.research().researchRunTurns, 1);
        EXPECT_FALSE(s.research().researchRunSubject.has_value());
        EXPECT_FALSE(s.research().researchRunWaiting);
        EXPECT_EQ(countOf(kRunState) - reloadsBefore, c.stateReloads);
        if (c.error)
            EXPECT_EQ(s.research().researchRunError, c.error);
        else
            EXPECT_TRUE(s.research().researchRunError->startsWith(QStringLiteral("The core sent data this build cannot read: ")));
        EXPECT_FALSE(s.conn().lastError.has_value()) << "a run's failure never reaches the banner";
    }
}

TEST_F(ResearchRun, LimitsAndGuards)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));

    // A limit of 0 ends at once.
    ASSERT_TRUE(awaitTask(s.runResearch(QStringLiteral("TCS"), 0)));
    EXPECT_EQ(s.research().researchRunTurns, 0);
    EXPECT_EQ(s.research().researchRunError,
              "The research run reached its safety limit before the final audit completed.");
    // The limit is checked before a turn is sent, so a limit of 0 costs no request.
    EXPECT_EQ(countOf(kRunAdvance), 0);

    // Stages beyond the limit.
    script({{kRunAdvance, reply(advance("stage"))}});
    // Both turns are answered with "stage", so the core would go on; the run ends by itself
    // instead of sending a third.
    ASSERT_TRUE(awaitTask(s.runResearch(QStringLiteral("TCS"), 2)));
    EXPECT_EQ(s.research().researchRunTurns, 2);
    EXPECT_EQ(countOf(kRunAdvance), 2);
    EXPECT_EQ(s.research().researchRunError,
              "The research run reached its safety limit before the final audit completed.");

    // A second start while a run is active changes nothing, even for another subject.
    script({{kRunAdvance, reply(advance("done"), 200, 0.4)}});
    // The reply is held back for 0.4 seconds, so this run is still active while the second start
    // below is tried.
    auto first = s.runResearch(QStringLiteral("TCS"), 12);
    const qint64 ticket = s.research().runTicket;
    ASSERT_TRUE(awaitTask(s.runResearch(QStringLiteral("INFY"), 12)));
    EXPECT_EQ(s.research().researchRunSubject, "TCS");
    EXPECT_EQ(s.research().runTicket, ticket);
    ASSERT_TRUE(awaitTask(std::move(first)));
    // Two requests from the run before and one from this one: the refused start for INFY sent
    // nothing.
    EXPECT_EQ(countOf(kRunAdvance), 3);

    // No client at a turn.
    s.setClientForTesting(std::nullopt);
    ASSERT_TRUE(awaitTask(s.runResearch(QStringLiteral("TCS"), 12)));
    // The turn is counted before the client is looked up, so a run without a client still shows
    // one turn.
    EXPECT_EQ(s.research().researchRunTurns, 1);
    EXPECT_EQ(s.research().researchRunError, "The local core is still starting.");
    EXPECT_FALSE(s.research().researchRunSubject.has_value());
}

TEST_F(ResearchRun, BusyRepliesWaitThePauseAndGiveUpAtTheLimit)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    // The watch connects to the state, so it has to come after makeState(), and before the run
    // whose notifications it counts.
    auto waiting = watch(AppState::Field::researchRunWaiting);

    // Two busy replies, then the turn is answered.
    script({{kRunAdvance, sequence({status(503), status(503), reply(advance("done"))})}});
    ASSERT_TRUE(awaitTask(s.runResearch(QStringLiteral("TCS"), 12)));
    EXPECT_EQ(countOf(kRunAdvance), 3);
    EXPECT_EQ(s.research().researchRunTurns, 1) << "retries belong to the same turn";
    EXPECT_FALSE(s.research().researchRunError.has_value());
    EXPECT_FALSE(s.research().researchRunWaiting);
    EXPECT_EQ(waiting->count, 2) << "raised once while busy, lowered once when answered";

    // Busy for good: the 90th busy reply ends the turn.
    script({{kRunAdvance, status(503)}});
    // The first half has already sent three requests, so the second is measured from here.
    const qsizetype before = countOf(kRunAdvance);
    ASSERT_TRUE(awaitTask(s.runResearch(QStringLiteral("TCS"), 12), 60s));
    // That is the first request and 89 retries, all within one turn; the limit of 12 turns plays
    // no part, as the different message shows.
    EXPECT_EQ(countOf(kRunAdvance) - before, 90);
    EXPECT_EQ(s.research().researchRunError,
              "The core is still busy with another turn. Press Start again once it finishes.");
    EXPECT_FALSE(s.research().researchRunWaiting);
    EXPECT_FALSE(s.research().researchRunSubject.has_value());
    EXPECT_FALSE(s.conn().lastError.has_value());
}

TEST_F(ResearchRun, StopDuringATurnLetsTheRequestFinishAndActsOnNothing)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    // One reply would ask for another turn and the other would set an error, so acting on either
    // one would show below.
    const QJsonObject replies[] = {reply(advance("stage"), 200, 0.4), reply(QJsonObject{{"detail", "late"}}, 500, 0.4)};
    for (const QJsonObject &late : replies) {
        SCOPED_TRACE(QJsonDocument(late).toJson(QJsonDocument::Compact).toStdString());
        script({{kRunAdvance, late}});
        const qsizetype advances = countOf(kRunAdvance);
        const qsizetype reloads = countOf(kRunState);
        auto run = s.runResearch(QStringLiteral("TCS"), 12);
        // Stop must come while the request is at the core; without this wait it could come before
        // the request was sent.
        ASSERT_TRUE(waitForRequests(kRunAdvance, advances + 1));
        s.stopResearchRun();
        EXPECT_FALSE(s.research().researchRunSubject.has_value()) << "Stop clears the marker at once";
        ASSERT_TRUE(awaitTask(std::move(run)));
        EXPECT_EQ(countOf(kRunAdvance), advances + 1);
        EXPECT_EQ(countOf(kRunState), reloads) << "a stopped run reloads nothing";
        EXPECT_FALSE(s.research().researchRunError.has_value()) << "and writes no message";
        // Stop leaves the turn count as it was.
        EXPECT_EQ(s.research().researchRunTurns, 1);
    }
}

TEST_F(ResearchRun, StopDuringABusyPauseEndsTheTurnWhenThePauseIsOver)
{
    // Must be set before makeState(), which copies the timings. The pause is long enough for Stop
    // to fall inside it.
    timing.runBusyPause = 400ms;
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    script({{kRunAdvance, status(503)}});
    auto run = s.runResearch(QStringLiteral("TCS"), 12);
    // The flag goes up on the busy reply, so seeing it means that the run is in its pause.
    ASSERT_TRUE(test::eventually([&] { return s.research().researchRunWaiting; }));
    s.stopResearchRun();
    // Stop lowers the flag at once, although the task itself ends only after the pause.
    EXPECT_FALSE(s.research().researchRunWaiting);
    ASSERT_TRUE(awaitTask(std::move(run)));
    EXPECT_EQ(countOf(kRunAdvance), 1) << "no retry after the pause";
    EXPECT_FALSE(s.research().researchRunError.has_value());
    EXPECT_FALSE(s.research().researchRunSubject.has_value());
}

// Whatever moves the ticket during a busy pause, not only Stop: the paused turn lowers the waiting flag itself
// when its pause is over, and leaves alone the flag of a later run that waits on the busy core meanwhile.
TEST_F(ResearchRun, ATicketMovedDuringABusyPauseEndsTheWaitWhenThePauseIsOver)
{
    timing.runBusyPause = 400ms;
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    script({{kRunAdvance, status(503)}});

    auto moved = s.runResearch(QStringLiteral("TCS"), 12);
    ASSERT_TRUE(test::eventually([&] { return s.research().researchRunWaiting; }));
    s.nextRunTicket(); // another caller's move, without the Stop action
    ASSERT_TRUE(awaitTask(std::move(moved)));
    // Nobody called Stop here, so the paused turn must have lowered the flag on finding its ticket
    // out of date.
    EXPECT_FALSE(s.research().researchRunWaiting);
    EXPECT_EQ(countOf(kRunAdvance), 1) << "no retry after the pause";
    EXPECT_FALSE(s.research().researchRunError.has_value());
    EXPECT_EQ(s.research().researchRunSubject, QStringLiteral("TCS")) << "the marker is left to the mover";

    // Clears the TCS marker that the moved run left, so that the next start finds no active run.
    s.stopResearchRun();
    auto stopped = s.runResearch(QStringLiteral("TCS"), 12);
    ASSERT_TRUE(test::eventually([&] { return s.research().researchRunWaiting; }));
    s.stopResearchRun();
    auto next = s.runResearch(QStringLiteral("INFY"), 12);
    // Stop has just lowered the flag, so it can only be up again because the INFY run met the busy
    // core.
    ASSERT_TRUE(test::eventually([&] { return s.research().researchRunWaiting; }));
    ASSERT_TRUE(awaitTask(std::move(stopped)));
    EXPECT_TRUE(s.research().researchRunWaiting) << "the next run still waits on the busy core";
    EXPECT_EQ(s.research().researchRunSubject, QStringLiteral("INFY"));
    // The script answers busy for good, so without this Stop the run would go on to its 90th busy
    // reply, about 36 seconds at 400 ms a pause.
    s.stopResearchRun();
    ASSERT_TRUE(awaitTask(std::move(next)));
    EXPECT_FALSE(s.research().researchRunWaiting);
}

TEST_F(ResearchRun, AStoppedRunsLateFailureLeavesTheNextRunAlone)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    // The first request answers late with a failure; the next run's request is answered at once.
    script({{kRunAdvance, sequence({reply(QJsonObject{{"detail", "late"}}, 500, 0.5), reply(advance("wait_for_input"))})}});
    auto stopped = s.runResearch(QStringLiteral("TCS"), 12);
    // Makes sure that the TCS request has taken the first, slow step of the sequence; otherwise
    // the INFY run could receive it.
    ASSERT_TRUE(waitForRequests(kRunAdvance, 1));
    s.stopResearchRun();
    // INFY ends with a message of its own, which gives the late failure something to overwrite if
    // the old run still wrote its result.
    ASSERT_TRUE(awaitTask(s.runResearch(QStringLiteral("INFY"), 12)));
    const QString needsInput = QStringLiteral("This stage needs operator-supplied evidence before it can continue.");
    EXPECT_EQ(s.research().researchRunError, needsInput);
    ASSERT_TRUE(awaitTask(std::move(stopped)));
    // Checked again once the late 500 has come in, since the first check could pass while it was
    // still on its way.
    EXPECT_EQ(s.research().researchRunError, needsInput);
    EXPECT_FALSE(s.research().researchRunSubject.has_value());
}

TEST_F(ResearchRun, KeepsItsOwnDossierWhileTheUserViewsAnother)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    // The user views INFY (id 99); the run is for TCS (id 7).
    script({{kRunState, sequence({reply(runDossierState("INFY", 99)), reply(runDossierState("TCS", 7))})},
            {"POST /research/redo_stage", reply(QJsonObject{{"ok", true}})}});
    // Redoing a stage serves here to load a dossier into the view: its reload takes the first step
    // of the sequence, INFY.
    ASSERT_EQ(awaitTask(s.redoStage(QStringLiteral("INFY"), QStringLiteral("moat"))), std::optional(true));
    ASSERT_EQ(s.research().researchDetail->dossier->id, 99);

    // The "stage" reply carries no dossier id, so the 7 expected in the later bodies can only come
    // from the run's reload.
    script({{kRunState, reply(runDossierState("TCS", 7))},
            {kRunAdvance, sequence({reply(QJsonObject{{"ok", true}, {"next_action", "stage"}}), status(503),
                                 reply(advance("done"))})}});
    ASSERT_TRUE(awaitTask(s.runResearch(QStringLiteral("TCS"), 12)));
    const auto advances = requestsTo(kRunAdvance);
    // Three requests but two turns: "stage", then a busy reply and its retry, which ends the run.
    ASSERT_EQ(advances.size(), 3);
    EXPECT_FALSE(bodyOf(advances[0]).contains(QStringLiteral("dossier_id"))) << "never the viewed dossier's id";
    EXPECT_EQ(bodyOf(advances[1]).value(QStringLiteral("dossier_id")), 7) << "from the run's own reload";
    EXPECT_EQ(bodyOf(advances[2]).value(QStringLiteral("dossier_id")), 7) << "the same after a busy reply";
    ASSERT_TRUE(s.research().researchDetail.has_value());
    EXPECT_EQ(s.research().researchDetail->dossier->subject, "INFY") << "the run's reloads never replace the view";
    EXPECT_EQ(s.research().researchDetail->dossier->id, 99);
}

TEST_F(ResearchRun, TakesTheDossierIdFromTheViewWhenItIsTheRunsSubject)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    script({{kRunState, reply(runDossierState("TCS", 12))}, {"POST /research/redo_stage", reply(QJsonObject{{"ok", true}})}});
    // Puts the TCS dossier with id 12 into the view before the run starts.
    ASSERT_EQ(awaitTask(s.redoStage(QStringLiteral("TCS"), QStringLiteral("moat"))), std::optional(true));
    script({{kRunAdvance, reply(QJsonObject{{"ok", true}, {"next_action", "done"}})}, {kRunState, reply(runDossierState("TCS", 12))}});
    ASSERT_TRUE(awaitTask(s.runResearch(QStringLiteral("TCS"), 12)));
    ASSERT_EQ(countOf(kRunAdvance), 1);
    // The run's first request already carries the id, before any reply or reload of its own could
    // supply it. This 12 is the dossier's id; the 12 given to runResearch() is the turn limit.
    EXPECT_EQ(bodyOf(requestsTo(kRunAdvance).first()).value(QStringLiteral("dossier_id")), 12);
}
