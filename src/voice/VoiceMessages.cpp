/*
 * Translates between the voice call structs and their JSON bodies, with the key names spelled out
 * here on both sides. Requests put their fields through a writer, a turn nesting its context
 * snapshot and a receipt call nesting the receipt. Replies are filled from a reader field by
 * field, and no value is judged here: a reply with "ok" false or without a session id still
 * decodes, and the caller decides what that means.
 */
#include "voice/VoiceMessages.h"

namespace quorvanta {

namespace {

// The view does not own its text, so pass string literals, which live as long as the program.
QLatin1StringView k(const char *key)
{
    return QLatin1StringView(key);
}

} // namespace

void VoiceTurnRequest::toJson(JsonObjectWriter &w) const
{
    w.put(k("session_id"), sessionId);
    w.put(k("turn_id"), turnId);
    w.put(k("transcript"), transcript);
    // The same revision also travels inside client_context; the caller has to keep the two equal.
    w.put(k("context_revision"), contextRevision);
    w.put(k("client_context"), clientContext);
    w.put(k("locale"), locale);
}

void VoiceReceiptRequest::toJson(JsonObjectWriter &w) const
{
    w.put(k("session_id"), sessionId);
    w.put(k("receipt"), receipt);
}

void VoiceAbortRequest::toJson(JsonObjectWriter &w) const
{
    w.put(k("session_id"), sessionId);
    w.put(k("turn_id"), turnId);
}

void VoiceSessionEndRequest::toJson(JsonObjectWriter &w) const
{
    w.put(k("session_id"), sessionId);
}

VoiceSessionCreateResponse::Transport VoiceSessionCreateResponse::Transport::fromJson(const JsonReader &r)
{
    return {r.object().optional<QString>(k("type"))};
}

VoiceSessionCreateResponse::Defaults VoiceSessionCreateResponse::Defaults::fromJson(const JsonReader &r)
{
    return {r.object().optional<QString>(k("locale"))};
}

// Fields are assigned by name here, so the order of the members in the struct does not matter,
// unlike in the brace-initialised replies below.
VoiceSessionCreateResponse VoiceSessionCreateResponse::fromJson(const JsonReader &r)
{
    const auto o = r.object();
    VoiceSessionCreateResponse out;
    out.ok = o.optional<bool>(k("ok"));
    out.sessionId = o.optional<QString>(k("session_id"));
    out.expiresAt = o.optional<double>(k("expires_at"));
    out.transport = o.optional<Transport>(k("transport"));
    out.voiceSchemaVersion = o.optional<qint64>(k("voice_schema_version"));
    out.defaults = o.optional<Defaults>(k("defaults"));
    return out;
}

// Absent and empty stay distinct: a missing "speech_text" leaves speechText unset, so the caller
// can fall back to the display text, while "" gives a set but empty string.
VoiceTurnResponse VoiceTurnResponse::fromJson(const JsonReader &r)
{
    const auto o = r.object();
    VoiceTurnResponse out;
    out.ok = o.optional<bool>(k("ok"));
    out.turnId = o.optional<QString>(k("turn_id"));
    out.displayText = o.optional<QString>(k("display_text"));
    out.speechText = o.optional<QString>(k("speech_text"));
    out.citations = o.optional<QList<VoiceCitation>>(k("citations"));
    out.dataPoints = o.optional<QList<VoiceDataPoint>>(k("data_points"));
    out.clientActions = o.optional<QList<VoiceClientAction>>(k("client_actions"));
    out.jobReceipts = o.optional<QList<VoiceJobReceipt>>(k("job_receipts"));
    out.warnings = o.optional<QStringList>(k("warnings"));
    out.exitReason = o.optional<QString>(k("exit_reason"));
    out.policy = o.optional<VoiceTurnPolicy>(k("policy"));
    return out;
}

VoiceReceiptResponse::Receipt VoiceReceiptResponse::Receipt::fromJson(const JsonReader &r)
{
    const auto o = r.object();
    // The values fill the members by position. All three have the same type, so reordering the
    // struct's members would still compile and silently swap them.
    return {o.optional<QString>(k("call_id")), o.optional<QString>(k("action_id")), o.optional<QString>(k("status"))};
}

VoiceReceiptResponse VoiceReceiptResponse::fromJson(const JsonReader &r)
{
    const auto o = r.object();
    return {o.optional<bool>(k("ok")), o.optional<Receipt>(k("receipt"))};
}

VoiceAbortResponse VoiceAbortResponse::fromJson(const JsonReader &r)
{
    const auto o = r.object();
    return {o.optional<bool>(k("ok")), o.optional<bool>(k("aborted"))};
}

VoiceSessionEndResponse VoiceSessionEndResponse::fromJson(const JsonReader &r)
{
    const auto o = r.object();
    return {o.optional<bool>(k("ok")), o.optional<bool>(k("ended"))};
}

VoiceErrorBody VoiceErrorBody::fromJson(const JsonReader &r)
{
    const auto o = r.object();
    // Positional again: error, detail and spoken must stay in the order the struct declares them.
    return {o.optional<QString>(k("error")), o.optional<QString>(k("detail")), o.optional<QString>(k("spoken"))};
}

} // namespace quorvanta
