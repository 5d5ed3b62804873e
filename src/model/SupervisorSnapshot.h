#pragma once

// The core supervisor's report and the LLM context report, both carried inside the state reply.

#include "model/JsonReader.h"

#include <optional>

namespace quorvanta {

// The core's LLM context budget and compaction report ("context" of the state reply).
struct ContextHealth
{
    struct Retrieved
    {
        qint64 count = 0;
        std::optional<QList<qint64>> ids = QList<qint64>{}; // none when the core sent no usable list

        static Retrieved fromJson(const JsonReader &reader);
        bool operator==(const Retrieved &) const = default;
    };

    struct Summaries
    {
        qint64 count = 0;
        qint64 schemaVersion = 1;

        static Summaries fromJson(const JsonReader &reader);
        bool operator==(const Summaries &) const = default;
    };

    double tokensBefore = 0;
    double tokensAfter = 0;
    qint64 softBudget = 0;
    qint64 hardBudget = 0;
    bool compacted = false;
    bool hardCapped = false;
    qint64 messages = 0;
    double reserveTokens = 0;
    double overheadTokens = 0;
    double totalEstimate = 0;
    std::optional<qint64> promptEpoch;
    std::optional<qint64> compactionsTotal;
    Retrieved retrieved;
    Summaries summariesUsed;

    static ContextHealth fromJson(const JsonReader &reader);
    bool operator==(const ContextHealth &) const = default;
};

struct SupervisorSnapshot
{
    // One concern the supervisor raised.
    struct Concern
    {
        QString kind;
        QString text;

        static Concern fromJson(const JsonReader &reader);
        bool operator==(const Concern &) const = default;
    };

    // One tool call of the supervisor's recent activity; identified by its sequence number.
    struct ActivityRow
    {
        qint64 seq = 0;
        QString tool;
        bool ok = true; // a row without an outcome counts as a success
        QString errorCode;
        QString target;
        double seconds = 0;
        double ts = 0;

        qint64 id() const { return seq; }
        static ActivityRow fromJson(const JsonReader &reader);
        bool operator==(const ActivityRow &) const = default;
    };

    bool active = false;
    std::optional<bool> ok;      // read leniently: a value of another type reads as absent
    std::optional<qint64> calls; // read leniently
    QList<Concern> concerns;
    QList<ActivityRow> recent;

    static SupervisorSnapshot fromJson(const JsonReader &reader);
    bool operator==(const SupervisorSnapshot &) const = default;
};

} // namespace quorvanta
