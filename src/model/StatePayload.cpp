/*
 * Translates the polled state and the chat messages between JSON and their records. Reading goes
 * through fromJson, where required, optional and defaulted keys are told apart by the call used;
 * writing goes through toJson, which adds keys to a writer supplied by the caller. The two
 * directions repeat the same key texts, so a renamed key must change in both. The whole state and
 * the chat history are only read here, while their neighbours can also be written.
 */
#include "model/StatePayload.h"

#include <QJsonArray>

namespace quorvanta {

using namespace Qt::Literals::StringLiterals;

namespace {

// Turns an optional list of integers into a JSON array under the given key, keeping order and
// duplicates. Used for the ids in Retrieved.
void putIntegers(JsonObjectWriter &writer, QLatin1StringView key, const std::optional<QList<qint64>> &values)
{
    // An absent list writes no key at all, while an empty one goes on to write []. This keeps the
    // two apart for whoever reads the output.
    if (!values)
        return;
    QJsonArray array;
    for (qint64 v : *values)
        array.append(v);
    writer.put(key, QJsonValue(array));
}

} // namespace

// The four numbers are independent and none is checked against cap: a count of 7 with a cap of 5
// is stored as it is.
StatePayload::CountCap StatePayload::CountCap::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    CountCap c;
    c.open = o.optional<qint64>("open"_L1);
    c.count = o.optional<qint64>("count"_L1);
    c.per_sec = o.optional<qint64>("per_sec"_L1);
    c.cap = o.optional<qint64>("cap"_L1);
    return c;
}

void StatePayload::CountCap::toJson(JsonObjectWriter &writer) const
{
    writer.put("open"_L1, open);
    writer.put("count"_L1, count);
    writer.put("per_sec"_L1, per_sec);
    writer.put("cap"_L1, cap);
}

StatePayload::LLMInfo StatePayload::LLMInfo::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    LLMInfo l;
    // All three settings are required, as the members are plain values with no way to record that
    // one was missing.
    l.provider = o.required<QString>("provider"_L1);
    l.model = o.required<QString>("model"_L1);
    l.key_set = o.required<bool>("key_set"_L1);
    return l;
}

void StatePayload::LLMInfo::toJson(JsonObjectWriter &writer) const
{
    writer.put("provider"_L1, provider);
    writer.put("model"_L1, model);
    writer.put("key_set"_L1, key_set);
}

// llm, connected, uptime_s and version are the required keys; the rest may be missing. Positions,
// trades_today and rate share the CountCap type, so only the key says which measure a counter
// belongs to.
StatePayload StatePayload::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    StatePayload s;
    s.mode = o.optional<QString>("mode"_L1);
    s.positions = o.optional<CountCap>("positions"_L1);
    s.trades_today = o.optional<CountCap>("trades_today"_L1);
    s.rate = o.optional<CountCap>("rate"_L1);
    s.llm = o.required<LLMInfo>("llm"_L1);
    s.caps_locked = o.optional<bool>("caps_locked"_L1);
    s.connected = o.required<bool>("connected"_L1);
    s.uptime_s = o.required<double>("uptime_s"_L1);
    s.version = o.required<QString>("version"_L1);
    s.news = o.optional<NewsLastGather>("news"_L1);
    s.supervisor = o.optional<SupervisorSnapshot>("supervisor"_L1);
    s.context = o.optional<ContextHealth>("context"_L1);
    return s;
}

ChatRequest ChatRequest::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ChatRequest c;
    c.message = o.required<QString>("message"_L1);
    // Required on reading: the struct's own initial value "default" does not stand in for a
    // missing key here.
    c.session_id = o.required<QString>("session_id"_L1);
    return c;
}

void ChatRequest::toJson(JsonObjectWriter &writer) const
{
    writer.put("message"_L1, message);
    writer.put("session_id"_L1, session_id);
}

ChatResponseContext::Retrieved ChatResponseContext::Retrieved::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    // Filled by position, count then ids. The count is not taken from the length of ids, so a
    // count of 4 can come with two ids or none.
    return {o.optional<qint64>("count"_L1), o.optional<QList<qint64>>("ids"_L1)};
}

void ChatResponseContext::Retrieved::toJson(JsonObjectWriter &writer) const
{
    writer.put("count"_L1, count);
    putIntegers(writer, "ids"_L1, ids);
}

ChatResponseContext::SummariesUsed ChatResponseContext::SummariesUsed::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    // Both members are optional integers, so swapping these two would compile and exchange the
    // count with the schema version.
    return {o.optional<qint64>("count"_L1), o.optional<qint64>("schema_version"_L1)};
}

void ChatResponseContext::SummariesUsed::toJson(JsonObjectWriter &writer) const
{
    writer.put("count"_L1, count);
    writer.put("schema_version"_L1, schemaVersion);
}

// The members are camelCase but the keys are snake_case, so each pairing is spelled out by hand,
// here and again in toJson.
ChatResponseContext ChatResponseContext::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ChatResponseContext c;
    c.systemTokens = o.optional<qint64>("system_tokens"_L1);
    c.toolsTokens = o.optional<qint64>("tools_tokens"_L1);
    c.reserveTokens = o.optional<qint64>("reserve_tokens"_L1);
    c.overheadTokens = o.optional<qint64>("overhead_tokens"_L1);
    // Read as its own figure, not as the sum of the token counts above.
    c.totalEstimate = o.optional<qint64>("total_estimate"_L1);
    c.promptEpoch = o.optional<qint64>("prompt_epoch"_L1);
    c.compactionsTotal = o.optional<qint64>("compactions_total"_L1);
    c.retrieved = o.optional<Retrieved>("retrieved"_L1);
    c.summariesUsed = o.optional<SummariesUsed>("summaries_used"_L1);
    return c;
}

void ChatResponseContext::toJson(JsonObjectWriter &writer) const
{
    writer.put("system_tokens"_L1, systemTokens);
    writer.put("tools_tokens"_L1, toolsTokens);
    writer.put("reserve_tokens"_L1, reserveTokens);
    writer.put("overhead_tokens"_L1, overheadTokens);
    writer.put("total_estimate"_L1, totalEstimate);
    writer.put("prompt_epoch"_L1, promptEpoch);
    writer.put("compactions_total"_L1, compactionsTotal);
    writer.put("retrieved"_L1, retrieved);
    writer.put("summaries_used"_L1, summariesUsed);
}

ChatResponse ChatResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ChatResponse c;
    c.reply = o.required<QString>("reply"_L1);
    c.turns_used = o.required<qint64>("turns_used"_L1);
    c.exit_reason = o.required<QString>("exit_reason"_L1);
    // The one optional part of an answer; a reply without it decodes and leaves context empty.
    c.context = o.optional<ChatResponseContext>("context"_L1);
    return c;
}

void ChatResponse::toJson(JsonObjectWriter &writer) const
{
    writer.put("reply"_L1, reply);
    writer.put("turns_used"_L1, turns_used);
    writer.put("exit_reason"_L1, exit_reason);
    writer.put("context"_L1, context);
}

ChatHistoryMessage ChatHistoryMessage::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ChatHistoryMessage m;
    // Role and content use a default instead of being required, so a stored message lacking either
    // still decodes, with an empty text in its place. Only ts records that it was missing.
    m.role = o.value<QString>("role"_L1, {});
    m.content = o.value<QString>("content"_L1, {});
    m.ts = o.optional<double>("ts"_L1);
    return m;
}

ChatHistoryResponse ChatHistoryResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ChatHistoryResponse h;
    // A missing ok counts as false, so success has to be stated. Messages are read regardless of
    // it.
    h.ok = o.value<bool>("ok"_L1, false);
    h.messages = o.value<QList<ChatHistoryMessage>>("messages"_L1, {});
    return h;
}

} // namespace quorvanta
