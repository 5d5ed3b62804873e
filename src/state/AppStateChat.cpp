// Chat: sending a turn, abandoning it, clearing the conversation on both sides, loading the stored
// conversation and older parts of it.

#include "state/AppState.h"

#include "state/CoreAck.h"

#include <QPointer>

namespace quorvanta {

using namespace Qt::Literals::StringLiterals;

namespace {

// Each call of loadOlderHistory raises the requested limit by this much, so after a limit of 200
// the next request asks for 400 and repeats drop out by key.
constexpr qint64 kHistoryStep = 200;
const auto kSessionID = u"default"_s;
const auto kClearCommand = u"/clear"_s;

// The prompts of automated dossier runs; they and the answers to them stay out of the transcript.
bool isContinuationPrompt(const QString &content)
{
    // Only the opening words count, case and trailing space included, so whatever follows them may
    // vary from run to run.
    return content.startsWith(u"Continue the research dossier for "_s)
        || content.startsWith(u"Continue the IPO research dossier for "_s);
}

struct HistoryTurns
{
    // An untimed turn still carries a createdAt, the moment of loading, so its id in the second
    // member is the only sign that this time is not the core's.
    QList<ChatTurn> turns;
    QSet<QUuid> untimed; // turns whose message had no usable time stamp
};

// Walks the messages in order with two flags. For user A, assistant B, a continuation prompt,
// assistants C and D, then user E, the result is A, B, E.
HistoryTurns historyTurns(const QList<ChatHistoryMessage> &messages, const QDateTime &now)
{
    HistoryTurns out;
    out.turns.reserve(messages.size());
    bool producedAny = false;
    bool hidden = false;
    for (const ChatHistoryMessage &message : messages) {
        ChatTurn::Role role;
        if (message.role == u"user"_s) {
            if (isContinuationPrompt(message.content)) {
                // The flag holds until the next ordinary user message, so several assistant
                // messages in a row after one automated prompt are all left out.
                hidden = true;
                continue;
            }
            hidden = false;
            role = ChatTurn::Role::user;
        } else if (message.role == u"assistant"_s) {
            // A window cut off by the limit may begin with a reply whose prompt lies outside it,
            // and nothing then tells whether that prompt was an automated one. Such replies are
            // dropped until a first turn has been kept.
            if (hidden || !producedAny)
                continue;
            role = ChatTurn::Role::assistant;
        } else {
            // Messages of other roles are skipped without touching the flags, so one standing
            // between an automated prompt and its answer does not make the answer visible.
            continue;
        }

        ChatTurn turn;
        turn.role = role;
        turn.text = message.content;
        // The stamp is in seconds, so 1.5 becomes 1500 ms. A missing stamp and one that
        // truncatedInt64 gives no value for both end in the untimed branch.
        const std::optional<qint64> msecs = message.ts ? truncatedInt64(*message.ts * 1000.0) : std::nullopt;
        if (msecs) {
            turn.createdAt = QDateTime::fromMSecsSinceEpoch(*msecs);
        } else {
            turn.createdAt = now;
            out.untimed.insert(turn.id);
        }
        out.turns.append(std::move(turn));
        producedAny = true;
    }
    return out;
}

QString turnKey(const ChatTurn &turn, bool untimed)
{
    // Whole seconds toward zero; a turn without a time of the core's has no time in its identity.
    const QString seconds = untimed ? QString() : QString::number(turn.createdAt.toMSecsSinceEpoch() / 1000);
    // A user turn "hello" at 1500 ms gives "user|1|hello" if the role's raw value is "user";
    // untimed, the middle part is empty. Turns with equal role, text and second share one key and
    // count as the same turn.
    return ChatTurn::rawValue(turn.role) + u'|' + seconds + u'|' + turn.text;
}

ChatTurn localTurn(ChatTurn::Role role, QString text, const QDateTime &now)
{
    ChatTurn turn;
    turn.role = role;
    turn.text = std::move(text);
    turn.createdAt = now;
    return turn;
}

} // namespace

QList<ChatTurn> AppState::chatTurnsFromHistory(const QList<ChatHistoryMessage> &messages, const Clock &clock)
{
    return historyTurns(messages, clock.now()).turns;
}

QString AppState::chatTurnKey(const ChatTurn &turn)
{
    return turnKey(turn, false);
}

QString AppState::shownTurnKey(const ChatTurn &turn) const
{
    // Only ids noted while loading history are untimed. A turn added by sendChat is keyed with its
    // local time.
    return turnKey(turn, m_untimedHistoryTurns.contains(turn.id));
}

QCoro::Task<> AppState::sendChat(QString text)
{
    // The object may be destroyed while the coroutine is suspended, so no member may be touched
    // after a co_await until this pointer has been checked.
    QPointer<AppState> self(this);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !m_client)
        co_return;
    // The whole trimmed text must match: "/clear now" goes out as an ordinary message. The command
    // is handled before the transcript changes, so it never appears there as a user turn.
    if (trimmed == kClearCommand) {
        auto clearing = clearChat();
        co_await std::move(clearing);
        co_return;
    }

    QList<ChatTurn> transcript = m_chat.transcript;
    // The user's turn is shown before the request goes out, and it stays when the request fails or
    // is cancelled.
    transcript.append(localTurn(ChatTurn::Role::user, trimmed, m_clock->now()));
    assignAlways(Field::transcript, m_chat.transcript, std::move(transcript));
    assign(Field::isThinking, m_chat.isThinking, true);
    assign(Field::chatBusy, m_chat.chatBusy, false);
    // The local copy identifies this send. If the counter stood at 4, this send holds 5; a
    // cancelChat during the wait makes it 6, and the late reply no longer matches.
    const qint64 generation = m_chat.chatGeneration + 1;
    assign(Field::chatGeneration, m_chat.chatGeneration, generation);

    // Storing the new handle does not call cancel on an earlier one; an older turn's reply is shut
    // out by its generation instead. The handle is not removed when the turn ends, so cancelChat
    // may find one whose request is already over.
    const TaskHandle handle{++m_nextTaskId, CancelSource()};
    assign(Field::chatTask, m_chat.chatTask, std::optional<TaskHandle>(handle));
    const CancelToken cancel = handle.cancel.token();

    // The turn itself: its reply counts only while no newer send or cancel has moved the generation.
    ChatRequest request;
    request.message = trimmed;
    request.session_id = kSessionID;
    // The token belongs to this turn alone, so cancelling it does not reach requests made from
    // m_client itself.
    const BridgeClient client = m_client->withCancel(cancel);
    auto sending = client.sendChat(request);
    auto reply = co_await std::move(sending);
    if (!self)
        co_return;

    const bool current = generation == m_chat.chatGeneration && !cancel.isCancelled();
    if (reply) {
        if (current) {
            // Read afresh after the wait, because older history may have been put in front of the
            // transcript meanwhile; appending to a list from before the request would lose it.
            QList<ChatTurn> turns = m_chat.transcript;
            turns.append(localTurn(ChatTurn::Role::assistant, reply->reply, m_clock->now()));
            assignAlways(Field::transcript, m_chat.transcript, std::move(turns));
            assign(Field::lastReply, m_chat.lastReply, std::optional<QString>(reply->reply));
            assign(Field::lastError, m_conn.lastError, std::nullopt);
            assign(Field::chatBusy, m_chat.chatBusy, false);
        }
    } else if (current && !reply.error().isCancellation()) {
        // A busy core is not shown as a failure: the flag is raised, and neither lastError nor an
        // error turn is written.
        const BridgeError *bridge = reply.error().bridge();
        if (bridge && bridge->kind() == BridgeError::Kind::busy) {
            assign(Field::chatBusy, m_chat.chatBusy, true);
        } else {
            const QString message = reply.error().message();
            assign(Field::lastError, m_conn.lastError, std::optional<QString>(message));
            QList<ChatTurn> turns = m_chat.transcript;
            turns.append(localTurn(ChatTurn::Role::error, message, m_clock->now()));
            assignAlways(Field::transcript, m_chat.transcript, std::move(turns));
        }
    }

    // Only the newest turn's end lowers the indicator: an older turn ending late leaves a newer one showing.
    if (generation == m_chat.chatGeneration)
        assign(Field::isThinking, m_chat.isThinking, false);
}

void AppState::cancelChat()
{
    // The generation moves before the token is cancelled, so a send that resumes on the
    // cancellation already finds itself outdated and leaves the transcript alone.
    assign(Field::chatGeneration, m_chat.chatGeneration, m_chat.chatGeneration + 1);
    if (m_chat.chatTask) {
        // The source is copied out first, because clearing chatTask destroys the stored handle.
        CancelSource source = m_chat.chatTask->cancel;
        assign(Field::chatTask, m_chat.chatTask, std::nullopt);
        source.cancel();
    }
    // Must be lowered here, since the abandoned send fails its generation check and will not do
    // it.
    assign(Field::isThinking, m_chat.isThinking, false);
}

// The core is asked first, and the local conversation is emptied only once it has acknowledged, so
// the transcript does not vanish while the core still keeps the history.
QCoro::Task<> AppState::clearChat()
{
    QPointer<AppState> self(this);
    if (!m_client)
        co_return;
    const BridgeClient client = *m_client;
    // Building the request can fail by itself, before anything is sent, and that error has its own
    // path to lastError.
    auto request = client.makeRequest(ControlOperation::chatHistoryClear);
    if (!request) {
        assign(Field::lastError, m_conn.lastError, std::optional<QString>(request.error().message()));
        co_return;
    }
    auto clearing = BridgeClient::send<CoreAck>(std::move(*request));
    auto reply = co_await std::move(clearing);
    if (!self)
        co_return;

    // Any failure, a cancellation or a refusal included, keeps the transcript and shows why.
    if (!reply) {
        assign(Field::lastError, m_conn.lastError, std::optional<QString>(reply.error().message()));
        co_return;
    }
    if (!reply->ok) {
        assign(Field::lastError, m_conn.lastError,
               std::optional<QString>(reply->refusalText(u"The core refused to clear the chat history"_s)));
        co_return;
    }

    // These ids belong to turns that are about to leave the transcript, so they go together.
    m_untimedHistoryTurns.clear();
    assign(Field::historyRead, m_chat.historyRead, true); // the core's conversation is empty now
    assignAlways(Field::transcript, m_chat.transcript, QList<ChatTurn>());
    assign(Field::lastReply, m_chat.lastReply, std::nullopt);
    assign(Field::lastError, m_conn.lastError, std::nullopt);
    assign(Field::concernHistory, m_conn.concernHistory, QStringList());
    log(AppLogCategory::action, u"chat.clear"_s);
}

QCoro::Task<> AppState::hydrateChatHistory()
{
    QPointer<AppState> self(this);
    // Checked here to spare a needless request and again after the reply, since a turn may be sent
    // during the wait.
    if (!m_client || !m_chat.transcript.isEmpty())
        co_return;
    const BridgeClient client = *m_client;
    // Kept as a copy so that the reply is measured against the limit it was asked with, even if
    // the member changes meanwhile.
    const qint64 limit = m_chat.historyLimit;
    assign(Field::hydratingHistory, m_chat.hydratingHistory, true);

    auto loading = client.chatHistory(limit);
    auto reply = co_await std::move(loading);
    if (!self)
        co_return;

    if (reply) {
        HistoryTurns loaded = historyTurns(reply->messages, m_clock->now());
        // A turn added meanwhile wins: the stored conversation is only loaded into an empty transcript.
        if (m_chat.transcript.isEmpty()) {
            m_untimedHistoryTurns = std::move(loaded.untimed);
            assignAlways(Field::transcript, m_chat.transcript, std::move(loaded.turns));
        }
        // The raw messages are counted, not the turns, because filtered ones use up the limit too.
        // With a limit of 200, 200 messages yielding 150 turns still mean there may be more, while
        // 199 mean the end was reached.
        assign(Field::hasMoreHistory, m_chat.hasMoreHistory, reply->messages.size() >= limit);
    }
    // A failed request shows what it found (nothing): the conversation reads as empty, not as loading for ever.
    assign(Field::historyRead, m_chat.historyRead, true);
    assign(Field::hydratingHistory, m_chat.hydratingHistory, false);
}

QCoro::Task<> AppState::loadOlderHistory()
{
    QPointer<AppState> self(this);
    // Both loaders raise this flag, so a second call during a load does nothing and the limit does
    // not grow twice.
    if (!m_client || m_chat.hydratingHistory)
        co_return;
    const BridgeClient client = *m_client;
    const qint64 previousLimit = m_chat.historyLimit;
    const qint64 limit = previousLimit + kHistoryStep;
    // Raised before the reply is known and put back on failure, so a retry after a failed request
    // for 400 asks for 400 again and not for 600.
    assign(Field::historyLimit, m_chat.historyLimit, limit);
    assign(Field::hydratingHistory, m_chat.hydratingHistory, true);

    auto loading = client.chatHistory(limit);
    auto reply = co_await std::move(loading);
    if (!self)
        co_return;

    if (!reply) {
        assign(Field::historyLimit, m_chat.historyLimit, previousLimit);
        assign(Field::hydratingHistory, m_chat.hydratingHistory, false);
        co_return;
    }

    const HistoryTurns loaded = historyTurns(reply->messages, m_clock->now());
    // Built after the wait from the transcript as it is now, so turns added during the load count
    // as shown.
    QSet<QString> shown;
    for (const ChatTurn &turn : std::as_const(m_chat.transcript))
        shown.insert(shownTurnKey(turn));

    QList<ChatTurn> taken;
    for (const ChatTurn &turn : loaded.turns) {
        const bool untimed = loaded.untimed.contains(turn.id);
        const QString key = turnKey(turn, untimed);
        if (shown.contains(key))
            continue;
        // Adding the key at once also collapses repeats within the reply itself, not only those
        // already on screen.
        shown.insert(key);
        if (untimed)
            m_untimedHistoryTurns.insert(turn.id);
        taken.append(turn);
    }
    if (!taken.isEmpty()) {
        // The new turns go in front as a block in the reply's order; nothing is sorted by time.
        QList<ChatTurn> transcript = std::move(taken);
        transcript.append(m_chat.transcript);
        assignAlways(Field::transcript, m_chat.transcript, std::move(transcript));
    }
    assign(Field::hasMoreHistory, m_chat.hasMoreHistory, reply->messages.size() >= limit);
    assign(Field::hydratingHistory, m_chat.hydratingHistory, false);
}

void AppState::setTranscriptForTesting(QList<ChatTurn> transcript)
{
    // The set of untimed ids is left as it was, so turns set here are keyed with their createdAt
    // unless their id is already in it.
    assignAlways(Field::transcript, m_chat.transcript, std::move(transcript));
}

} // namespace quorvanta
