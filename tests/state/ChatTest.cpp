// Chat operations against the fake core: sending, busy and failed turns, late replies of abandoned turns,
// cancelling, clearing, and the stored conversation with its older parts.

#include "StateFixture.h"

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

// The answer the fake core gives to a chat message when a test scripts no other; the two texts
// must stay the same.
const QString kCannedReply =
    QStringLiteral("Infosys trades at about 24 times trailing earnings, near its five-year median.");

int countRole(const AppState &s, ChatTurn::Role role)
{
    return int(std::count_if(s.chat().transcript.cbegin(), s.chat().transcript.cend(),
                             [role](const ChatTurn &t) { return t.role == role; }));
}

// Leaves "ts" out altogether when no time is given, instead of sending null or zero, which is how
// a message without a time stamp looks in the core's reply.
QJsonObject message(const QString &role, const QString &content, std::optional<double> ts)
{
    QJsonObject m{{"role", role}, {"content", content}};
    if (ts)
        m.insert(QStringLiteral("ts"), *ts);
    return m;
}

// A history reply: `count` alternating user and assistant messages numbered from `first`, one second apart;
// the last `untimed` of them carry no time stamp.
QJsonArray conversation(int first, int count, int untimed = 0)
{
    QJsonArray messages;
    for (int i = first; i < first + count; ++i) {
        const bool user = i % 2 == 0;
        // For conversation(200, 200, 4) the messages run from 200 to 399 and the limit is 396, so
        // messages 396 to 399 go without a time.
        const bool timed = i < first + count - untimed;
        // The text and the time both follow from the number, so two overlapping replies agree on
        // every message they share. Loading older history relies on that to recognise what is
        // already shown.
        messages.append(message(user ? QStringLiteral("user") : QStringLiteral("assistant"),
                                QStringLiteral("message %1").arg(i),
                                timed ? std::optional<double>(1'700'000'000.0 + i) : std::nullopt));
    }
    return messages;
}

QJsonObject historyReply(const QJsonArray &messages)
{
    return {{"json", QJsonObject{{"ok", true}, {"messages", messages}}}};
}

QStringList texts(const AppState &s)
{
    QStringList out;
    for (const ChatTurn &t : s.chat().transcript)
        out << t.text;
    return out;
}

} // namespace

class Chat : public StateFixture
{
};

TEST_F(Chat, SendAppendsTheTurnAndTheAnswer)
{
    // The state runs on the fixture's clock, which is why the time of the new turn can be compared
    // exactly below.
    AppState &s = makeClockedState();
    ASSERT_TRUE(handCoreClient());
    s.setLastError(QStringLiteral("an earlier failure"));
    ASSERT_TRUE(awaitTask(s.sendChat(QStringLiteral("  How is Infosys valued?\n"))));

    ASSERT_EQ(s.chat().transcript.size(), 2);
    EXPECT_EQ(s.chat().transcript[0].role, ChatTurn::Role::user);
    EXPECT_EQ(s.chat().transcript[0].text, "How is Infosys valued?");
    EXPECT_EQ(s.chat().transcript[0].createdAt, clock.now());
    EXPECT_EQ(s.chat().transcript[1].role, ChatTurn::Role::assistant);
    EXPECT_EQ(s.chat().transcript[1].text, kCannedReply);
    EXPECT_EQ(s.chat().lastReply, kCannedReply);
    EXPECT_FALSE(s.conn().lastError.has_value()) << "a good reply clears the banner";
    EXPECT_FALSE(s.chat().isThinking);
    // Each send takes a new generation. An answer is accepted only while its generation is still
    // the current one, which the tests of late and cancelled turns depend on.
    EXPECT_EQ(s.chat().chatGeneration, 1);
    EXPECT_TRUE(s.chat().chatTask.has_value()) << "the finished task stays until the next send or cancel";

    EXPECT_EQ(lastBodyTo("POST /chat"),
              (QJsonObject{{"message", "How is Infosys valued?"}, {"session_id", "default"}}));
}

TEST_F(Chat, NothingIsSentForBlankTextOrWithoutACore)
{
    AppState &offline = makeClockedState();
    ASSERT_TRUE(awaitTask(offline.sendChat(QStringLiteral("hello"))));
    EXPECT_TRUE(offline.chat().transcript.isEmpty()) << "no client: no turn";
    // A send that is turned away must not take a generation either, since that would abandon a
    // turn still in flight.
    EXPECT_EQ(offline.chat().chatGeneration, 0);

    state.reset();
    AppState &s = makeClockedState();
    ASSERT_TRUE(handCoreClient());
    ASSERT_TRUE(awaitTask(s.sendChat(QStringLiteral(" \n\t "))));
    EXPECT_TRUE(s.chat().transcript.isEmpty());
    EXPECT_EQ(countOf("POST /chat"), 0);
}

TEST_F(Chat, BusyCoreOnlyRaisesTheBusyFlagAndTheNextSendLowersIt)
{
    AppState &s = makeClockedState();
    ASSERT_TRUE(handCoreClient());
    s.setLastError(QStringLiteral("kept"));
    // Status 503 is the core's way of saying that it is at work on another turn. It is kept apart
    // from real failures: no error turn, no banner and no answer.
    script({{"POST /chat", QJsonObject{{"status", 503}, {"json", QJsonObject{{"detail", "one turn at a time"}}}}}});
    ASSERT_TRUE(awaitTask(s.sendChat(QStringLiteral("first"))));

    EXPECT_TRUE(s.chat().chatBusy);
    EXPECT_EQ(s.chat().transcript.size(), 1) << "only the user's turn";
    EXPECT_EQ(s.conn().lastError, "kept") << "a busy core leaves the banner alone";
    EXPECT_FALSE(s.chat().isThinking);

    // The delay holds the answer back long enough to look at the flags between the send and the
    // reply.
    script({{"POST /chat", QJsonObject{{"delay", 0.4}}}});
    // The task is kept unawaited so that the next two checks see the state right after the call:
    // the busy flag is already down and the new turn is already thinking.
    auto next = s.sendChat(QStringLiteral("second"));
    EXPECT_FALSE(s.chat().chatBusy) << "lowered before the request goes out";
    EXPECT_TRUE(s.chat().isThinking);
    ASSERT_TRUE(awaitTask(std::move(next)));
    EXPECT_FALSE(s.chat().chatBusy);
    EXPECT_EQ(s.chat().lastReply, kCannedReply);
}

TEST_F(Chat, FailedTurnShowsTheErrorInTheBannerAndAsATurn)
{
    // An empty expected text means that only the start of the message is checked, because the rest
    // comes from the JSON parser and its wording is not ours.
    const struct
    {
        const char *name;
        QJsonObject script;
        QString expected;
    } rows[] = {
        {"server error", fault(500, "model crashed"), QStringLiteral("control API returned HTTP 500: model crashed")},
        {"refused request", fault(400, "message too long"), QStringLiteral("message too long")},
        {"unreadable reply", QJsonObject{{"body", "{oops"}}, QString()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        AppState &s = makeClockedState();
        ASSERT_TRUE(handCoreClient());
        script({{"POST /chat", row.script}});
        ASSERT_TRUE(awaitTask(s.sendChat(QStringLiteral("question"))));

        ASSERT_EQ(s.chat().transcript.size(), 2);
        const ChatTurn &turn = s.chat().transcript.last();
        EXPECT_EQ(turn.role, ChatTurn::Role::error);
        ASSERT_TRUE(s.conn().lastError.has_value());
        // The banner and the error turn must carry the same text, so that the user does not read
        // two versions of one failure.
        EXPECT_EQ(turn.text, *s.conn().lastError);
        if (!row.expected.isEmpty())
            EXPECT_EQ(turn.text, row.expected);
        else
            EXPECT_TRUE(turn.text.startsWith("The core sent data this build cannot read: ")) << turn.text.toStdString();
        EXPECT_FALSE(s.chat().lastReply.has_value());
        EXPECT_FALSE(s.chat().chatBusy);
        EXPECT_FALSE(s.chat().isThinking);
        // Each row starts with an empty transcript and no banner; otherwise the count of two turns
        // would hold for the first row only.
        state.reset();
    }
}

TEST_F(Chat, LateAnswerOfAnOlderTurnIsDroppedAndLeavesTheNewerTurnThinking)
{
    AppState &s = makeClockedState();
    ASSERT_TRUE(handCoreClient());
    // Each turn's answer is held at the core until the test lets it go: the older one's first.
    script({{"POST /chat", sequence({held(QJsonObject{}, QStringLiteral("older")),
                                     held(QJsonObject{}, QStringLiteral("newer"))})}});
    auto older = s.sendChat(QStringLiteral("first question"));
    // The scripted answers are given out in the order the requests arrive. Waiting here makes sure
    // that the first question gets the one named "older" before the second is sent.
    ASSERT_TRUE(waitForRequests("POST /chat", 1));
    auto newer = s.sendChat(QStringLiteral("second question"));
    EXPECT_EQ(s.chat().chatGeneration, 2);
    ASSERT_TRUE(waitForRequests("POST /chat", 2));

    release(QStringLiteral("older"));
    ASSERT_TRUE(awaitTask(std::move(older)));
    EXPECT_EQ(countRole(s, ChatTurn::Role::assistant), 0) << "the older generation's answer is dropped";
    // The older turn's end must not lower the flag, which by now belongs to the newer generation.
    EXPECT_TRUE(s.chat().isThinking) << "the newer turn is still in flight";
    EXPECT_FALSE(s.chat().lastReply.has_value());

    release(QStringLiteral("newer"));

    ASSERT_TRUE(awaitTask(std::move(newer)));
    EXPECT_FALSE(s.chat().isThinking);
    // Both questions stay in the transcript, although only the second one got an answer.
    EXPECT_EQ(texts(s), (QStringList{"first question", "second question", kCannedReply}));
    EXPECT_EQ(countOf("POST /chat"), 2);
}

TEST_F(Chat, CancelAbandonsTheTurnAndItsAnswer)
{
    AppState &s = makeClockedState();
    ASSERT_TRUE(handCoreClient());
    s.setLastError(QStringLiteral("kept"));
    // The answer is delayed so that the cancel comes while the request is at the core, after it
    // was sent and before the reply.
    script({{"POST /chat", QJsonObject{{"delay", 0.6}}}});
    auto turn = s.sendChat(QStringLiteral("never mind"));
    ASSERT_TRUE(waitForRequests("POST /chat", 1));

    s.cancelChat();
    EXPECT_FALSE(s.chat().isThinking);
    EXPECT_FALSE(s.chat().chatTask.has_value());
    // Raising the generation is what makes a late outcome stale, the same rule that drops the
    // answer of an older turn.
    EXPECT_EQ(s.chat().chatGeneration, 2) << "the send and the cancel each add one";

    // The task of a cancelled turn still ends, so code that waits for it does not hang.
    ASSERT_TRUE(awaitTask(std::move(turn)));
    // The abandoned call has ended and its outcome been handled: nothing of it can come after.
    ASSERT_TRUE(controlCalls.awaitIdle(QStringLiteral("/chat")));
    EXPECT_EQ(texts(s), QStringList{"never mind"}) << "no answer and no error turn";
    EXPECT_FALSE(s.chat().lastReply.has_value());
    EXPECT_EQ(s.conn().lastError, "kept") << "a cancellation is never shown";
    EXPECT_FALSE(s.chat().isThinking);

    s.cancelChat(); // nothing in flight: still fine
    EXPECT_EQ(s.chat().chatGeneration, 3);
}

TEST_F(Chat, ClearCommandClearsBothSidesWithoutSending)
{
    AppState &s = makeClockedState();
    ASSERT_TRUE(handCoreClient());
    ASSERT_TRUE(awaitTask(s.sendChat(QStringLiteral("hello"))));
    ASSERT_EQ(s.chat().transcript.size(), 2);
    // Clearing empties the conversation but leaves the number of messages to load as it was, so
    // the value is kept here for comparison.
    const qint64 limit = s.chat().historyLimit;

    // The command is recognised after trimming, and it goes to the core as a deletion of the
    // history instead of a message.
    ASSERT_TRUE(awaitTask(s.sendChat(QStringLiteral("  /clear \n"))));
    EXPECT_TRUE(s.chat().transcript.isEmpty());
    EXPECT_FALSE(s.chat().lastReply.has_value());
    EXPECT_TRUE(s.conn().concernHistory.isEmpty());
    EXPECT_EQ(s.chat().historyLimit, limit);
    EXPECT_EQ(countOf("POST /chat"), 1) << "\"/clear\" is never sent as a message";
    EXPECT_EQ(countOf("DELETE /chat/history"), 1);
    ASSERT_FALSE(s.eventLog().ring().isEmpty());
    EXPECT_TRUE(s.eventLog().ring().last().endsWith(QStringLiteral(" action chat.clear")))
        << s.eventLog().ring().last().toStdString();
}

TEST_F(Chat, ClearThatFailsOrIsRefusedKeepsTheTranscript)
{
    const struct
    {
        const char *name;
        QJsonObject script;
        QString expected;
    } rows[] = {
        {"refused with a reason", refusal("history is locked"),
         QStringLiteral("The core refused to clear the chat history: history is locked")},
        {"refused without a reason", refusal({}), QStringLiteral("The core refused to clear the chat history.")},
        {"server error", fault(500, "disk full"), QStringLiteral("control API returned HTTP 500: disk full")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        AppState &s = makeClockedState();
        ASSERT_TRUE(handCoreClient());
        ASSERT_TRUE(awaitTask(s.sendChat(QStringLiteral("keep me"))));
        script({{"DELETE /chat/history", row.script}});
        // The core is asked first and the transcript emptied only once it agrees. Otherwise the
        // screen would show an empty chat while the core still had the conversation.
        ASSERT_TRUE(awaitTask(s.clearChat()));
        EXPECT_EQ(texts(s), (QStringList{"keep me", kCannedReply}));
        EXPECT_EQ(s.chat().lastReply, kCannedReply);
        EXPECT_EQ(s.conn().lastError, row.expected);
        state.reset();
    }
}

TEST_F(Chat, HistoryBecomesTurnsWithoutTheDossierRunsPrompts)
{
    const auto m = [](const char *role, const char *content) {
        return ChatHistoryMessage{QString::fromLatin1(role), QString::fromLatin1(content), 1'700'000'000.5};
    };
    // A user message that continues a dossier opens a hidden stretch, and the next ordinary user
    // message closes it. In the first row A2 and A3 both disappear with their prompt, and U2 is
    // shown again with its answer A4.
    const struct
    {
        const char *name;
        QList<ChatHistoryMessage> history;
        QStringList expected;
    } rows[] = {
        {"continuation prompts and their answers",
         {m("user", "U1"), m("assistant", "A1"), m("user", "Continue the research dossier for INFY"),
          m("assistant", "A2"), m("assistant", "A3"), m("user", "U2"), m("assistant", "A4")},
         {"U1", "A1", "U2", "A4"}},
        {"the IPO prompt too",
         {m("user", "U1"), m("user", "Continue the IPO research dossier for ACME"), m("assistant", "A1"),
          m("user", "U2")},
         {"U1", "U2"}},
        {"a leading answer is dropped", {m("assistant", "A0"), m("user", "U1"), m("assistant", "A1")}, {"U1", "A1"}},
        {"other roles neither open nor close a hidden stretch",
         {m("user", "U1"), m("system", "S"), m("assistant", "A1"), m("user", "Continue the research dossier for X"),
          m("tool", "T"), m("assistant", "A2"), m("user", "U2")},
         {"U1", "A1", "U2"}},
        {"the prefix needs its trailing blank", {m("user", "Continue the research dossier forX"), m("assistant", "A")},
         {"Continue the research dossier forX", "A"}},
    };
    for (const auto &row : rows) {
        QStringList got;
        for (const ChatTurn &t : AppState::chatTurnsFromHistory(row.history, clock))
            got << t.text;
        EXPECT_EQ(got, row.expected) << row.name;
    }

    // The stored time is in seconds with a fraction: 1700000000.5 becomes 1700000000500 ms in the
    // turn, so the half second is kept there.
    const QList<ChatTurn> turns = AppState::chatTurnsFromHistory({m("user", "U1")}, clock);
    ASSERT_EQ(turns.size(), 1);
    EXPECT_EQ(turns[0].createdAt.toMSecsSinceEpoch(), 1'700'000'000'500);
    // The key joins role, whole seconds and text, and serves to recognise a turn that was loaded
    // before.
    EXPECT_EQ(AppState::chatTurnKey(turns[0]), "user|1700000000|U1") << "whole seconds, fraction dropped";

    // A message without a time stamp is dated by the application's clock, not the system's.
    const QList<ChatTurn> untimed =
        AppState::chatTurnsFromHistory({ChatHistoryMessage{QStringLiteral("user"), QStringLiteral("U1"), std::nullopt}}, clock);
    ASSERT_EQ(untimed.size(), 1);
    EXPECT_EQ(untimed[0].createdAt, clock.now());
}

TEST_F(Chat, HydrateLoadsTheStoredConversationOnlyIntoAnEmptyTranscript)
{
    AppState &s = makeClockedState();
    ASSERT_TRUE(handCoreClient());
    ASSERT_TRUE(awaitTask(s.hydrateChatHistory()));

    ASSERT_EQ(s.chat().transcript.size(), 2) << "the system message stays out";
    EXPECT_EQ(s.chat().transcript[0].text, "How is my portfolio doing today?");
    EXPECT_EQ(s.chat().transcript[1].createdAt.toMSecsSinceEpoch(), 1'765'526'004'700);
    // A reply shorter than the limit means the core has nothing older. The system message counts
    // here although it is not shown: the core sent 3 messages and 2 became turns.
    EXPECT_FALSE(s.chat().hasMoreHistory) << "3 messages for a limit of 200";
    EXPECT_FALSE(s.chat().hydratingHistory);
    EXPECT_EQ(core.requests().last().value("query").toObject(), (QJsonObject{{"limit", "200"}}));

    // The second call returns without asking the core, so turns already on screen are neither
    // doubled nor replaced.
    ASSERT_TRUE(awaitTask(s.hydrateChatHistory()));
    EXPECT_EQ(countOf("GET /chat/history"), 1) << "a transcript that is not empty is never reloaded";
}

TEST_F(Chat, LoadingOlderHistoryNeverRepeatsAShownTurn)
{
    AppState &s = makeClockedState();
    ASSERT_TRUE(handCoreClient());
    // The newest 200 messages, the last four of them without a time stamp.
    script({{"GET /chat/history", historyReply(conversation(200, 200, 4))}});
    ASSERT_TRUE(awaitTask(s.hydrateChatHistory()));
    ASSERT_EQ(s.chat().transcript.size(), 200);
    EXPECT_TRUE(s.chat().hasMoreHistory);

    // Time passes: the turns without a time stamp would be stamped anew by the next load.
    clock.advance(std::chrono::minutes(5));
    script({{"GET /chat/history", historyReply(conversation(0, 400, 4))}});
    ASSERT_TRUE(awaitTask(s.loadOlderHistory()));
    // The reply repeats the 200 shown messages and brings 200 older ones. Were the four without a
    // time matched by their new time stamps, they would look new and the transcript would hold 404
    // turns.
    ASSERT_EQ(s.chat().transcript.size(), 400);
    EXPECT_EQ(s.chat().transcript.first().text, "message 0");
    EXPECT_EQ(s.chat().transcript[199].text, "message 199");
    EXPECT_EQ(s.chat().transcript[200].text, "message 200") << "older turns go in front, in their order";
    EXPECT_EQ(s.chat().transcript.last().text, "message 399");
    EXPECT_EQ(s.chat().historyLimit, 400);
    EXPECT_TRUE(s.chat().hasMoreHistory) << "400 messages for a limit of 400";
    EXPECT_EQ(core.requests().last().value("query").toObject(), (QJsonObject{{"limit", "400"}}));

    // The same messages again: nothing new, and fewer than the raised limit.
    clock.advance(std::chrono::minutes(5));
    // The limit rises by 200 with each load, even when nothing new arrives. Here 400 messages come
    // back for a limit of 600, which ends the history.
    ASSERT_TRUE(awaitTask(s.loadOlderHistory()));
    EXPECT_EQ(s.chat().transcript.size(), 400);
    EXPECT_EQ(s.chat().historyLimit, 600);
    EXPECT_FALSE(s.chat().hasMoreHistory);

    // A failed request restores the limit and shows nothing.
    script({{"GET /chat/history", QJsonObject{{"status", 500}}}});
    ASSERT_TRUE(awaitTask(s.loadOlderHistory()));
    // The limit would have become 800 for this request. Leaving it raised after a failure would
    // make the next try skip a step.
    EXPECT_EQ(s.chat().historyLimit, 600);
    EXPECT_FALSE(s.chat().hydratingHistory);
    EXPECT_FALSE(s.conn().lastError.has_value());
    EXPECT_EQ(s.chat().transcript.size(), 400);
}

TEST_F(Chat, LoadingOlderHistoryTakesARepeatInsideTheReplyOnceAndKeepsLocalTurns)
{
    AppState &s = makeClockedState();
    ASSERT_TRUE(handCoreClient());
    script({{"GET /chat/history",
             historyReply({message("user", "U1", 1'700'000'000.0), message("assistant", "A1", 1'700'000'001.0)})}});
    ASSERT_TRUE(awaitTask(s.hydrateChatHistory()));
    // This turn and its answer exist only in the transcript, because the scripted history does not
    // contain them. Loading older messages must not lose them.
    ASSERT_TRUE(awaitTask(s.sendChat(QStringLiteral("local question"))));

    // The two U0 messages at .0 and .2 fall in the same whole second and have the same role and
    // text, so they share one key and only the first is taken.
    script({{"GET /chat/history",
             historyReply({message("user", "U0", 1'699'999'990.0), message("user", "U0", 1'699'999'990.2),
                           message("assistant", "A0", 1'699'999'991.0), message("user", "U1", 1'700'000'000.0),
                           message("assistant", "A1", 1'700'000'001.0)})}});
    ASSERT_TRUE(awaitTask(s.loadOlderHistory()));
    // The older turns go in front of everything shown, and the local question with its answer
    // keeps its place at the end.
    EXPECT_EQ(texts(s), (QStringList{"U0", "A0", "U1", "A1", "local question", kCannedReply}));
    // Five messages came back for a limit raised to 400, so there is nothing older to load.
    EXPECT_FALSE(s.chat().hasMoreHistory);
}
