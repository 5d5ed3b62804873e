/*
 * Declares the value records for the state poll and for chat: the request, its reply and the
 * stored history. Plain members hold what a message has to carry or what has a usable default, and
 * optionals hold what may be missing. Records that are also sent pair fromJson with a toJson, and
 * the defaulted operator== compares whole records by value, so a poll can be checked against the
 * one before it.
 */
#pragma once

// The core's polled state and the chat replies and request.

#include "model/JsonReader.h"
#include "model/JsonWriter.h"
#include "model/NewsStatePayload.h"
#include "model/SupervisorSnapshot.h"

#include <optional>

namespace quorvanta {

// The reply of "state.get".
struct StatePayload
{
    // A counter against its cap; the core fills whichever values it has for the measure.
    struct CountCap
    {
        // Absent is not zero: a missing cap means no cap was given, while a cap of 0 is a number
        // to compare with.
        std::optional<qint64> open;
        std::optional<qint64> count;
        std::optional<qint64> per_sec;
        std::optional<qint64> cap;

        static CountCap fromJson(const JsonReader &reader);
        void toJson(JsonObjectWriter &writer) const;
        bool operator==(const CountCap &) const = default;
    };

    // The core's active LLM settings.
    struct LLMInfo
    {
        QString provider;
        QString model;
        bool key_set = false;

        static LLMInfo fromJson(const JsonReader &reader);
        void toJson(JsonObjectWriter &writer) const;
        bool operator==(const LLMInfo &) const = default;
    };

    std::optional<QString> mode;
    std::optional<CountCap> positions;
    std::optional<CountCap> trades_today;
    std::optional<CountCap> rate;
    // Present in each state object, unlike the optional blocks around it; before decoding it holds
    // empty texts and key_set false.
    LLMInfo llm;
    std::optional<bool> caps_locked;
    bool connected = false;
    // Compared exactly by operator==, so two polls with different uptimes are unequal even when
    // everything else matches.
    double uptime_s = 0;
    QString version;
    std::optional<NewsLastGather> news;
    std::optional<SupervisorSnapshot> supervisor;
    // A ContextHealth, not the ChatResponseContext that ChatResponse keeps under the same member
    // name.
    std::optional<ContextHealth> context;

    static StatePayload fromJson(const JsonReader &reader);
    bool operator==(const StatePayload &) const = default;
};

// The body of "chat.send".
struct ChatRequest
{
    QString message;
    // Applies to requests built in code, which then go out under "default" unless another id is
    // set.
    QString session_id = QStringLiteral("default");

    static ChatRequest fromJson(const JsonReader &reader);
    void toJson(JsonObjectWriter &writer) const;
    bool operator==(const ChatRequest &) const = default;
};

// The context figures of one chat answer.
struct ChatResponseContext
{
    struct Retrieved
    {
        std::optional<qint64> count;
        // Absent and empty differ on the wire too: toJson leaves the key out for the first and
        // writes [] for the second.
        std::optional<QList<qint64>> ids;

        static Retrieved fromJson(const JsonReader &reader);
        void toJson(JsonObjectWriter &writer) const;
        bool operator==(const Retrieved &) const = default;
    };

    struct SummariesUsed
    {
        std::optional<qint64> count;
        std::optional<qint64> schemaVersion;

        static SummariesUsed fromJson(const JsonReader &reader);
        void toJson(JsonObjectWriter &writer) const;
        bool operator==(const SummariesUsed &) const = default;
    };

    std::optional<qint64> systemTokens;
    std::optional<qint64> toolsTokens;
    std::optional<qint64> reserveTokens;
    std::optional<qint64> overheadTokens;
    // An independent figure; changing one of the token counts above does not update it.
    std::optional<qint64> totalEstimate;
    std::optional<qint64> promptEpoch;
    std::optional<qint64> compactionsTotal;
    std::optional<Retrieved> retrieved;
    std::optional<SummariesUsed> summariesUsed;

    static ChatResponseContext fromJson(const JsonReader &reader);
    void toJson(JsonObjectWriter &writer) const;
    bool operator==(const ChatResponseContext &) const = default;
};

// The reply of "chat.send".
struct ChatResponse
{
    QString reply;
    qint64 turns_used = 0;
    QString exit_reason;
    std::optional<ChatResponseContext> context;

    static ChatResponse fromJson(const JsonReader &reader);
    void toJson(JsonObjectWriter &writer) const;
    bool operator==(const ChatResponse &) const = default;
};

// One stored chat message.
struct ChatHistoryMessage
{
    QString role;
    QString content;
    // The only member that can show it was missing; an absent role or content reads as an empty
    // text.
    std::optional<double> ts;

    static ChatHistoryMessage fromJson(const JsonReader &reader);
    bool operator==(const ChatHistoryMessage &) const = default;
};

// The reply of "chat.history".
struct ChatHistoryResponse
{
    // Starts false, so a default-made reply does not look like a success. An empty messages list
    // alone does not tell a failure from a chat with no history.
    bool ok = false;
    QList<ChatHistoryMessage> messages;

    static ChatHistoryResponse fromJson(const JsonReader &reader);
    bool operator==(const ChatHistoryResponse &) const = default;
};

} // namespace quorvanta
