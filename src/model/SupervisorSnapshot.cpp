/*
 * Turns the supervisor report and the LLM context report into plain value structs. Each fromJson
 * takes the reader's object and copies it key by key, and nested blocks and list rows are read by
 * their own types' fromJson. Keys with a fallback give a usable value when missing, while
 * guardedOptional keeps "not reported" apart from zero or false.
 */
#include "model/SupervisorSnapshot.h"

namespace quorvanta {

using namespace Qt::Literals::StringLiterals;

ContextHealth::Retrieved ContextHealth::Retrieved::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    Retrieved r;
    r.count = o.value<qint64>("count"_L1, 0);
    // This overwrites the member's empty-list initialiser, so ids can be none after parsing: an
    // empty list means nothing was listed, none means no usable list came.
    r.ids = o.guardedOptional<QList<qint64>>("ids"_L1);
    return r;
}

ContextHealth::Summaries ContextHealth::Summaries::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    Summaries s;
    s.count = o.value<qint64>("count"_L1, 0);
    s.schemaVersion = o.value<qint64>("schema_version"_L1, 1);
    return s;
}

ContextHealth ContextHealth::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ContextHealth c;
    c.tokensBefore = o.value<double>("tokens_before"_L1, 0);
    c.tokensAfter = o.value<double>("tokens_after"_L1, 0);
    c.softBudget = o.value<qint64>("soft_budget"_L1, 0);
    c.hardBudget = o.value<qint64>("hard_budget"_L1, 0);
    c.compacted = o.value<bool>("compacted"_L1, false);
    c.hardCapped = o.value<bool>("hard_capped"_L1, false);
    c.messages = o.value<qint64>("messages"_L1, 0);
    c.reserveTokens = o.value<double>("reserve_tokens"_L1, 0);
    c.overheadTokens = o.value<double>("overhead_tokens"_L1, 0);
    c.totalEstimate = o.value<double>("total_estimate"_L1, 0);
    c.promptEpoch = o.guardedOptional<qint64>("prompt_epoch"_L1);
    c.compactionsTotal = o.guardedOptional<qint64>("compactions_total"_L1);
    // A missing block falls back to Retrieved{}, whose ids is an empty list; a block that is there
    // without usable ids gives none instead.
    c.retrieved = o.value<Retrieved>("retrieved"_L1, Retrieved{});
    c.summariesUsed = o.value<Summaries>("summaries_used"_L1, Summaries{});
    return c;
}

SupervisorSnapshot::Concern SupervisorSnapshot::Concern::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    // The values fill the members in declaration order; both are strings, so a swap would still
    // compile.
    return {o.value<QString>("kind"_L1, {}), o.value<QString>("text"_L1, {})};
}

SupervisorSnapshot::ActivityRow SupervisorSnapshot::ActivityRow::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ActivityRow row;
    row.seq = o.value<qint64>("seq"_L1, 0);
    row.tool = o.value<QString>("tool"_L1, {});
    row.ok = o.value<bool>("ok"_L1, true);
    row.errorCode = o.value<QString>("error_code"_L1, {});
    row.target = o.value<QString>("target"_L1, {});
    row.seconds = o.value<double>("seconds"_L1, 0);
    row.ts = o.value<double>("ts"_L1, 0);
    return row;
}

SupervisorSnapshot SupervisorSnapshot::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    SupervisorSnapshot s;
    s.active = o.value<bool>("active"_L1, false);
    // ok can be none, false or true: test has_value() before reading it as an outcome.
    s.ok = o.guardedOptional<bool>("ok"_L1);
    s.calls = o.guardedOptional<qint64>("calls"_L1);
    s.concerns = o.value<QList<Concern>>("concerns"_L1, {});
    s.recent = o.value<QList<ActivityRow>>("recent"_L1, {});
    return s;
}

} // namespace quorvanta
