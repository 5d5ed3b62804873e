// The IPO run against the fake core: chat turns while the dossier is open and its stage cursor moves, busy
// replies, Stop during a turn and during a pause, and the IPO run beside a research run.
#include "StateFixture.h"
#include "support/Eventually.h"

#include <ipo/IPORunPrompt.h>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

const QString kIpoChat = QStringLiteral("POST /chat");
const QString kIPOState = QStringLiteral("GET /ipo/state");
const QString kAdvance = QStringLiteral("POST /research/advance");
const QString kOffering = QStringLiteral("ipo_7f3a");
const QString kName = QStringLiteral("Sahyadri Tea Estates Limited");

// The canned chat reply, after an optional delay.
QJsonObject chatAnswered(double delay = 0)
{
    QJsonObject r{{"status", 200}};
    if (delay > 0)
        r.insert(QStringLiteral("delay"), delay);
    return r;
}

// An IPO dossier state; a null cursor or status leaves the key out.
QJsonObject ipoState(const char *cursor, const char *status = "open")
{
    // A run takes a reloaded dossier as its own by the offering id, so this id equals kOffering.
    // Tests for other offerings must replace it.
    QJsonObject dossier{{"id", "dos_19"}, {"offering_id", "ipo_7f3a"}};
    // The key is left out altogether, not written as a JSON null, because the tests need a dossier
    // that says nothing about its cursor.
    if (cursor)
        dossier.insert(QStringLiteral("stage_cursor"), cursor);
    if (status)
        dossier.insert(QStringLiteral("status"), status);
    return {{"ok", true},
            {"offering", QJsonObject{{"offering_id", "ipo_7f3a"}, {"name", "Sahyadri Tea Estates Limited"}}},
            {"dossier", dossier}};
}

// Wraps the states as consecutive replies: the first request gets the first state, the second
// request the next one. One step therefore stands for one reload.
QJsonObject states(std::initializer_list<QJsonObject> steps)
{
    QJsonArray array;
    for (const QJsonObject &s : steps)
        array.append(QJsonObject{{"status", 200}, {"json", s}});
    return {{"sequence", array}};
}

} // namespace

class IPORun : public StateFixture
{};

// The run starts with no known cursor. Turn one moves it to "offer" and turn two to "financials".
// After turn three the cursor stands still and the status is "complete", so the run ends after
// three of its twelve turns.
TEST_F(IPORun, TurnsWhileTheCursorMovesUntilTheDossierIsSettled)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    script({{kIpoChat, chatAnswered()},
            {kIPOState, states({ipoState("offer"), ipoState("financials"), ipoState("financials", "complete")})}});

    ASSERT_TRUE(awaitTask(s.runIPOAnalysis(kOffering, kName, 12)));

    EXPECT_EQ(s.ipo().ipoRunTurns, 3);
    EXPECT_FALSE(s.ipo().ipoRunOfferingID.has_value());
    EXPECT_FALSE(s.ipo().ipoRunError.has_value());
    QStringList calls;
    for (const QString &line : requestLines())
        if (line == kIpoChat || line == kIPOState)
            calls << line;
    // The strict alternation shows that a turn's reload is requested before the next chat is sent;
    // the decision to go on depends on that reload.
    EXPECT_EQ(calls, (QStringList{kIpoChat, kIPOState, kIpoChat, kIPOState, kIpoChat, kIPOState}));
    const auto chats = requestsTo(kIpoChat);
    // The expected message is built with ipoRunPrompt itself, so a change of the prompt's wording
    // does not break this test, while a swapped name or offering does.
    EXPECT_EQ(bodyOf(chats.first()),
              (QJsonObject{{"message", ipoRunPrompt(kName, kOffering)}, {"session_id", "default"}}));
    EXPECT_EQ(queryOf(requestsTo(kIPOState).first()), (QJsonObject{{"offering_id", "ipo_7f3a"}}));
    ASSERT_TRUE(s.ipo().ipoDetail && s.ipo().ipoDetail->dossier);
    // The last reload is also what the page shows: nothing else was loaded before, so the run's
    // own states fill ipoDetail.
    EXPECT_EQ(s.ipo().ipoDetail->dossier->status, "complete");
}

TEST_F(IPORun, HowARunEnds)
{
    struct Case
    {
        const char *offering; // one per case, so no case starts from another's dossier
        QJsonObject chat;
        // One state for each expected reload, in order.
        QList<QJsonObject> ipoStates;
        int turns;
        // The run's own message, set when a chat turn fails. A failed reload does not count as a
        // failed run and goes to ipoError below.
        std::optional<QString> error;
        std::optional<QString> ipoError;
    };
    const QJsonObject ok = chatAnswered();
    // The end is judged by comparing the cursor before and after a turn. Unchanged: none to
    // "offer" is a move, "offer" to "offer" is not, so two turns. To absent: "offer" to none still
    // counts as a move, and none to none ends the run at turn three. A missing status does not
    // count as settled, while "complete" ends the run at turn one although the cursor moved. A
    // reload without a dossier, or a refused one, ends the run without a run message.
    const Case cases[] = {
        {"cursor-unchanged", ok, {ipoState("offer"), ipoState("offer")}, 2, std::nullopt, std::nullopt},
        {"cursor-absent", ok, {ipoState(nullptr)}, 1, std::nullopt, std::nullopt},
        {"cursor-to-absent", ok, {ipoState("offer"), ipoState(nullptr), ipoState(nullptr)}, 3, std::nullopt,
         std::nullopt},
        {"status-absent", ok, {ipoState("offer", nullptr), ipoState("offer", nullptr)}, 2, std::nullopt, std::nullopt},
        {"status-settled", ok, {ipoState("offer", "complete")}, 1, std::nullopt, std::nullopt},
        {"no-dossier", ok, {QJsonObject{{"ok", true}}}, 1, std::nullopt, std::nullopt},
        {"reload-fails", ok, {ipoState("offer"), QJsonObject{{"ok", false}, {"detail", "registry down"}}}, 2,
         std::nullopt, QStringLiteral("registry down")},
        {"turn-fails", QJsonObject{{"status", 500}, {"json", QJsonObject{{"detail", "llm down"}}}}, {ipoState("offer")},
         1, QStringLiteral("control API returned HTTP 500: llm down"), std::nullopt},
    };
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offering);
        const QString offering = QString::fromLatin1(c.offering);
        QJsonArray steps;
        // The step is taken by value because the cases are const and the ids inside it are
        // rewritten below.
        for (QJsonObject step : c.ipoStates) {
            QJsonObject dossier = step.value(QStringLiteral("dossier")).toObject();
            // A missing dossier reads as an empty object. Such steps, the bare ok and the refusal,
            // must reach the run unchanged; giving them a dossier would remove what their case is
            // about.
            if (!dossier.isEmpty()) {
                // The states were built for ipo_7f3a. Without the new id the run would treat them
                // as another offering's dossier and end too early.
                dossier.insert(QStringLiteral("offering_id"), offering);
                step.insert(QStringLiteral("dossier"), dossier);
                step.insert(QStringLiteral("offering"), QJsonObject{{"offering_id", offering}, {"name", "X"}});
            }
            steps.append(QJsonObject{{"status", 200}, {"json", step}});
        }
        script({{kIpoChat, c.chat}, {kIPOState, QJsonObject{{"sequence", steps}}}});
        // The request log grows over all cases, so the reloads are counted from this point.
        const qsizetype reloads = countOf(kIPOState);
        ASSERT_TRUE(awaitTask(s.runIPOAnalysis(offering, kName, 12)));
        EXPECT_EQ(s.ipo().ipoRunTurns, c.turns);
        EXPECT_EQ(countOf(kIPOState) - reloads, c.turns) << "one reload after every turn, answered or not";
        EXPECT_EQ(s.ipo().ipoRunError, c.error);
        EXPECT_EQ(s.ipo().ipoError, c.ipoError) << "the reload's message is the IPO page's";
        EXPECT_FALSE(s.ipo().ipoRunOfferingID.has_value());
        // Neither a failed turn nor a failed reload may spill over into the connection's error.
        EXPECT_FALSE(s.conn().lastError.has_value());
    }
}

TEST_F(IPORun, LimitsGuardsAndNoClient)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    // A limit of zero ends at once: no turn, no request and no message.
    ASSERT_TRUE(awaitTask(s.runIPOAnalysis(kOffering, kName, 0)));
    EXPECT_EQ(s.ipo().ipoRunTurns, 0);
    EXPECT_FALSE(s.ipo().ipoRunError.has_value());
    EXPECT_EQ(countOf(kIpoChat), 0);

    // Every turn moves the cursor: the limit ends the run, without a message.
    script({{kIPOState, states({ipoState("a"), ipoState("b"), ipoState("c")})}});
    // From no cursor to "a", then from "a" to "b": both turns make progress, so only the limit of
    // two stops the run. The state "c" is there for a third turn that must not happen.
    ASSERT_TRUE(awaitTask(s.runIPOAnalysis(kOffering, kName, 2)));
    EXPECT_EQ(s.ipo().ipoRunTurns, 2);
    EXPECT_FALSE(s.ipo().ipoRunError.has_value());
    EXPECT_FALSE(s.ipo().ipoRunOfferingID.has_value());

    // An active IPO run refuses a second one; an active research run refuses an IPO run.
    script({{kIpoChat, chatAnswered(0.4)},
            {kAdvance, QJsonObject{{"status", 200}, {"json", QJsonObject{{"ok", true}, {"next_action", "done"}}}, {"delay", 0.4}}},
            {kIPOState, QJsonObject{{"status", 200}, {"json", ipoState("a")}}}});
    // The delayed chat keeps this run active while the next line tries to start another. Its limit
    // of one lets it end by itself afterwards.
    auto ipo = s.runIPOAnalysis(kOffering, kName, 1);
    ASSERT_TRUE(awaitTask(s.runIPOAnalysis(QStringLiteral("ipo_other"), kName, 12)));
    // The marker still names the first offering, so the refused call returned without taking over
    // the run's state.
    EXPECT_EQ(s.ipo().ipoRunOfferingID, kOffering);
    // The IPO run has to be over before the research run starts; otherwise the refusal below could
    // come from the IPO run instead.
    ASSERT_TRUE(awaitTask(std::move(ipo)));
    auto research = s.runResearch(QStringLiteral("TCS"), 12);
    ASSERT_TRUE(awaitTask(s.runIPOAnalysis(kOffering, kName, 12)));
    EXPECT_FALSE(s.ipo().ipoRunOfferingID.has_value());
    ASSERT_TRUE(awaitTask(std::move(research)));
    // Two chats from the run with a limit of two and one from the run with a limit of one. The two
    // refused calls sent none.
    EXPECT_EQ(countOf(kIpoChat), 3);

    s.setClientForTesting(std::nullopt);
    ASSERT_TRUE(awaitTask(s.runIPOAnalysis(kOffering, kName, 12)));
    EXPECT_EQ(s.ipo().ipoRunTurns, 1);
    EXPECT_EQ(s.ipo().ipoRunError, "The local core is still starting.");
    EXPECT_FALSE(s.ipo().ipoRunOfferingID.has_value());
}

TEST_F(IPORun, BusyRepliesWaitThePauseAndGiveUpAtTheLimit)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    // Two busy replies, then an answer, all within one turn.
    QJsonArray steps{QJsonObject{{"status", 503}, {"body", ""}}, QJsonObject{{"status", 503}, {"body", ""}},
                     chatAnswered()};
    script({{kIpoChat, QJsonObject{{"sequence", steps}}}, {kIPOState, QJsonObject{{"status", 200}, {"json", ipoState(nullptr)}}}});
    auto waiting = watch(AppState::Field::ipoRunWaiting);
    ASSERT_TRUE(awaitTask(s.runIPOAnalysis(kOffering, kName, 12)));
    EXPECT_EQ(countOf(kIpoChat), 3);
    // Three chat requests but one turn: sending again after a 503 repeats the same turn and does
    // not use up the limit.
    EXPECT_EQ(s.ipo().ipoRunTurns, 1);
    EXPECT_FALSE(s.ipo().ipoRunError.has_value());
    // Two pauses, yet two changes in all: the flag goes up at the first busy reply, stays up
    // through the second and comes down once.
    EXPECT_EQ(waiting->count, 2);

    script({{kIpoChat, status(503)}, {kIPOState, QJsonObject{{"status", 200}, {"json", ipoState(nullptr)}}}});
    // The core stays busy for good, so this run goes through all of its retries and pauses. It is
    // given 60 s to finish.
    ASSERT_TRUE(awaitTask(s.runIPOAnalysis(kOffering, kName, 12), 60s));
    // The three requests of the first half, then 90 attempts before the run gives up.
    EXPECT_EQ(countOf(kIpoChat), 3 + 90);
    EXPECT_EQ(s.ipo().ipoRunError, "The core is still busy with another turn. Press Run Analysis again shortly.");
    EXPECT_FALSE(s.ipo().ipoRunWaiting);
    EXPECT_FALSE(s.ipo().ipoRunOfferingID.has_value());
}

TEST_F(IPORun, StopDuringATurnAndDuringAPause)
{
    // The pause has to be long enough for the polling below to see the waiting flag and for Stop
    // to fall inside the pause.
    timing.runBusyPause = 400ms;
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));

    // During a turn: the request finishes, the reload still runs, nothing else is sent and no message is set.
    script({{kIpoChat, QJsonObject{{"status", 500}, {"json", QJsonObject{{"detail", "late"}}}, {"delay", 0.4}}},
            {kIPOState, states({ipoState("a"), ipoState("b")})}});
    auto run = s.runIPOAnalysis(kOffering, kName, 12);
    // Stop must come after the chat has reached the core; an earlier one would test a run that has
    // not sent its turn yet.
    ASSERT_TRUE(waitForRequests(kIpoChat, 1));
    s.stopIPORun();
    EXPECT_FALSE(s.ipo().ipoRunOfferingID.has_value()) << "Stop clears the marker at once";
    ASSERT_TRUE(awaitTask(std::move(run)));
    EXPECT_EQ(countOf(kIpoChat), 1);
    // The 500 arrives after Stop. A run that is no longer current must not report it.
    EXPECT_FALSE(s.ipo().ipoRunError.has_value());

    // During a busy pause.
    script({{kIpoChat, status(503)}, {kIPOState, QJsonObject{{"status", 200}, {"json", ipoState("a")}}}});
    auto paused = s.runIPOAnalysis(kOffering, kName, 12);
    ASSERT_TRUE(test::eventually([&] { return s.ipo().ipoRunWaiting; }));
    s.stopIPORun();
    // Stop lowers the flag itself, before the paused turn has woken up.
    EXPECT_FALSE(s.ipo().ipoRunWaiting);
    ASSERT_TRUE(awaitTask(std::move(paused)));
    // One chat from each half. A retry after the pause would have made it three.
    EXPECT_EQ(countOf(kIpoChat), 2);
    EXPECT_FALSE(s.ipo().ipoRunError.has_value());
    EXPECT_FALSE(s.ipo().ipoRunOfferingID.has_value());
}

// Whatever moves the ticket during a busy pause, not only Stop: the paused turn lowers the waiting flag itself
// when its pause is over, and leaves alone the flag of a later run that waits on the busy core meanwhile.
TEST_F(IPORun, ATicketMovedDuringABusyPauseEndsTheWaitWhenThePauseIsOver)
{
    timing.runBusyPause = 400ms;
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    script({{kIpoChat, status(503)}, {kIPOState, QJsonObject{{"status", 200}, {"json", ipoState("a")}}}});

    auto moved = s.runIPOAnalysis(kOffering, kName, 12);
    ASSERT_TRUE(test::eventually([&] { return s.ipo().ipoRunWaiting; }));
    s.nextIPORunTicket(); // another caller's move, without the Stop action
    ASSERT_TRUE(awaitTask(std::move(moved)));
    EXPECT_FALSE(s.ipo().ipoRunWaiting);
    EXPECT_EQ(countOf(kIpoChat), 1) << "no retry after the pause";
    EXPECT_FALSE(s.ipo().ipoRunError.has_value());
    EXPECT_EQ(s.ipo().ipoRunOfferingID, kOffering) << "the marker is left to the mover";

    // The moved ticket ended the run but left its marker, and a set marker refuses a new run. Stop
    // clears it so that the next run can start.
    s.stopIPORun();
    auto stopped = s.runIPOAnalysis(kOffering, kName, 12);
    ASSERT_TRUE(test::eventually([&] { return s.ipo().ipoRunWaiting; }));
    s.stopIPORun();
    // Started while the stopped run is still asleep, so for a moment two turns are pausing and
    // share one waiting flag.
    auto next = s.runIPOAnalysis(kOffering, kName, 12);
    ASSERT_TRUE(test::eventually([&] { return s.ipo().ipoRunWaiting; }));
    // The older run wakes first, because its pause began earlier. It must notice that the flag now
    // belongs to a later run and leave it up.
    ASSERT_TRUE(awaitTask(std::move(stopped)));
    EXPECT_TRUE(s.ipo().ipoRunWaiting) << "the next run still waits on the busy core";
    EXPECT_EQ(s.ipo().ipoRunOfferingID, kOffering);
    // The core would stay busy through all the retries, so the last run is stopped rather than
    // waited out.
    s.stopIPORun();
    ASSERT_TRUE(awaitTask(std::move(next)));
    EXPECT_FALSE(s.ipo().ipoRunWaiting);
}

TEST_F(IPORun, BothRunsAtOnceStopOnOneLeavesTheOtherRunning)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    const QJsonObject slowChat = chatAnswered(0.3);
    // The action "stage" asks for another turn, so this research run would go on to its limit
    // unless it is stopped.
    const QJsonObject slowStage{{"status", 200},
                                {"json", QJsonObject{{"ok", true}, {"next_action", "stage"}}},
                                {"delay", 0.3}};
    script({{kIpoChat, slowChat},
            {kIPOState, states({ipoState("a"), ipoState("b"), ipoState("c"), ipoState("c")})},
            {kAdvance, slowStage}});

    // The IPO run first (an active research run would refuse it), then a research run beside it.
    auto ipo = s.runIPOAnalysis(kOffering, kName, 12);
    auto research = s.runResearch(QStringLiteral("TCS"), 12);
    // Stop is to hit a research turn that is under way, so the first advance request must have
    // arrived.
    ASSERT_TRUE(waitForRequests(kAdvance, 1));
    EXPECT_EQ(s.ipo().ipoRunOfferingID, kOffering) << "starting a research run does not end the IPO run";

    s.stopResearchRun();
    ASSERT_TRUE(awaitTask(std::move(research)));
    // The request under way finishes and no second one follows.
    EXPECT_EQ(countOf(kAdvance), 1);
    ASSERT_TRUE(awaitTask(std::move(ipo)));
    // None to "a", "a" to "b" and "b" to "c" are moves; "c" to "c" ends the run at turn four.
    EXPECT_EQ(s.ipo().ipoRunTurns, 4) << "the IPO run went on to its own end";
    EXPECT_FALSE(s.ipo().ipoRunOfferingID.has_value());

    // The other way round: Stop on the IPO page leaves the research run going.
    script({{kIpoChat, slowChat},
            {kIPOState, states({ipoState("x"), ipoState("y")})},
            {kAdvance, QJsonObject{{"sequence", QJsonArray{slowStage, slowStage,
                                                            QJsonObject{{"status", 200},
                                                                        {"json", QJsonObject{{"ok", true}, {"next_action", "done"}}}}}}}}});
    auto ipo2 = s.runIPOAnalysis(kOffering, kName, 12);
    auto research2 = s.runResearch(QStringLiteral("TCS"), 12);
    // Four chats belong to the first IPO run, so the fifth is the first turn of the second run.
    ASSERT_TRUE(waitForRequests(kIpoChat, 5));
    s.stopIPORun();
    ASSERT_TRUE(awaitTask(std::move(ipo2)));
    EXPECT_FALSE(s.ipo().ipoRunOfferingID.has_value());
    EXPECT_EQ(s.research().researchRunSubject, "TCS");
    ASSERT_TRUE(awaitTask(std::move(research2)));
    // Two replies ask for another stage and the third says "done", so the research run ends by
    // itself at turn three.
    EXPECT_EQ(s.research().researchRunTurns, 3);
    EXPECT_FALSE(s.research().researchRunError.has_value());
    EXPECT_FALSE(s.research().researchRunSubject.has_value());
}

TEST_F(IPORun, JudgesProgressOnlyFromItsOwnOffering)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));

    // A page holds another offering's dossier, at the very cursor this offering's first reload reports.
    QJsonObject other = ipoState("offer");
    // The offering and the dossier are both replaced whole, so that nothing in the state still
    // points to ipo_7f3a; the cursor stays "offer" on purpose.
    other.insert(QStringLiteral("offering"), QJsonObject{{"offering_id", "ipo_other"}, {"name", "Other"}});
    other.insert(QStringLiteral("dossier"), QJsonObject{{"offering_id", "ipo_other"}, {"stage_cursor", "offer"}});
    script({{kIPOState, QJsonObject{{"status", 200}, {"json", other}}}});
    ASSERT_TRUE(awaitTask(s.loadIPOState(QStringLiteral("ipo_other"), false)));
    ASSERT_TRUE(s.ipo().ipoDetail && s.ipo().ipoDetail->offering);

    // That held dossier counts as absent: the first turn moves the cursor from none to "offer".
    script({{kIpoChat, chatAnswered()}, {kIPOState, states({ipoState("offer"), ipoState("offer")})}});
    ASSERT_TRUE(awaitTask(s.runIPOAnalysis(kOffering, kName, 12)));
    // Had the held "offer" been taken as the starting cursor, the first turn would have shown no
    // move and ended the run at one. Starting from none gives two: none to "offer", then "offer"
    // to "offer".
    EXPECT_EQ(s.ipo().ipoRunTurns, 2);
    EXPECT_EQ(s.ipo().ipoDetail->offering->id, QStringLiteral("ipo_other")) << "the page's dossier stays on screen";

    // A reload that answers with another offering's state tells nothing about this one: the run ends there
    // instead of reading the other offering's cursor as its own.
    QJsonObject movedOther = other;
    // A cursor other than "offer" makes a wrong reading visible: it would pass for progress and
    // lead to a third turn, for which the "valuation" state is ready.
    movedOther.insert(QStringLiteral("dossier"), QJsonObject{{"offering_id", "ipo_other"}, {"stage_cursor", "valuation"}});
    script({{kIpoChat, chatAnswered()}, {kIPOState, states({ipoState("offer"), movedOther, ipoState("valuation")})}});
    ASSERT_TRUE(awaitTask(s.runIPOAnalysis(kOffering, kName, 12)));
    EXPECT_EQ(s.ipo().ipoRunTurns, 2);
    EXPECT_FALSE(s.ipo().ipoRunOfferingID.has_value());
}
