/*
 * Decodes the research state reply, from the outer response down to its staleness, tripwire,
 * revision and frozen records. ResearchListResponse::fromJson drives the work: the readers for
 * nested types run when it asks for a field of that type. It reads the main keys strictly and the
 * freshness keys guarded, so a malformed freshness record cannot cost the user the dossier itself.
 * Dossiers, stages, verdicts and inputs come from decoders declared in the included headers.
 */
#include "model/ResearchListResponse.h"

using namespace Qt::StringLiterals;

namespace quorvanta {

// Absent numbers become 0, so a zero age or timestamp can also mean that the core sent none; check
// the stage's context before showing it as a real measurement.
ResearchStaleness::AgedStage ResearchStaleness::AgedStage::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    AgedStage a;
    a.stage = o.value<QString>("stage"_L1, {});
    a.windowDays = o.value<double>("window_days"_L1, 0);
    a.newestEvidenceTs = o.value<double>("newest_evidence_ts"_L1, 0);
    a.ageDays = o.value<double>("age_days"_L1, 0);
    return a;
}

// The whole record sits behind a guarded read in ResearchListResponse. The guards on windows and
// checkedTs add a second level: a bad window map loses only the windows, while the stale flag and
// aged stages survive.
ResearchStaleness ResearchStaleness::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ResearchStaleness s;
    s.stale = o.value<bool>("stale"_L1, false);
    s.agedStages = o.value<QList<AgedStage>>("aged_stages"_L1, {});
    s.windows = o.guardedOptional<QMap<QString, double>>("windows"_L1);
    s.checkedTs = o.guardedOptional<double>("checked_ts"_L1);
    return s;
}

TripwireRow TripwireRow::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    TripwireRow t;
    t.id = o.value<qint64>("id"_L1, 0);
    t.revision = o.guardedOptional<qint64>("revision"_L1);
    t.text = o.value<QString>("text"_L1, {});
    t.kind = o.value<QString>("kind"_L1, {});
    t.status = o.value<QString>("status"_L1, {});
    t.source = o.guardedOptional<QString>("source"_L1);
    return t;
}

RevisionSummary RevisionSummary::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    RevisionSummary r;
    r.id = o.value<qint64>("id"_L1, 0);
    // Numbering falls back to 1, the same as the member initialiser. Since two rows could then
    // share a number, use the id to tell revisions apart.
    r.revision = o.value<qint64>("revision"_L1, 1);
    r.status = o.guardedOptional<QString>("status"_L1);
    r.stageCursor = o.guardedOptional<QString>("stage_cursor"_L1);
    r.createdTs = o.guardedOptional<double>("created_ts"_L1);
    r.updatedTs = o.guardedOptional<double>("updated_ts"_L1);
    r.current = o.value<bool>("current"_L1, false);
    return r;
}

FrozenPayload::FrozenItem FrozenPayload::FrozenItem::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    FrozenItem i;
    // A local identity, not read from the reply. It tells apart two items with the same title and
    // url, but it changes on each decode, so it must not be stored as a lasting key.
    i.boxID = QUuid::createUuid();
    i.title = o.value<QString>("title"_L1, {});
    i.url = o.value<QString>("url"_L1, {});
    i.source = o.guardedOptional<QString>("source"_L1);
    i.publishedAt = o.guardedOptional<QString>("published_at"_L1);
    i.tier = o.guardedOptional<QString>("tier"_L1);
    return i;
}

FrozenPayload FrozenPayload::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    FrozenPayload f;
    f.subject = o.guardedOptional<QString>("subject"_L1);
    f.frozenTs = o.guardedOptional<double>("frozen_ts"_L1);
    f.trigger = o.guardedOptional<QString>("trigger"_L1);
    f.hits = o.guardedOptional<qint64>("hits"_L1);
    // The order of the keys is the precedence: "pinned_items" is preferred over "pinned". With
    // neither, the list is empty, so readers need no separate absent case. Because of the fresh
    // box ids, two decodes of the same payload compare unequal as soon as one item is pinned, and
    // so do the responses that hold them.
    f.items = o.firstOf<QList<FrozenItem>>({"pinned_items"_L1, "pinned"_L1}).value_or(QList<FrozenItem>());
    return f;
}

// Absent keys stay unset instead of getting defaults, which lets a caller tell the list form from
// the single-dossier form and an empty list from one that was not sent.
ResearchListResponse ResearchListResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ResearchListResponse r;
    r.ok = o.optional<bool>("ok"_L1);
    r.dossiers = o.optional<QList<ResearchDossier>>("dossiers"_L1);
    r.dossier = o.optional<ResearchDossier>("dossier"_L1);
    r.stages = o.optional<QList<ResearchStage>>("stages"_L1);
    r.completed = o.optional<QStringList>("completed"_L1);
    r.current_stage = o.optional<QString>("current_stage"_L1);
    r.evidence_count = o.optional<qint64>("evidence_count"_L1);
    r.verdict = o.optional<ResearchVerdict>("verdict"_L1);
    r.error_code = o.optional<QString>("error_code"_L1);
    r.subject = o.optional<QString>("subject"_L1);
    r.user_supplied_count = o.optional<qint64>("user_supplied_count"_L1);
    r.user_supplied_fields = o.optional<QStringList>("user_supplied_fields"_L1);
    r.user_supplied_marker = o.optional<QString>("user_supplied_marker"_L1);
    // Read strictly, so a pending input that fails to decode takes the whole reply with it.
    r.pending_inputs = o.optional<QList<ResearchInput>>("pending_inputs"_L1);
    r.agent_runs = o.optional<QList<ResearchAgentRun>>("agent_runs"_L1);
    r.latest_agent_run = o.optional<ResearchAgentRun>("latest_agent_run"_L1);
    r.audit = o.optional<ResearchAuditResponse>("audit"_L1);
    r.prescreen = o.optional<ResearchPrescreen>("prescreen"_L1);
    r.brief = o.optional<DecisionBrief>("brief"_L1);

    // From here on the reads are guarded. A new key belongs in this group if the dossier is still
    // usable without it, and in the strict group above if a wrong value should reject the reply.
    r.staleness = o.guardedOptional<ResearchStaleness>("staleness"_L1);
    // Independent of the flag inside the staleness record: the two are read separately and nothing
    // here reconciles them, so either can be present without the other.
    r.stale = o.guardedOptional<bool>("stale"_L1);
    r.tripwires = o.guardedOptional<QList<TripwireRow>>("tripwires"_L1);
    r.revisions = o.guardedOptional<QList<RevisionSummary>>("revisions"_L1);
    r.frozen = o.guardedOptional<FrozenPayload>("frozen"_L1);
    r.sector = o.guardedOptional<QString>("sector"_L1);
    r.tripwireCheckNote = o.guardedOptional<QString>("tripwire_check_note"_L1);
    r.sectorSource = o.guardedOptional<QString>("sector_source"_L1);
    r.sectorLabelled = o.guardedOptional<bool>("sector_labelled"_L1);
    r.sectorChanged = o.guardedOptional<bool>("sector_changed"_L1);
    return r;
}

} // namespace quorvanta
