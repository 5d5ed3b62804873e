/*
 * Turns the JSON replies to research actions, the listing search and the brief sheet into plain
 * value structs, and builds the text keys that tell audit entries apart. Each fromJson views its
 * reader as an object, then copies one key after another into a fresh struct that it returns by
 * value; no state is shared and no reply depends on an earlier one. Reply-level keys are read as
 * optional, while list elements that have an identity() read the members behind it as required.
 * Nested structs are decoded as part of the reply that holds them.
 */
#include "model/ResearchAdvanceResponse.h"

using namespace Qt::StringLiterals;

namespace quorvanta {

// The paths are joined with the same bar as the outer parts, so category "math" with paths "a" and
// "b" and note "off" gives "math|a|b|off", and an empty path list gives "math||off". Path order
// counts: "b" before "a" is another identity. Two items that differ only in severity share an
// identity yet are unequal under operator==.
QString ResearchAuditResponse::AnalysisItem::identity() const
{
    return category + QLatin1Char('|') + paths.join(QLatin1Char('|')) + QLatin1Char('|') + note;
}

// All four keys are required because the members are plain values with no way to record that a key
// was absent.
ResearchAuditResponse::AnalysisItem ResearchAuditResponse::AnalysisItem::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    AnalysisItem a;
    a.severity = o.required<QString>("severity"_L1);
    a.category = o.required<QString>("category"_L1);
    a.paths = o.required<QStringList>("paths"_L1);
    a.note = o.required<QString>("note"_L1);
    return a;
}

// Written path comes first, so swapping the two paths gives a different key: "x", "y" and note
// "off" make "x|y|off", not "y|x|off". Severity is left out, as in AnalysisItem.
QString ResearchAuditResponse::Finding::identity() const
{
    return written_path + QLatin1Char('|') + computed_path + QLatin1Char('|') + note;
}

ResearchAuditResponse::Finding ResearchAuditResponse::Finding::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    Finding f;
    f.severity = o.required<QString>("severity"_L1);
    f.written_path = o.required<QString>("written_path"_L1);
    f.computed_path = o.required<QString>("computed_path"_L1);
    f.note = o.required<QString>("note"_L1);
    return f;
}

ResearchAuditResponse ResearchAuditResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ResearchAuditResponse a;
    // An optional bool has three states. Testing the optional itself only asks whether a value is
    // present, so a reply with ok set to false would pass such a test; compare the contained value
    // instead.
    a.ok = o.optional<bool>("ok"_L1);
    a.subject = o.optional<QString>("subject"_L1);
    a.revision = o.optional<qint64>("revision"_L1);
    a.model = o.optional<QString>("model"_L1);
    a.independent = o.optional<bool>("independent"_L1);
    // An absent list stays distinct from an empty one, so a caller must check for presence before
    // iterating.
    a.analysis = o.optional<QList<AnalysisItem>>("analysis"_L1);
    a.findings = o.optional<QList<Finding>>("findings"_L1);
    a.dropped = o.optional<qint64>("dropped"_L1);
    a.category_counts = o.optional<QMap<QString, qint64>>("category_counts"_L1);
    a.input_sha256 = o.optional<QString>("input_sha256"_L1);
    a.prompt_version = o.optional<QString>("prompt_version"_L1);
    a.audit_status = o.optional<QString>("audit_status"_L1);
    a.created_ts = o.optional<double>("created_ts"_L1);
    a.cached = o.optional<bool>("cached"_L1);
    a.error_code = o.optional<QString>("error_code"_L1);
    a.detail = o.optional<QString>("detail"_L1);
    return a;
}

// A warning about the subject has its own member and is read whatever ok says, so it can accompany
// a successful open.
ResearchOpenResponse ResearchOpenResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ResearchOpenResponse r;
    r.ok = o.optional<bool>("ok"_L1);
    r.subject = o.optional<QString>("subject"_L1);
    r.created = o.optional<bool>("created"_L1);
    r.subject_warning = o.optional<QString>("subject_warning"_L1);
    r.detail = o.optional<QString>("detail"_L1);
    return r;
}

// No key is checked against another here: a reply may carry a stage, pending inputs and an audit
// in any combination.
ResearchAdvanceResponse ResearchAdvanceResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ResearchAdvanceResponse r;
    r.ok = o.optional<bool>("ok"_L1);
    r.action = o.optional<QString>("action"_L1);
    r.next_action = o.optional<QString>("next_action"_L1);
    r.stage = o.optional<QString>("stage"_L1);
    r.stage_status = o.optional<QString>("stage_status"_L1);
    r.current_stage = o.optional<QString>("current_stage"_L1);
    r.dossier_id = o.optional<qint64>("dossier_id"_L1);
    r.revision = o.optional<qint64>("revision"_L1);
    r.status = o.optional<QString>("status"_L1);
    r.agent_run_id = o.optional<qint64>("agent_run_id"_L1);
    r.pending_inputs = o.optional<QList<ResearchInput>>("pending_inputs"_L1);
    // The embedded audit keeps its own ok, error_code and detail, apart from those of the step, so
    // both levels have to be looked at. The required keys of its items and findings apply here
    // too.
    r.audit = o.optional<ResearchAuditResponse>("audit"_L1);
    r.error_code = o.optional<QString>("error_code"_L1);
    r.detail = o.optional<QString>("detail"_L1);
    r.exit_reason = o.optional<QString>("exit_reason"_L1);
    return r;
}

// Both revisions are taken as sent; their order is not checked.
ResearchRestartResponse ResearchRestartResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ResearchRestartResponse r;
    r.ok = o.optional<bool>("ok"_L1);
    r.subject = o.optional<QString>("subject"_L1);
    r.revision = o.optional<qint64>("revision"_L1);
    r.prior_revision = o.optional<qint64>("prior_revision"_L1);
    r.error_code = o.optional<QString>("error_code"_L1);
    r.detail = o.optional<QString>("detail"_L1);
    return r;
}

ResearchRedoStageResponse ResearchRedoStageResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ResearchRedoStageResponse r;
    r.ok = o.optional<bool>("ok"_L1);
    r.subject = o.optional<QString>("subject"_L1);
    r.stage = o.optional<QString>("stage"_L1);
    r.prior_status = o.optional<QString>("prior_status"_L1);
    // Absent differs from 0 here: no count was reported, as against nothing dropped.
    r.evidence_dropped = o.optional<qint64>("evidence_dropped"_L1);
    r.error_code = o.optional<QString>("error_code"_L1);
    r.detail = o.optional<QString>("detail"_L1);
    return r;
}

// ok and delivered are separate keys, and neither is derived from the other.
ResearchReportDelivery ResearchReportDelivery::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ResearchReportDelivery d;
    d.ok = o.optional<bool>("ok"_L1);
    d.delivered = o.optional<bool>("delivered"_L1);
    d.channel = o.optional<QString>("channel"_L1);
    d.error = o.optional<QString>("error"_L1);
    return d;
}

ResearchReportResponse ResearchReportResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ResearchReportResponse r;
    r.ok = o.optional<bool>("ok"_L1);
    r.subject = o.optional<QString>("subject"_L1);
    r.revision = o.optional<qint64>("revision"_L1);
    r.path = o.optional<QString>("path"_L1);
    r.pages = o.optional<qint64>("pages"_L1);
    r.bytes = o.optional<qint64>("bytes"_L1);
    r.caption = o.optional<QString>("caption"_L1);
    // Delivery has its own outcome and error text, so the report's ok alone does not tell whether
    // it was delivered.
    r.delivery = o.optional<ResearchReportDelivery>("delivery"_L1);
    r.error_code = o.optional<QString>("error_code"_L1);
    r.detail = o.optional<QString>("detail"_L1);
    return r;
}

// yahoo_symbol must be present because identity() returns it as the list key.
SymbolMatch SymbolMatch::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    SymbolMatch m;
    m.symbol = o.required<QString>("symbol"_L1);
    m.exchange = o.required<QString>("exchange"_L1);
    m.name = o.required<QString>("name"_L1);
    m.yahoo_symbol = o.required<QString>("yahoo_symbol"_L1);
    return m;
}

SymbolSearchResponse SymbolSearchResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    SymbolSearchResponse r;
    r.ok = o.optional<bool>("ok"_L1);
    r.query = o.optional<QString>("query"_L1);
    r.results = o.optional<QList<SymbolMatch>>("results"_L1);
    r.detail = o.optional<QString>("detail"_L1);
    return r;
}

// Text is the one required key, being the identity; a candidate without a source or check still
// decodes. An absent failing means unknown, not false.
FalsifierCandidate FalsifierCandidate::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    FalsifierCandidate c;
    c.text = o.required<QString>("text"_L1);
    c.source = o.optional<QString>("source"_L1);
    c.check = o.optional<QString>("check"_L1);
    c.failing = o.optional<bool>("failing"_L1);
    return c;
}

FalsifierSuggestResponse FalsifierSuggestResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    FalsifierSuggestResponse r;
    r.ok = o.optional<bool>("ok"_L1);
    r.subject = o.optional<QString>("subject"_L1);
    r.candidates = o.optional<QList<FalsifierCandidate>>("candidates"_L1);
    r.prescreen_verdict = o.optional<QString>("prescreen_verdict"_L1);
    r.detail = o.optional<QString>("detail"_L1);
    return r;
}

// complete is read independently of ok, so an accepted brief can still be reported as incomplete.
BriefSetResponse BriefSetResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    BriefSetResponse r;
    r.ok = o.optional<bool>("ok"_L1);
    r.complete = o.optional<bool>("complete"_L1);
    r.brief = o.optional<DecisionBrief>("brief"_L1);
    r.detail = o.optional<QString>("detail"_L1);
    r.error_code = o.optional<QString>("error_code"_L1);
    return r;
}

} // namespace quorvanta
