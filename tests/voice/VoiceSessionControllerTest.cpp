/*
 * Drives a real VoiceSessionController through opening, turns, stopping, closing and sign-out,
 * with test doubles on every side. A typical test opens a session, commits an utterance through
 * the transport, answers the waiting turn through the bridge and then polls until the controller
 * reaches the expected state. The controller works in coroutines, so nothing moves unless the
 * event loop runs, which the waiting helpers see to. Where a late result must have no effect, the
 * test first waits until the bridge has no call in flight and then allows a short window before it
 * looks.
 */
#include "VoiceDoubles.h"
#include "support/Eventually.h"

#include <platform/Clock.h>
#include <voice/VoiceContextRevision.h>
#include <voice/VoiceSessionController.h>

#include <QTest>

#include <gtest/gtest.h>

using namespace quorvanta;
using namespace quorvanta::testing;
using State = VoicePanelState;

namespace {

// Plays the app's side: it supplies the context and carries out the actions. Navigation, dossiers
// and chat clearing are recorded; the other actions give a fixed answer and leave no trace in
// calls.
class Screen final : public QObject, public VoiceSnapshotProviding, public VoiceActionExecuting
{
public:
    QStringList calls;
    QString surface = QStringLiteral("portfolio");

    // Built afresh from fixed values with no time in it, so a test that calls it gets the same
    // revision as the controller did.
    VoiceContextSnapshot voiceSnapshot() const override
    {
        VoiceContextSnapshot s;
        s.currentSurface = surface;
        s.activeJobs = {"TCS"};
        return s;
    }
    QStringList voiceRecognitionHints() const override { return {"TCS", "HDFCBANK"}; }

    void voiceNavigate(NavItem page) override { calls << "navigate " + NavItems::rawValue(page); }
    void voiceShowSettings(SettingsPane) override {}
    bool voiceOpenHolding(const QString &) override { return true; }
    bool voiceOpenResearchResult() override { return true; }
    // Takes a moment, as opening a dossier with the core does.
    QCoro::Task<VoiceActionResult> voiceOpenDossier(QString subject) override
    {
        // Recorded before the wait, so this entry means that the action has begun, not that it is
        // done. Tests use that moment to act while it is still running.
        calls << "dossier " + subject;
        co_await aTurn(30);
        co_return VoiceActionResult{true, "Opened the dossier for " + subject};
    }
    QCoro::Task<VoiceActionResult> voiceStartResearch(QString) override { co_return VoiceActionResult{}; }
    QCoro::Task<VoiceActionResult> voiceRestartResearch(QString) override { co_return VoiceActionResult{}; }
    QCoro::Task<bool> voiceRecheckProviders() override { co_return true; }
    QCoro::Task<bool> voiceReloadPortfolio() override { co_return true; }
    QCoro::Task<bool> voiceClearChat() override
    {
        calls << "clear";
        co_return true;
    }
};

// Navigation and dossier actions are sent with an empty revision in these tests and still run;
// clearing the chat is sent with the revision of its own turn.
VoiceClientAction clientAction(QString id, QString call, QString revision, QMap<QString, QString> arguments = {})
{
    VoiceClientAction a;
    a.actionId = std::move(id);
    a.callId = std::move(call);
    a.contextRevision = std::move(revision);
    a.arguments = std::move(arguments);
    return a;
}

class VoiceControllerTest : public ::testing::Test
{
protected:
    VoiceControllerTest()
    {
        VoiceSessionController::Services services;
        // A function that reads the fixture's member, not a fixed pointer: a test can replace
        // bridge between sessions and the next session reaches the new one.
        services.bridge = [this] { return bridge; };
        services.transport = transport;
        services.permissions = permissions;
        services.capture = capture;
        services.speaker = speaker;
        // Short, so the time-out tests end quickly, yet twice the 30 ms that opening a dossier
        // takes.
        services.turnWatch = std::chrono::milliseconds(60);
        controller = std::make_unique<VoiceSessionController>(services, &screen, &screen, &screen, &screen);
    }
    ~VoiceControllerTest() override
    {
        // Nothing may stay suspended past the test: stop listening and end the turns still waiting.
        QCoro::waitFor(controller->shutdown());
        // A test may have replaced bridge and left turns waiting on the first one. When it has
        // not, both names mean the same object, and the second pass finds nothing to cancel.
        for (const auto &used : {bridge, firstBridge})
            used->cancelWaiting();
        // Every call of the fakes has returned to the controller, which has run on to its end.
        (void)QTest::qWaitFor([&] { return bridge->idle() && firstBridge->idle(); }, quorvanta::test::kHungAfterMs);
    }

    // Returns void because gtest's ASSERT macros leave the function they stand in.
    void openListening()
    {
        QCoro::waitFor(controller->open());
        ASSERT_EQ(controller->state(), State::listening);
    }
    // Says an utterance and waits until its turn reached the core.
    void say(const QString &text)
    {
        // The count is taken before the event, so a turn from an earlier utterance cannot satisfy
        // the wait. The controller reads its event stream in its own time, so the request is not
        // there as soon as the event is pushed.
        const auto before = bridge->turns.size();
        transport->emitEvent(VoiceTransportEvent::committed(text));
        ASSERT_TRUE(test::eventually([&] { return bridge->turns.size() > before; }));
    }
    // With no actions the field stays unset, like a reply without that key, instead of holding an
    // empty list.
    VoiceTurnResponse reply(QString speech, QList<VoiceClientAction> actions = {})
    {
        VoiceTurnResponse r;
        r.speechText = std::move(speech);
        if (!actions.isEmpty())
            r.clientActions = std::move(actions);
        return r;
    }
    // Succeeds at once if the state already holds, so it proves an arrival only when the
    // controller was in another state before.
    bool settle(State state) { return QTest::qWaitFor([&] { return controller->state() == state; }, quorvanta::test::kHungAfterMs); }

    Screen screen;
    std::shared_ptr<FakeVoiceBridge> bridge = std::make_shared<FakeVoiceBridge>();
    // Keeps the original bridge reachable for the destructor when a test puts another one in its
    // place.
    const std::shared_ptr<FakeVoiceBridge> firstBridge = bridge;
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<FakePermissions> permissions = std::make_shared<FakePermissions>();
    std::shared_ptr<FakeCapture> capture = std::make_shared<FakeCapture>();
    std::shared_ptr<FakeSpeaker> speaker = std::make_shared<FakeSpeaker>();
    // Declared last and so destroyed first, while the screen it was given by plain pointer still
    // exists.
    std::unique_ptr<VoiceSessionController> controller;
};

} // namespace

// The full path of one good turn: recognition hints, audio, captions, the request, a spoken reply,
// two actions that run at once and a third that waits for the user.
TEST_F(VoiceControllerTest, OpenTurnReplyWithActionsAndReceipts)
{
    openListening();
    EXPECT_EQ(controller->sessionID(), "session-1");
    EXPECT_EQ(transport->calls, QStringList{"start en-IN"});
    EXPECT_EQ(transport->hints, (QStringList{"TCS", "HDFCBANK"}));
    // Needed before the sink is called, since the sink is set by a successful start.
    ASSERT_TRUE(capture->running);
    capture->sink(QByteArray("pcm"));
    EXPECT_EQ(transport->received, QList<QByteArray>{QByteArray("pcm")});

    // A partial text changes the caption and the state; the request follows from the committed
    // text below.
    transport->emitEvent(VoiceTransportEvent::partial("how is"));
    ASSERT_TRUE(settle(State::transcribing));
    EXPECT_EQ(controller->userCaption(), "how is");

    say("how is TCS");
    EXPECT_EQ(controller->state(), State::thinking);
    const VoiceTurnRequest sent = bridge->turns.last();
    EXPECT_EQ(sent.sessionId, "session-1");
    EXPECT_EQ(sent.locale, "en-IN");
    // Computed here from the same screen, so the controller must have sent the revision of the
    // context it really took.
    EXPECT_EQ(sent.contextRevision, voiceContextRevision(screen.voiceSnapshot()));
    EXPECT_EQ(sent.clientContext.contextRevision, sent.contextRevision);

    const QString revision = sent.contextRevision;
    // The speech has blanks and a line feed around it to show that both caption and spoken text
    // are trimmed. Two navigations can run straight away; clearing the chat needs a confirmation
    // first.
    VoiceTurnResponse answer = reply("  TCS is up 1.2 percent.\n",
                                     {clientAction("app_navigate", "a1", "", {{"target", "news"}}),
                                      clientAction("app_navigate", "a2", "", {{"target", "chat"}}),
                                      clientAction("chat_clear_history", "a3", revision)});
    VoiceDataPoint point;
    point.field = "price";
    point.value = "3,912.40";
    answer.dataPoints = QList<VoiceDataPoint>{point};
    bridge->answer(answer);
    ASSERT_TRUE(settle(State::speaking));
    // Two receipts for three actions: the third has no outcome until it is confirmed.
    ASSERT_TRUE(test::eventually([&] { return bridge->postedReceipts.size() == 2; }));
    EXPECT_EQ(controller->state(), State::speaking);
    EXPECT_EQ(controller->agentCaption(), "TCS is up 1.2 percent.");
    EXPECT_EQ(speaker->spoken, QStringList{"TCS is up 1.2 percent."});
    ASSERT_EQ(controller->dataPoints().size(), 1);
    // Newest first on screen, posted in routing order.
    ASSERT_EQ(controller->receipts().size(), 2);
    // The second action ran last and so stands first on screen, while the posted order below is
    // a1, then a2.
    EXPECT_EQ(controller->receipts().at(0).callId, "a2");
    EXPECT_EQ(bridge->calls.filter("receipt"), (QStringList{"receipt a1", "receipt a2"}));
    ASSERT_TRUE(controller->router().pendingConfirmation());

    // Confirming runs the held action, puts its receipt at the front and posts it under the same
    // session.
    QCoro::waitFor(controller->confirmPending());
    EXPECT_EQ(controller->receipts().at(0).status, ActionReceipt::Status::confirmed);
    EXPECT_EQ(screen.calls, (QStringList{"navigate news", "navigate chat", "clear"}));
    EXPECT_EQ(bridge->receiptSessions.last(), "session-1");

    speaker->finishUtterance();
    // Checked with no wait: once routing is over, the end of speech changes the state directly.
    EXPECT_EQ(controller->state(), State::listening);
}

TEST_F(VoiceControllerTest, FailedTurnsAndBlankAnswers)
{
    openListening();
    // Caption and spoken text are listed apart because a blank answer makes them differ.
    struct Case
    {
        std::expected<VoiceTurnResponse, VoiceCallError> reply;
        QString caption;
        QString spoken;
    };
    // A speech text of spaces counts as no answer. The display text does not take its place: the
    // caption stays empty and the general failure sentence is spoken.
    VoiceTurnResponse blank;
    blank.speechText = "   ";
    blank.displayText = "words that are not used";
    // A bridge error of a known kind has its own sentence. A failure without one gets the general
    // sentence, and its detail, "timed out", is not shown to the user.
    const QList<Case> cases = {
        {std::unexpected(VoiceCallError{VoiceBridgeError{VoiceBridgeError::Kind::rateLimited, 429}, "", false}),
         "The voice session reached its usage ceiling. Try again later, or type your question.",
         "The voice session reached its usage ceiling. Try again later, or type your question."},
        {std::unexpected(VoiceCallError{VoiceBridgeError{VoiceBridgeError::Kind::disabled, 404}, "", false}),
         "Voice mode is turned off.", "Voice mode is turned off."},
        {std::unexpected(VoiceCallError{std::nullopt, "timed out", false}),
         "I could not complete that request. Nothing was changed.",
         "I could not complete that request. Nothing was changed."},
        {blank, "", "I could not complete that request. Nothing was changed."},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so the comparison below also proves that exactly one sentence was
        // spoken.
        speaker->spoken.clear();
        say("again");
        bridge->answer(c.reply);
        ASSERT_TRUE(settle(State::speaking));
        EXPECT_EQ(controller->agentCaption(), c.caption);
        EXPECT_EQ(speaker->spoken, QStringList{c.spoken});
        // Ends the speech, which takes the panel out of speaking; otherwise the next case's
        // settle() could succeed on the old state.
        speaker->finishUtterance();
    }

    // Aborted: "Stopped.", back to listening, the earlier data points stay.
    say("stop that");
    VoiceTurnResponse aborted;
    // The exit reason alone marks the turn as stopped; the reply carries no speech and no error.
    aborted.exitReason = "aborted";
    bridge->answer(aborted);
    ASSERT_TRUE(settle(State::listening));
    EXPECT_EQ(controller->agentCaption(), "Stopped.");
}

TEST_F(VoiceControllerTest, StopDropsTheLateReplyAndAbortsOnce)
{
    openListening();
    say("first");
    // Returns to listening while the core's turn is still unanswered, since the fake's abort does
    // not end the turn it names.
    QCoro::waitFor(controller->stopTurn());
    EXPECT_EQ(controller->state(), State::listening);
    EXPECT_EQ(bridge->calls.filter("abort"), QStringList{"abort last"});
    // Goes to the stopped turn, which is still waiting in the bridge.
    bridge->answer(reply("late answer"));
    // The late turn has come back to the controller; then a window in which nothing of it may show or be spoken.
    ASSERT_TRUE(test::eventually([&] { return bridge->idle(); }));
    QTest::qWait(20);
    EXPECT_TRUE(controller->agentCaption().isEmpty());
    EXPECT_TRUE(speaker->spoken.isEmpty());
    // With no turn running, a second stop sends no further abort.
    QCoro::waitFor(controller->stopTurn());
    EXPECT_EQ(bridge->calls.filter("abort").size(), 1);
}

TEST_F(VoiceControllerTest, TheTurnWatchRaisesTimedOutAndTheTurnGoesOn)
{
    openListening();
    say("slow");
    // The test holds the answer back, so the 60 ms watch runs out. That raises a flag and does not
    // end the turn: the state stays thinking.
    ASSERT_TRUE(test::eventually([&] { return controller->timedOut(); }));
    EXPECT_EQ(controller->state(), State::thinking);
    bridge->answer(reply("finally"));
    ASSERT_TRUE(settle(State::speaking));
    // The reply is shown and spoken as usual, and its arrival does not lower the flag.
    EXPECT_TRUE(controller->timedOut());
}

// A reply of a closed session that arrives during the next session's turn is dropped and changes nothing: that
// turn keeps its own watch.
TEST_F(VoiceControllerTest, ALateReplyOfAClosedSessionLeavesTheNextTurnsWatchRunning)
{
    openListening();
    say("first question");
    // Closes with the first turn unanswered, so its gate stays at the head of the bridge's queue.
    QCoro::waitFor(controller->close());
    bridge->sessionToGive = "session-2";
    openListening();
    say("second question");
    // Answers go to the oldest waiting turn, which is the one from the closed session, not the
    // question just asked.
    bridge->answer(reply("the first session's answer"));
    // The first session's turn has come back to the controller; then a window in which it may change nothing.
    ASSERT_TRUE(test::eventually([&] { return bridge->turns.size() == 2 && bridge->inFlight == 1; }));
    QTest::qWait(5);
    EXPECT_EQ(controller->state(), State::thinking);
    EXPECT_TRUE(controller->agentCaption().isEmpty());
    EXPECT_TRUE(speaker->spoken.isEmpty());
    // The watch must still fire for the second turn. If the dropped reply had stopped it, this
    // wait would run to its limit.
    ASSERT_TRUE(test::eventually([&] { return controller->timedOut(); })) << "the second turn never timed out";
    EXPECT_EQ(controller->state(), State::thinking);
}

// Speech that ends while a slow action is still routed brings the panel back to listening once routing ends;
// speech that ends after routing does so too.
TEST_F(VoiceControllerTest, SpeechEndingWhileActionsAreRoutedNeverLeavesThePanelSpeaking)
{
    openListening();
    // Both orders run in one session, so the second round also shows that the first left the panel
    // usable.
    for (const bool endsDuringRouting : {true, false}) {
        SCOPED_TRACE(endsDuringRouting ? "speech ends during routing" : "speech ends after routing");
        // The first round's dossier entry would otherwise satisfy the wait in the second before
        // its action had begun.
        screen.calls.clear();
        say("open the TCS dossier");
        bridge->answer(reply("Opening it.", {clientAction("app_open_dossier", endsDuringRouting ? "r1" : "r2", "",
                                                          {{"subject", "TCS"}})}));
        // From here the dossier action has about 30 ms left, and in the first round the speech
        // ends inside that time.
        ASSERT_TRUE(test::eventually([&] { return screen.calls.contains("dossier TCS"); }));
        EXPECT_EQ(controller->state(), State::speaking);
        if (endsDuringRouting)
            speaker->finishUtterance();
        // Receipts add up over the rounds: one after the first, two after the second.
        ASSERT_TRUE(test::eventually([&] { return bridge->postedReceipts.size() == (endsDuringRouting ? 1 : 2); }));
        // The receipts' calls have come back to the controller.
        ASSERT_TRUE(test::eventually([&] { return bridge->idle(); }));
        if (!endsDuringRouting) {
            EXPECT_EQ(controller->state(), State::speaking);
            speaker->finishUtterance();
        }
        // In the first round the end of speech came too early to change the state itself, so it
        // must have been remembered and applied when routing ended.
        EXPECT_EQ(controller->state(), State::listening);
    }
}

TEST_F(VoiceControllerTest, OpenFailures)
{
    // Permission is refused in both of the first two attempts. The missing microphone is what
    // selects the message here, and once it is cleared the same refusal gives the permission
    // message.
    permissions->granted = false;
    permissions->missing = true;
    QCoro::waitFor(controller->open());
    EXPECT_EQ(controller->state(), State::error);
    EXPECT_EQ(controller->errorMessage(), VoiceSessionController::noMicrophoneMessage());
    // An error has to be closed before another open can do anything, hence the close between the
    // attempts.
    QCoro::waitFor(controller->close());
    permissions->missing = false;
    QCoro::waitFor(controller->open());
    EXPECT_EQ(controller->errorMessage(), VoiceSessionController::microphoneMessage());
    QCoro::waitFor(controller->open());
    EXPECT_EQ(bridge->calls, QStringList{}); // open in error does nothing
    QCoro::waitFor(controller->close());
    EXPECT_EQ(controller->state(), State::closed);
    EXPECT_TRUE(bridge->calls.filter("end").isEmpty()); // no session was made

    permissions->granted = true;
    bridge->createFailure = VoiceCallError{VoiceBridgeError{VoiceBridgeError::Kind::disabled, 404}, "", false};
    QCoro::waitFor(controller->open());
    EXPECT_EQ(controller->errorMessage(), "Voice mode is turned off.");
    QCoro::waitFor(controller->close());

    // A failure with no bridge error behind it is shown as the core still starting, and its own
    // text is not used.
    bridge->createFailure = VoiceCallError{std::nullopt, "refused", false};
    QCoro::waitFor(controller->open());
    EXPECT_EQ(controller->errorMessage(), VoiceSessionController::coreStartingMessage());
    QCoro::waitFor(controller->close());

    bridge->createFailure.reset();
    // Creation succeeds without an id and recognition then fails to start. That stops the open
    // after the session exists but before capture begins, so there is still a session to end.
    bridge->sessionToGive.reset();
    transport->startFailure = VoiceTransportError::unavailable;
    QCoro::waitFor(controller->open());
    EXPECT_EQ(controller->errorMessage(), VoiceSessionController::recognitionMessage());
    EXPECT_FALSE(capture->running);
    // An id of our own, upper-case, ended by close.
    const QString own = controller->sessionID();
    // 36 characters is the length of a UUID in text form without braces: 32 hex digits and four
    // hyphens.
    EXPECT_EQ(own.size(), 36);
    EXPECT_EQ(own, own.toUpper());
    QCoro::waitFor(controller->close());
    // A session under the controller's own id is ended like one named by the core.
    EXPECT_EQ(bridge->calls.last(), "end " + own);
}

TEST_F(VoiceControllerTest, CloseDuringOpenStopsEverything)
{
    // Holds the open at session creation, the point where a close can come between the request and
    // its reply.
    bridge->holdCreate = true;
    // The task is kept, not awaited, so that the test can close in the meantime and wait for the
    // open afterwards.
    auto opening = controller->open();
    ASSERT_TRUE(test::eventually([&] { return bridge->calls.contains("create"); }));
    QCoro::waitFor(controller->close());
    EXPECT_EQ(controller->state(), State::closed);
    // The core's reply now reaches an open whose panel is already closed. It must go no further
    // than ending the session it was given: no recognition, no capture.
    bridge->releaseCreate();
    QCoro::waitFor(std::move(opening));
    EXPECT_EQ(controller->state(), State::closed);
    EXPECT_FALSE(capture->running);
    EXPECT_FALSE(transport->running);
    EXPECT_TRUE(transport->calls.filter("start").isEmpty());
    // The session the core made meanwhile is ended.
    EXPECT_EQ(bridge->calls.last(), "end session-1");
}

TEST_F(VoiceControllerTest, SignOutDuringATurnDropsTheReplyAndLeavesNothingListening)
{
    openListening();
    say("what about INFY");
    // Unlike close(), shutdown() sends no end call to the core, as the check on the recorded calls
    // below shows.
    QCoro::waitFor(controller->shutdown());
    EXPECT_EQ(controller->state(), State::closed);
    EXPECT_FALSE(capture->running);
    EXPECT_FALSE(transport->running);
    EXPECT_TRUE(bridge->calls.filter("end").isEmpty());
    // The reply carries an action as well as speech, so the test also proves that a late reply
    // cannot move the screen.
    bridge->answer(reply("INFY is flat", {clientAction("app_navigate", "s1", "", {{"target", "news"}})}));
    // The late turn has come back to the closed controller; then a window in which it may act on nothing.
    ASSERT_TRUE(test::eventually([&] { return bridge->idle(); }));
    QTest::qWait(20);
    EXPECT_EQ(controller->state(), State::closed);
    EXPECT_TRUE(screen.calls.isEmpty());
}

TEST_F(VoiceControllerTest, APendingCardIsDeniedToItsOwnSessionWhenVoiceCloses)
{
    openListening();
    say("clear my chat");
    // Carries the revision the turn was sent with, and the action is then held for the user's
    // decision instead of being run.
    bridge->answer(reply("Shall I clear it?", {clientAction("chat_clear_history", "c1", bridge->turns.last().contextRevision)}));
    ASSERT_TRUE(settle(State::speaking));
    ASSERT_TRUE(controller->router().pendingConfirmation());

    // Closing decides the open question for the user: the held action is denied, and that outcome
    // is posted like any other.
    QCoro::waitFor(controller->close());
    EXPECT_FALSE(controller->router().pendingConfirmation());
    ASSERT_FALSE(bridge->postedReceipts.isEmpty());
    EXPECT_EQ(bridge->postedReceipts.last().callId, "c1");
    EXPECT_EQ(bridge->postedReceipts.last().status, ActionReceipt::Status::denied);
    EXPECT_EQ(bridge->receiptSessions.last(), "session-1");
    // The denial must be sent before the end call, while the session it belongs to is still open.
    const auto endAt = bridge->calls.indexOf("end session-1");
    EXPECT_GT(endAt, bridge->calls.indexOf("receipt c1"));

    // The next session starts clean; Confirm has nothing to run.
    bridge->sessionToGive = "session-2";
    openListening();
    // Confirming with nothing pending must be harmless; if the old card had survived the close,
    // this would clear the chat.
    QCoro::waitFor(controller->confirmPending());
    EXPECT_FALSE(screen.calls.contains("clear"));
}

TEST_F(VoiceControllerTest, ACoreRestartBetweenSessionsUsesTheNewClient)
{
    openListening();
    QCoro::waitFor(controller->close());
    auto restarted = std::make_shared<FakeVoiceBridge>();
    restarted->sessionToGive = "after-restart";
    // Kept so the test can show that no turn went to the old bridge.
    auto old = bridge;
    // Replaces just the fixture's pointer; the controller is told nothing and gets the new bridge
    // when it next asks its service.
    bridge = restarted;
    openListening();
    EXPECT_EQ(controller->sessionID(), "after-restart");
    say("hello");
    EXPECT_EQ(restarted->turns.size(), 1);
    EXPECT_EQ(old->turns.size(), 0);
}

TEST_F(VoiceControllerTest, ClosingWhileActionsRunKeepsTheirOutcomeOutOfTheNextSession)
{
    openListening();
    say("open the TCS dossier");
    bridge->answer(reply("Opening it.", {clientAction("app_open_dossier", "o1", "", {{"subject", "TCS"}})}));
    // The action has begun and is inside its 30 ms wait when the close below comes.
    ASSERT_TRUE(test::eventually([&] { return screen.calls.contains("dossier TCS"); }));
    QCoro::waitFor(controller->close());
    // Every call has come back to the closed controller; then a window in which the action's outcome may go nowhere.
    ASSERT_TRUE(test::eventually([&] { return bridge->idle(); }));
    // Twice the length of the dossier action, which is not a bridge call and so is not covered by
    // the idle() check above.
    QTest::qWait(60);
    EXPECT_EQ(controller->state(), State::closed) << "the reply applied after close never sets speaking";
    EXPECT_TRUE(controller->receipts().isEmpty());
    // The finished action leaves no trace, neither on screen nor as a receipt posted for a session
    // that is over.
    EXPECT_TRUE(bridge->postedReceipts.isEmpty());

    bridge->sessionToGive = "session-2";
    openListening();
    // The new session is open and its calls have come back; then a window in which no old outcome may arrive.
    ASSERT_TRUE(test::eventually([&] { return bridge->idle(); }));
    QTest::qWait(60);
    // An outcome carried over would appear here as a receipt, since the new session has run no
    // action of its own.
    EXPECT_TRUE(controller->receipts().isEmpty());
}

#include "moc_VoiceDoubles.cpp"
