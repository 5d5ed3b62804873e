// The state poll against hung long calls, the voice bridge's refusals, and the supervisor's shutdown request.
#include "LiveCore.h"
#include "support/Eventually.h"

#include "control/ControlVoiceBridge.h"

#include <QTcpServer>

using namespace Qt::StringLiterals;

using namespace quorvanta;
using namespace quorvanta::test;

class LongCalls : public LiveCoreTest
{};

// Two rounds of four kinds of long call hang on the core, all bound to one cancel token, while the
// state is polled through a client without it. If the poll had to wait for a connection held by a
// long call, it could not complete before one of them ended.
TEST_F(LongCalls, TheStatePollCompletesWhileEightLongCallsHang)
{
    const QJsonObject hang{{"delay", 30}};
    core().script({{"/chat", hang}, {"/research/advance", hang}, {"/research/audit", hang}, {"/ipo/refresh", hang}});
    CancelSource source;
    // Only this copy carries the token, so cancelling the source ends the long calls and leaves
    // the calls made through client() alone.
    const BridgeClient c = client().withCancel(source.token());

    // Eight calls, each hanging on a connection of its own.
    std::vector<QCoro::Task<std::expected<ChatResponse, ControlError>>> chats;
    std::vector<QCoro::Task<std::expected<ResearchAdvanceResponse, ControlError>>> advances;
    std::vector<QCoro::Task<std::expected<ResearchAuditResponse, ControlError>>> audits;
    std::vector<QCoro::Task<std::expected<IPOStateResponse, ControlError>>> refreshes;
    // Two rounds of four operations give the eight calls. The tasks run from the moment they are
    // created, and the vectors keep them alive until they are cancelled.
    for (int i = 0; i < 2; ++i) {
        chats.push_back(c.sendChat(ChatRequest{QStringLiteral("long question")}));
        advances.push_back(c.advanceResearch(QStringLiteral("INFY"), std::nullopt));
        audits.push_back(c.auditResearch(QStringLiteral("INFY"), true));
        refreshes.push_back(c.refreshIPO(QStringLiteral("ipo-9")));
    }
    // Looks at readiness only and takes no result, so it can be asked repeatedly and the chats can
    // still be awaited at the end.
    auto pending = [&] {
        int n = 0;
        for (auto &t : chats)
            n += !t.isReady();
        for (auto &t : advances)
            n += !t.isReady();
        for (auto &t : audits)
            n += !t.isReady();
        for (auto &t : refreshes)
            n += !t.isReady();
        return n;
    };
    // Every one of them reached the core before the poll goes out.
    ASSERT_TRUE(test::eventually([&] {
        // The long calls are told from state polls by their method: they are POSTs, the poll is a
        // GET.
        int hung = 0;
        for (const QJsonObject &r : core().requests())
            hung += r.value("method").toString() == "POST"_L1;
        return hung >= 8;
    }));

    for (int poll = 0; poll < 3; ++poll) {
        auto state = await(client().state());
        ASSERT_TRUE(state) << state.error().message().toStdString();
        // Checked after each poll, since a long call that had ended could have freed the
        // connection the poll then used.
        EXPECT_EQ(pending(), 8) << "a long call ended before the poll";
    }

    source.cancel();
    // For the advances, audits and refreshes, the count reaching zero is the whole check; the
    // chats' errors are also read below.
    ASSERT_TRUE(test::eventually([&] { return pending() == 0; }));
    for (auto &t : chats) {
        auto r = await(std::move(t));
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().isCancellation());
    }
}

// Ten calls of one kind are started against replies that do not come while the test looks: eight
// reach the core and two stay queued. Cancelling must then end all ten alike, including the two
// that were never sent.
TEST_F(LongCalls, APoolHoldsEightConnectionsAndTheRestWaitTheirTurn)
{
    core().script({{"/state", QJsonObject{{"delay", 30}}}});
    CancelSource source;
    const BridgeClient c = client().withCancel(source.token());
    const auto stateRequests = [&] {
        int n = 0;
        for (const QJsonObject &r : core().requests())
            n += r.value("path").toString() == "/state"_L1;
        return n;
    };
    // The log may already hold state requests, so the calls are counted from this mark.
    const int before = stateRequests();
    const auto reached = [&] { return stateRequests() - before; };
    std::vector<QCoro::Task<std::expected<StatePayload, ControlError>>> polls;
    for (int i = 0; i < 10; ++i)
        polls.push_back(c.state());
    // Waits for at least eight rather than exactly eight, so that a ninth request shows up as a
    // failure of the equality below and not as a wait that runs out.
    ASSERT_TRUE(test::eventually([&] { return reached() >= 8; }));
    QTest::qWait(300); // a time in which nothing may happen: no ninth call reaches the core
    EXPECT_EQ(reached(), 8) << "two calls wait for a connection";

    source.cancel();
    for (auto &poll : polls) {
        auto r = await(std::move(poll));
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().isCancellation()) << r.error().message().toStdString();
    }
}

class VoiceCalls : public LiveCoreTest
{};

// The same status can mean different things to the two calls: 404 is "disabled" when creating a
// session but a plain rejection on a turn, and 429 is "rateLimited" on a turn but a plain
// rejection when creating. The bodies vary from empty to JSON to plain text to show that the
// status decides, and 201 shows that a success status other than 200 can be refused too.
TEST_F(VoiceCalls, RefusalsMapByStatusPerCall)
{
    using K = VoiceBridgeError::Kind;
    struct Case
    {
        bool turn;
        int status;
        const char *body;
        VoiceBridgeError expected;
    };
    const Case cases[] = {
        {false, 404, R"({"error": "voice_disabled", "spoken": "Voice is off."})", {K::disabled, 404}},
        {false, 404, "", {K::disabled, 404}},
        {false, 429, "", VoiceBridgeError::rejected(429)},
        {false, 409, "", VoiceBridgeError::rejected(409)},
        {false, 503, "not json", VoiceBridgeError::rejected(503)},
        {true, 429, R"({"detail": "ceiling"})", {K::rateLimited, 429}},
        {true, 409, "", {K::replayed, 409}},
        {true, 403, "[]", {K::invalidSession, 403}},
        {true, 404, "", VoiceBridgeError::rejected(404)},
        {true, 201, "{}", VoiceBridgeError::rejected(201)},
        {true, 500, "", VoiceBridgeError::rejected(500)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + (c.turn ? " turn" : " create"));
        core().script({{c.turn ? "/voice/turn" : "/voice/session", QJsonObject{{"status", c.status}, {"body", c.body}}}});
        // The two calls return different reply types, so the error is lifted into one optional. It
        // stays empty when a call succeeds, which fails the assertion below.
        std::optional<VoiceError> error;
        if (c.turn) {
            auto r = await(client().voiceTurn(VoiceTurnRequest{}));
            if (!r)
                error = r.error();
        } else {
            auto r = await(client().createVoiceSession());
            if (!r)
                error = r.error();
        }
        ASSERT_TRUE(error);
        // Has to hold before std::get, which throws when the variant holds another alternative.
        ASSERT_TRUE(std::holds_alternative<VoiceBridgeError>(*error));
        EXPECT_EQ(std::get<VoiceBridgeError>(*error), c.expected);
    }

    // Receipts, abort and end fail like every other call.
    core().script({{"/voice/action-receipt", QJsonObject{{"status", 429}, {"body", ""}}}});
    // With an empty body there is no detail to show, so the general text for a 429 is expected.
    auto receipt = await(client().sendActionReceipt(QStringLiteral("vs-1"), ActionReceipt{}));
    ASSERT_FALSE(receipt);
    EXPECT_EQ(receipt.error().message(), "Rate limited. Retry shortly.");
}

TEST_F(VoiceCalls, RepliesAndFailuresThroughTheBridgeInterface)
{
    ControlVoiceBridge bridge(client());
    VoiceBridge &voice = bridge;
    auto created = await(voice.createVoiceSession());
    ASSERT_TRUE(created);
    EXPECT_EQ(created->sessionId, QStringLiteral("vs-7f3a"));
    EXPECT_EQ(core().lastRequest().value("body").toString(), "{}");

    // The version is sent as the string "1" instead of a number. That is a decoding failure and
    // not a refusal by status, so `refused` stays empty.
    core().script({{"/voice/session", QJsonObject{{"json", QJsonObject{{"voice_schema_version", "1"}}}}}});
    auto undecodable = await(voice.createVoiceSession());
    ASSERT_FALSE(undecodable);
    EXPECT_FALSE(undecodable.error().refused);
    EXPECT_EQ(undecodable.error().message,
              "The core sent data this build cannot read: voice_schema_version is not an integer.");

    {
        // Scales the 30 s limit to 30 ms, well under the scripted delay, while the message still
        // names 30 s. The block keeps the scale from outliving this case.
        const TimerScale fast(0.001);
        core().script({{"/voice/turn", QJsonObject{{"delay", 2}, {"json", QJsonObject{}}}}});
        auto late = await(voice.voiceTurn(VoiceTurnRequest{}));
        ASSERT_FALSE(late);
        EXPECT_EQ(late.error().message, "Request timed out after 30s. Retry shortly.");
    }

    core().script({{"/voice/turn", QJsonObject{{"status", 409}}}});
    auto replayed = await(voice.voiceTurn(VoiceTurnRequest{}));
    ASSERT_FALSE(replayed);
    ASSERT_TRUE(replayed.error().refused);
    EXPECT_EQ(replayed.error().refused->kind, VoiceBridgeError::Kind::replayed);
}

// Each test sets up what it needs itself, because the first one really stops its core.
class Shutdown : public ::testing::Test
{};

TEST_F(Shutdown, TheSupervisorsStopSendsTheRequestThroughTheControlLayer)
{
    auto live = std::make_unique<LiveCore>();
    ASSERT_TRUE(live->ready());
    const QString token = live->token();

    // Straight, on this thread: the core's "ok".
    live->script({{"/shutdown", QJsonObject{{"json", QJsonObject{{"ok", true}}}}}});
    // The scripted reply stands in for a real shutdown, so the core is still running for the calls
    // below.
    auto direct = ControlShutdown::send(token, live->port(), 4);
    ASSERT_TRUE(direct) << direct.error().message().toStdString();
    EXPECT_TRUE(*direct);
    const QJsonObject sent = live->lastRequest();
    EXPECT_EQ(sent.value("method").toString(), "POST");
    EXPECT_EQ(sent.value("path").toString(), "/shutdown");
    EXPECT_EQ(sent.value("body").toString(), "{}");
    EXPECT_TRUE(sent.value("authorized").toBool());

    // A core that does not answer in time, and a wrong token.
    live->script({{"/shutdown", QJsonObject{{"delay", 3}, {"json", QJsonObject{{"ok", true}}}}}});
    auto late = ControlShutdown::send(token, live->port(), 1);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().message(), "Request timed out after 1s. Retry shortly.");
    // The limit of 4 exceeds the delay of 3 still scripted, so even a delayed refusal would arrive
    // before the timeout.
    auto wrong = ControlShutdown::send(QStringLiteral("nope"), live->port(), 4);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().message(), "control API returned HTTP 401: missing or wrong bearer token");
    // Without the script the core carries out the next shutdown request, which the wait for the
    // loop's exit depends on.
    live->clearScript();

    // The supervisor's own stop goes through the installed hook.
    const qsizetype before = live->requests().size();
    live->supervisor().requestStop();
    ASSERT_TRUE(live->supervisor().waitForLoopExit(20));
    const auto log = live->requests();
    // The direct sends above went to the same path, so without this growth the last entry could be
    // one of theirs.
    ASSERT_GT(log.size(), before);
    EXPECT_EQ(log.last().value("path").toString(), "/shutdown");
    EXPECT_TRUE(log.last().value("authorized").toBool());
}

TEST_F(Shutdown, NothingListeningIsAPlatformError)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // The port has to be read before close(), since serverPort() returns 0 once the server no
    // longer listens. Closing then leaves a port that was free a moment ago.
    const CorePort port = *CorePort::from(probe.serverPort());
    probe.close();
    auto r = ControlShutdown::send(QStringLiteral("t"), port, 2);
    ASSERT_FALSE(r);
    ASSERT_TRUE(r.error().platform());
    // The wording comes from the platform, so the text is only required to be there.
    EXPECT_FALSE(r.error().message().isEmpty());
}
