/*
 * Drives voice mode through the app state against the fake core, with doubles in place of speech
 * transport, permissions, microphone and speaker. The first group of tests calls the operations a
 * voice action can trigger and follows the controller through open, close and sign-out. The second
 * group runs whole turns: a committed utterance becomes a turn request, the scripted reply is
 * spoken, and its actions run, wait on a card or are refused, with a receipt posted to the core
 * for each outcome. Replies must be scripted before the utterance they answer, and the core must
 * be connected before voice can open.
 */
#include "StateFixture.h"
#include "support/Eventually.h"
#include "voice/VoiceDoubles.h"

#include <voice/VoiceActionCatalog.h>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

// The fixture shares ownership of the doubles with the app, so a test can still read them after
// the controller is gone, as the sign-out checks do.
class VoiceServicesTest : public StateFixture
{
protected:
    AppState &makeVoiceState()
    {
        AppState::Dependencies deps = stateDependencies();
        // The factory reads the members when it is called, not when it is installed, so it hands
        // out whichever doubles the fixture holds at that moment.
        deps.voiceServices = [this] {
            VoiceSessionController::Services services;
            services.transport = transport;
            services.permissions = permissions;
            services.capture = capture;
            services.speaker = speaker;
            return services;
        };
        return makeState(std::move(deps));
    }

    std::shared_ptr<quorvanta::testing::FakeTransport> transport = std::make_shared<quorvanta::testing::FakeTransport>();
    std::shared_ptr<quorvanta::testing::FakePermissions> permissions = std::make_shared<quorvanta::testing::FakePermissions>();
    std::shared_ptr<quorvanta::testing::FakeCapture> capture = std::make_shared<quorvanta::testing::FakeCapture>();
    std::shared_ptr<quorvanta::testing::FakeSpeaker> speaker = std::make_shared<quorvanta::testing::FakeSpeaker>();
};

} // namespace

TEST_F(VoiceServicesTest, SnapshotAndHintsFollowTheScreen)
{
    AppState &app = makeVoiceState();
    // The default of -1 tells a missing count from a real 0: before anything is loaded the key
    // must already be there.
    EXPECT_EQ(app.voiceSnapshot().portfolioSummary.value("holding_count", -1), 0);
    EXPECT_TRUE(app.voiceRecognitionHints().isEmpty());

    ASSERT_TRUE(connect());
    // No subject is passed to the research load below, so the focused entity expected later, TCS,
    // is the first of these two dossiers.
    script({{"GET /research/state",
             QJsonObject{{"json", QJsonObject{{"ok", true},
                                              {"dossiers", QJsonArray{QJsonObject{{"id", 1}, {"subject", "TCS"}},
                                                                      QJsonObject{{"id", 2}, {"subject", "INFY"}}}}}}}}});
    awaitTask(app.loadPortfolioOverview(false));
    awaitTask(app.loadResearch(std::nullopt));
    app.setSelection(NavItem::research);

    const VoiceContextSnapshot snapshot = app.voiceSnapshot();
    EXPECT_EQ(snapshot.currentSurface, "research");
    EXPECT_EQ(snapshot.focusedEntity, "TCS");
    EXPECT_EQ(snapshot.client, "macos");
    EXPECT_EQ(snapshot.appVersion, "1.0.0");
    EXPECT_EQ(snapshot.portfolioSummary.value("holding_count"), 4);
    EXPECT_TRUE(snapshot.activeJobs.isEmpty());
    // Only the number of actions is compared, so an action added to the catalog needs no change
    // here.
    EXPECT_EQ(snapshot.allowedActionIds.size(), VoiceActionCatalog::all().size());
    // The list is compared in order. TCS is absent although its dossier is loaded and focused, so
    // a dossier alone does not make a hint; the four names match the holding count of 4.
    EXPECT_EQ(app.voiceRecognitionHints(), (QStringList{"AAPL", "CASH-INR", "HDFCBANK", "INFY"}));
}

TEST_F(VoiceServicesTest, ExecutorOperations)
{
    AppState &app = makeVoiceState();
    ASSERT_TRUE(connect());

    // A name of spaces and a line break counts as blank and is refused.
    EXPECT_FALSE(app.voiceOpenHolding(" \n "));
    // The screen is moved away first, so that the switch to the portfolio below can be seen.
    app.setSelection(NavItem::news);
    EXPECT_TRUE(app.voiceOpenHolding("notheld"));
    EXPECT_EQ(app.shell().selection, NavItem::portfolio);

    // A blank name is answered with a sentence to speak, and the check on the open route shows
    // that the core is not asked.
    const auto empty = awaitTask(app.voiceStartResearch("  "));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->summary, "I need a company name to start research.");
    EXPECT_FALSE(empty->ok);
    EXPECT_TRUE(core.requestsTo("POST /research/open").isEmpty());

    // " tcs " is trimmed and put in upper case before use: the request body and the spoken summary
    // both carry "TCS".
    const auto opened = awaitTask(app.voiceOpenDossier(" tcs "));
    ASSERT_TRUE(opened);
    EXPECT_EQ(app.shell().selection, NavItem::research);
    ASSERT_EQ(core.requestsTo("POST /research/open").size(), 1);
    EXPECT_EQ(FakeCore::bodyOf(core.requestsTo("POST /research/open").last()).value("subject"), "TCS");
    EXPECT_EQ(opened->summary, "Opened the dossier for TCS");
    EXPECT_TRUE(opened->ok);

    // The core's "busy" does not reach the summary; the user hears a fixed sentence for the failed
    // operation.
    script({{"POST /research/restart", QJsonObject{{"status", 409}, {"json", QJsonObject{{"error", "busy"}}}}}});
    const auto restarted = awaitTask(app.voiceRestartResearch("tcs"));
    ASSERT_TRUE(restarted);
    EXPECT_FALSE(restarted->ok);
    EXPECT_EQ(restarted->summary, "I couldn't restart that research.");

    script({{"DELETE /chat/history", QJsonObject{{"status", 500}}}});
    // Comparing with an optional tells an answer of false from no answer at all, which a plain
    // truth test would mix up.
    EXPECT_EQ(awaitTask(app.voiceClearChat()), std::optional<bool>(false));
    script({});
    EXPECT_EQ(awaitTask(app.voiceReloadPortfolio()), std::optional<bool>(true));
    EXPECT_EQ(awaitTask(app.voiceRecheckProviders()), std::optional<bool>(true));
}

// A reload answers whether the core answered: the same snapshot as the one a poll showed a moment ago is the
// portfolio as it is (it was reported as a failure), and a refused read is a failure.
TEST_F(VoiceServicesTest, AReloadOfAnUnchangedPortfolioSucceedsAndARefusedOneFails)
{
    AppState &app = makeVoiceState();
    ASSERT_TRUE(connect());
    // This load puts a snapshot in place, so the voice reload that follows reads the same data
    // again.
    awaitTask(app.loadPortfolioState());
    ASSERT_TRUE(app.portfolio().portfolioSnapshot);
    const qsizetype reads = core.requestsTo("GET /portfolio/state").size();
    EXPECT_EQ(awaitTask(app.voiceReloadPortfolio()), std::optional<bool>(true));
    // The read count must grow, which shows that the reload asked the core and did not answer from
    // the snapshot it held. It is not pinned to one more read, since other loads may add theirs.
    EXPECT_GT(core.requestsTo("GET /portfolio/state").size(), reads);

    script({{"GET /portfolio/state", QJsonObject{{"status", 500}}}});
    // The earlier snapshot was loaded successfully, yet the answer follows this read, which
    // failed.
    EXPECT_EQ(awaitTask(app.voiceReloadPortfolio()), std::optional<bool>(false));
}

// An open the core refuses is a failure, also when the dossier it names is the one already open.
TEST_F(VoiceServicesTest, ARefusedOpenOfTheSubjectAlreadyOpenIsAFailure)
{
    AppState &app = makeVoiceState();
    ASSERT_TRUE(connect());
    // With TCS open from here on, the open subject equals the requested one even after a refusal.
    // Success therefore cannot be judged by that subject and must come from the reply.
    const auto first = awaitTask(app.voiceOpenDossier("TCS"));
    ASSERT_TRUE(first && first->ok);
    ASSERT_EQ(app.research().researchOpenSubject, "TCS");

    // Both operations post to the same open route, so one refusal script serves them;
    // startResearch picks the operation and with it the wording of the summary.
    struct Case
    {
        const char *name;
        QJsonObject refusal;
        bool startResearch;
        QString summary;
    };
    const QList<Case> cases = {
        {"open refused with 409", QJsonObject{{"status", 409}, {"json", QJsonObject{{"error", "busy"}}}}, false,
         "I couldn't open the dossier for TCS."},
        {"open answered not ok", QJsonObject{{"json", QJsonObject{{"ok", false}, {"detail", "no such listing"}}}},
         false, "I couldn't open the dossier for TCS."},
        {"research brief refused", QJsonObject{{"status", 409}, {"json", QJsonObject{{"error", "busy"}}}}, true,
         "I couldn't open the research brief for TCS."},
    };
    for (const Case &c : cases) {
        // The assertions are shared by all cases, so the trace names the one that failed.
        SCOPED_TRACE(c.name);
        script({{"POST /research/open", c.refusal}});
        const auto result = awaitTask(c.startResearch ? app.voiceStartResearch(" tcs ") : app.voiceOpenDossier(" tcs "));
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->ok);
        EXPECT_EQ(result->summary, c.summary);
    }
}

TEST_F(VoiceServicesTest, OpenCloseReopenAndSignOut)
{
    AppState &app = makeVoiceState();
    // The task completes normally without a connection; the refusal shows only in the closed panel
    // and the missing controller.
    awaitTask(app.openVoice());
    EXPECT_FALSE(app.shell().voiceOpen) << "not while the core is not connected";
    EXPECT_EQ(app.voiceController(), nullptr);

    ASSERT_TRUE(connect());
    awaitTask(app.openVoice());
    ASSERT_TRUE(app.shell().voiceOpen);
    // This pointer is kept to compare identity: closing and reopening must retain the controller.
    // After sign-out it must not be dereferenced, because the app no longer holds one.
    VoiceSessionController *controller = app.voiceController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->state(), VoicePanelState::listening);
    EXPECT_EQ(core.requestsTo("POST /voice/session").size(), 1);
    EXPECT_TRUE(capture->running);
    awaitTask(app.openVoice());
    EXPECT_EQ(core.requestsTo("POST /voice/session").size(), 1) << "a second open while open does nothing";

    awaitTask(app.closeVoicePanel());
    EXPECT_FALSE(app.shell().voiceOpen);
    EXPECT_EQ(app.voiceController(), controller);
    // Closing the panel ends the session at the core and stops the capture, but keeps the
    // controller for the next opening.
    EXPECT_EQ(core.requestsTo("POST /voice/session/end").size(), 1);
    EXPECT_FALSE(capture->running);

    awaitTask(app.openVoice());
    EXPECT_EQ(app.voiceController(), controller);
    EXPECT_EQ(controller->state(), VoicePanelState::listening);

    // The session reopened above is still live here, so the end count staying at 1 refers to the
    // earlier close.
    awaitTask(app.signOutDrain(), 30s);
    EXPECT_EQ(app.voiceController(), nullptr);
    EXPECT_FALSE(app.shell().voiceOpen);
    EXPECT_FALSE(capture->running);
    EXPECT_FALSE(transport->running);
    EXPECT_EQ(core.requestsTo("POST /voice/session/end").size(), 1) << "sign-out ends no session";
}

// ---- the session controller against the core -----------------------------------------------------------------

namespace {

// Voice mode opened on a connected core, with the speech, capture, output and permission doubles.
class VoiceSessionWithCore : public VoiceServicesTest
{
protected:
    // The core is left unconnected here, so that each test can connect and script the session
    // reply before voice opens.
    void SetUp() override
    {
        VoiceServicesTest::SetUp();
        makeVoiceState();
    }
    // Voice is closed before the base teardown takes the rest down. The check covers a state that
    // was never made or is already gone.
    void TearDown() override
    {
        if (state)
            awaitTask(state->closeVoice());
        VoiceServicesTest::TearDown();
    }

    void open()
    {
        ASSERT_TRUE(connect());
        ASSERT_TRUE(awaitTask(state->openVoice()));
        ASSERT_EQ(controller().state(), VoicePanelState::listening);
    }
    // Valid only between the first successful opening and a sign-out or shutdown; outside that
    // span the app's pointer is null.
    VoiceSessionController &controller() const { return *state->voiceController(); }

    // Says an utterance; waits until the core has its turn and, when given, until the controller reaches `until`.
    void say(const QString &text, std::optional<VoicePanelState> until = VoicePanelState::speaking)
    {
        // The count is taken before the utterance is emitted, so the wait below is for this turn
        // and not met by an earlier one.
        const auto before = countOf("POST /voice/turn");
        transport->emitEvent(VoiceTransportEvent::committed(text));
        ASSERT_TRUE(waitForRequests("POST /voice/turn", before + 1));
        // A test that delays the reply passes thinking, since speaking would not be reached until
        // the reply arrives.
        if (until) {
            ASSERT_TRUE(test::eventually([&] { return controller().state() == *until; }));
        }
    }
    // This sets the whole script, so routes scripted earlier go back to the fake core's own
    // replies.
    void answerTurns(const QJsonObject &body, double delay = 0) const { script({{"POST /voice/turn", reply(body, 200, delay)}}); }
    // A reply is scripted before its own turn is sent, so it can quote only the revision of the
    // turn before. The tests leave the screen alone between those two turns.
    QString lastRevision() const { return lastBodyTo("POST /voice/turn").value("context_revision").toString(); }
    // Returns whole bodies in the order they were posted; the status and call id sit one level
    // down, under "receipt".
    QList<QJsonObject> postedReceipts() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &body : bodiesTo("POST /voice/action-receipt"))
            out << body;
        return out;
    }

    // An empty revision leaves the key out altogether, which is how the tests build an action that
    // names no context.
    static QJsonObject action(const QString &id, const QString &call, const QString &revision, const QJsonObject &arguments = {})
    {
        QJsonObject a{{"action_id", id}, {"call_id", call}, {"arguments", arguments}};
        if (!revision.isEmpty())
            a.insert("context_revision", revision);
        return a;
    }
};

} // namespace

TEST_F(VoiceSessionWithCore, ATurnCarriesTheScreenAndItsActionsAreReportedWithTheirOutcome)
{
    open();
    answerTurns(QJsonObject{{"ok", true}, {"speech_text", "Hello."}});
    say("hello");
    const QJsonObject turn = lastBodyTo("POST /voice/turn");
    EXPECT_EQ(turn.value("session_id"), "vs-7f3a");
    EXPECT_EQ(turn.value("transcript"), "hello");
    EXPECT_EQ(turn.value("locale"), "en-IN");
    // 36 is the length of a UUID in text form without braces: 32 hex digits and 4 hyphens.
    EXPECT_EQ(turn.value("turn_id").toString().size(), 36);
    EXPECT_TRUE(turn.value("context_revision").toString().startsWith("sha256:"));
    const QJsonObject context = turn.value("client_context").toObject();
    // The revision is sent twice, beside the context and inside it, and the two must agree.
    EXPECT_EQ(context.value("context_revision"), turn.value("context_revision"));
    EXPECT_EQ(context.value("current_surface"), NavItems::rawValue(state->shell().selection));
    EXPECT_EQ(speaker->spoken, QStringList{"Hello."});
    // Ending the first utterance matters for the next say(): its wait for speaking could otherwise
    // be met by the old speech, before the new reply is handled.
    speaker->finishUtterance();

    // A reply with a page switch, one the app cannot do, and a clearing of the chat that waits on a card.
    const QString revision = lastRevision();
    // The two navigations carry no revision and are still carried out or answered; only the
    // clearing quotes one, which it needs to get a card.
    answerTurns(QJsonObject{{"ok", true}, {"speech_text", "Done."},
                            {"client_actions", QJsonArray{action("app_navigate", "a1", "", {{"target", "news"}}),
                                                          action("app_navigate", "a2", "", {{"target", "Settings"}}),
                                                          action("chat_clear_history", "a3", revision)}}});
    say("show the news and clear my chat");
    EXPECT_EQ(state->shell().selection, NavItem::news);
    // Three actions give two receipts at this point, because the one waiting on the card has no
    // outcome yet. Posting runs on its own, hence the wait.
    ASSERT_TRUE(test::eventually([&] { return postedReceipts().size() == 2; }));
    const QList<QJsonObject> receipts = postedReceipts();
    EXPECT_EQ(receipts.at(0).value("session_id"), "vs-7f3a");
    EXPECT_EQ(receipts.at(0).value("receipt").toObject().value("status"), "executed");
    EXPECT_EQ(receipts.at(1).value("receipt").toObject().value("status"), "failed");
    EXPECT_EQ(receipts.at(1).value("receipt").toObject().value("summary"), "I don't know that screen.");
    ASSERT_TRUE(controller().router().pendingConfirmation());
    EXPECT_EQ(countOf("DELETE /chat/history"), 0);

    // Confirming runs the clearing and posts the third receipt, whose status is "confirmed" where
    // the navigation that ran without a card had "executed".
    ASSERT_TRUE(awaitTask(controller().confirmPending()));
    EXPECT_EQ(countOf("DELETE /chat/history"), 1);
    ASSERT_TRUE(test::eventually([&] { return postedReceipts().size() == 3; }));
    EXPECT_EQ(postedReceipts().last().value("receipt").toObject().value("call_id"), "a3");
    EXPECT_EQ(postedReceipts().last().value("receipt").toObject().value("status"), "confirmed");
    // The controller lists its receipts newest first, the reverse of the posted order, so first()
    // here matches last() above.
    EXPECT_EQ(controller().receipts().first().status, ActionReceipt::Status::confirmed);

    // A risky action without a revision is stale; a card cancelled is denied, posted at once, and nothing runs.
    speaker->finishUtterance();
    // Without a revision this action gets no card to confirm: it is turned down at once and brings
    // the fourth receipt.
    answerTurns(QJsonObject{{"ok", true}, {"speech_text", "Sure?"},
                            {"client_actions", QJsonArray{action("portfolio_sync", "a4", "")}}});
    say("sync");
    EXPECT_FALSE(controller().router().pendingConfirmation());
    ASSERT_TRUE(test::eventually([&] { return postedReceipts().size() == 4; }));
    EXPECT_EQ(postedReceipts().last().value("receipt").toObject().value("status"), "stale");
    speaker->finishUtterance();
    // The same kind of action as a3, now quoting the revision of the "sync" turn, so it gets a
    // card again.
    answerTurns(QJsonObject{{"ok", true}, {"speech_text", "Sure?"},
                            {"client_actions", QJsonArray{action("chat_clear_history", "a5", lastRevision())}}});
    say("sync again");
    ASSERT_TRUE(controller().router().pendingConfirmation());
    // The call is not awaited and no further turn follows, so the fifth receipt has to come from
    // the cancelling itself.
    controller().cancelPending();
    ASSERT_TRUE(test::eventually([&] { return postedReceipts().size() == 5; }));
    EXPECT_EQ(postedReceipts().last().value("receipt").toObject().value("status"), "denied");
    EXPECT_EQ(postedReceipts().last().value("session_id"), "vs-7f3a");
    EXPECT_EQ(countOf("DELETE /chat/history"), 1) << "only the confirmed clearing ran";
}

TEST_F(VoiceSessionWithCore, StopAbortsTheTurnAndItsLateReplyIsDropped)
{
    open();
    // The delay holds the reply back until after the stop, and its navigation would visibly change
    // the screen if it still ran.
    answerTurns(QJsonObject{{"ok", true}, {"speech_text", "Too late."},
                            {"client_actions", QJsonArray{action("app_navigate", "s1", "", {{"target", "news"}})}}},
                1.0);
    const NavItem before = state->shell().selection;
    say("a long question", VoicePanelState::thinking);
    ASSERT_TRUE(awaitTask(controller().stopTurn()));
    EXPECT_EQ(controller().state(), VoicePanelState::listening);
    ASSERT_EQ(countOf("POST /voice/abort"), 1);
    // The abort must name the very turn that was sent, or the core could not tell which one to
    // drop.
    EXPECT_EQ(lastBodyTo("POST /voice/abort").value("turn_id"), lastBodyTo("POST /voice/turn").value("turn_id"));
    EXPECT_EQ(lastBodyTo("POST /voice/abort").value("session_id"), "vs-7f3a");

    // The checks below expect that nothing happened, so they prove something only once the late
    // reply has come in. Without this wait they would pass merely by being early.
    ASSERT_TRUE(controlCalls.awaitIdle(QStringLiteral("/voice/turn"))) << "the stopped turn's late reply never came";
    EXPECT_TRUE(controller().agentCaption().isEmpty());
    EXPECT_TRUE(speaker->spoken.isEmpty());
    EXPECT_EQ(state->shell().selection, before) << "the late reply's action never ran";
    EXPECT_EQ(countOf("POST /voice/action-receipt"), 0);
    // The controller is back to listening by now, so stopping again completes without a request.
    ASSERT_TRUE(awaitTask(controller().stopTurn()));
    EXPECT_EQ(countOf("POST /voice/abort"), 1) << "a second stop has no turn to abort";
}

TEST_F(VoiceSessionWithCore, ClosingWhileTheSessionIsMadeLeavesNothingListening)
{
    ASSERT_TRUE(connect());
    // The delayed reply opens a gap between the session request and its answer, and the close has
    // to fall into that gap.
    script({{"POST /voice/session", reply(wireFixture("voice.sessionCreate"), 200, 0.8)}});
    // The task is kept without awaiting it; waiting for the request next makes sure the opening
    // has got that far before the panel is closed.
    auto opening = state->openVoice();
    ASSERT_TRUE(waitForRequests("POST /voice/session", 1));
    ASSERT_TRUE(awaitTask(state->closeVoicePanel()));
    EXPECT_FALSE(state->shell().voiceOpen);
    // The opening still runs to its end after the close. It must then notice that the panel is
    // closed and start neither capture nor transport.
    ASSERT_TRUE(awaitTask(std::move(opening)));
    EXPECT_EQ(controller().state(), VoicePanelState::closed);
    EXPECT_FALSE(capture->running);
    EXPECT_FALSE(transport->running);
    // The filter matches any recorded call whose name contains "start", so the transport must not
    // have been started even briefly.
    EXPECT_TRUE(transport->calls.filter("start").isEmpty());
    // The session the core made meanwhile is ended, not left open.
    ASSERT_TRUE(waitForRequests("POST /voice/session/end", 1));
    // The id comes from the reply that arrived after the close, so the opening has to read that
    // reply in order to end the session.
    EXPECT_EQ(lastBodyTo("POST /voice/session/end").value("session_id"), "vs-7f3a");
}

TEST_F(VoiceSessionWithCore, SigningOutDuringATurnStopsAtOnceAndWithdrawsTheWaitingCard)
{
    open();
    // This first turn is there to obtain a revision, which the clearing in the next reply must
    // quote to get its card.
    answerTurns(QJsonObject{{"ok", true}, {"speech_text", "Hello."}});
    say("hello");
    answerTurns(QJsonObject{{"ok", true}, {"speech_text", "Clear it?"},
                            {"client_actions", QJsonArray{action("chat_clear_history", "w1", lastRevision())}}});
    say("clear my chat");
    ASSERT_TRUE(controller().router().pendingConfirmation());
    answerTurns(QJsonObject{{"ok", true}, {"speech_text", "Late."},
                            {"client_actions", QJsonArray{action("app_navigate", "w2", "", {{"target", "news"}})}}},
                1.0);
    const NavItem before = state->shell().selection;
    // The card from the turn before is still waiting while this turn is under way, so sign-out
    // meets both at once.
    say("and the news", VoicePanelState::thinking);

    ASSERT_TRUE(awaitTask(state->signOutDrain(), 30s));
    EXPECT_EQ(state->voiceController(), nullptr);
    EXPECT_FALSE(state->shell().voiceOpen);
    EXPECT_FALSE(capture->running);
    EXPECT_FALSE(transport->running);
    EXPECT_EQ(countOf("POST /voice/session/end"), 0) << "sign-out ends no session";
    // The single receipt belongs to the card w1, withdrawn as denied. The action w2 sits in a
    // reply that was cut off, so it neither runs nor gets a receipt.
    ASSERT_EQ(countOf("POST /voice/action-receipt"), 1);
    const QJsonObject withdrawn = lastBodyTo("POST /voice/action-receipt");
    EXPECT_EQ(withdrawn.value("session_id"), "vs-7f3a");
    EXPECT_EQ(withdrawn.value("receipt").toObject().value("call_id"), "w1");
    EXPECT_EQ(withdrawn.value("receipt").toObject().value("status"), "denied");
    EXPECT_EQ(state->shell().selection, before);
    EXPECT_EQ(countOf("DELETE /chat/history"), 0);
}

TEST_F(VoiceSessionWithCore, QuittingDuringATurnStopsTheMicrophoneAndLeavesNoControllerBehind)
{
    open();
    // The delayed reply keeps the turn unanswered, so shutdown has to stop it and cannot rely on
    // it finishing first.
    answerTurns(QJsonObject{{"ok", true}, {"speech_text", "Late."}}, 1.0);
    say("how is my portfolio", VoicePanelState::thinking);

    ASSERT_TRUE(awaitTask(state->shutdown(), 30s));
    EXPECT_EQ(state->voiceController(), nullptr);
    EXPECT_FALSE(state->shell().voiceOpen);
    EXPECT_FALSE(capture->running);
    EXPECT_FALSE(transport->running);
}

TEST_F(VoiceSessionWithCore, OpeningAfterACoreRestartTalksToTheNewCore)
{
    open();
    ASSERT_TRUE(awaitTask(state->closeVoicePanel()));
    // The port tells the two cores apart. A connected state alone would not do, as it may still be
    // the old connection just after the restart begins.
    const CorePort oldPort = state->client()->port();
    VoiceSessionController *kept = state->voiceController();

    // The restart is left running while voice reopens, and is awaited at the end so that it does
    // not outlive the test.
    auto restarting = state->restartCore();
    ASSERT_TRUE(test::eventually([&] {
        return state->conn().connection == AppState::Conn::connected && state->client() && state->client()->port() != oldPort;
    }));
    ASSERT_TRUE(awaitTask(state->openVoice()));
    EXPECT_EQ(state->voiceController(), kept) << "the same controller, with the client of the new core";
    EXPECT_EQ(controller().state(), VoicePanelState::listening);
    EXPECT_FALSE(controller().errorMessage());
    // One session belongs to each opening: one before the restart and one after it.
    EXPECT_EQ(countOf("POST /voice/session"), 2);
    awaitTask(std::move(restarting), 30s);
}

TEST_F(VoiceSessionWithCore, ASessionRefusedWith404SaysVoiceModeIsOff)
{
    ASSERT_TRUE(connect());
    // A 404 on this route is read as the feature being switched off, and it gets its own message
    // instead of the general one.
    script({{"POST /voice/session", status(404)}});
    ASSERT_TRUE(awaitTask(state->openVoice()));
    EXPECT_TRUE(state->shell().voiceOpen) << "the panel shows the failure";
    EXPECT_EQ(controller().state(), VoicePanelState::error);
    EXPECT_EQ(controller().errorMessage(), QString("Voice mode is turned off."));
    // The refusal comes before the transport is touched, so no call at all is recorded.
    EXPECT_TRUE(transport->calls.isEmpty());

    script({{"POST /voice/session", status(500)}});
    // Opening does nothing while the panel is open, so it must be closed first for the 500 to be
    // met by a new session request.
    ASSERT_TRUE(awaitTask(state->closeVoicePanel()));
    ASSERT_TRUE(awaitTask(state->openVoice()));
    // Any wording specific to 404 must not appear here: a 500 falls back to the message that the
    // core is starting.
    EXPECT_EQ(controller().errorMessage(), VoiceSessionController::coreStartingMessage());
}

#include "voice/moc_VoiceDoubles.cpp"
