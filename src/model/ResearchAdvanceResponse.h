#pragma once

// Replies to the actions a user takes on research dossiers: open, advance one step, restart, redo a stage,
// build the PDF report, audit; the listing search; and the two replies of the decision-brief sheet.
// Every key of these replies may be absent unless a type says otherwise.

#include "model/JsonReader.h"
#include "model/ResearchInputsResponse.h"
#include "model/ResearchStage.h"

#include <optional>

namespace quorvanta {

// The final cross-stage audit of a dossier. The research operations also build one themselves to report a
// failed audit request, so every field can be set directly.
struct ResearchAuditResponse
{
    // One observation of the audit.
    struct AnalysisItem
    {
        QString severity;
        QString category;
        QStringList paths;
        QString note;

        // category|path1|path2|…|note; severity plays no part.
        QString identity() const;
        static AnalysisItem fromJson(const JsonReader &reader);
        bool operator==(const AnalysisItem &) const = default;
    };

    // One mismatch between a written and a computed value.
    struct Finding
    {
        QString severity;
        QString written_path;
        QString computed_path;
        QString note;

        QString identity() const;
        static Finding fromJson(const JsonReader &reader);
        bool operator==(const Finding &) const = default;
    };

    std::optional<bool> ok;
    std::optional<QString> subject;
    std::optional<qint64> revision;
    std::optional<QString> model;
    std::optional<bool> independent;
    std::optional<QList<AnalysisItem>> analysis;
    std::optional<QList<Finding>> findings;
    std::optional<qint64> dropped;
    std::optional<QMap<QString, qint64>> category_counts;
    std::optional<QString> input_sha256;
    std::optional<QString> prompt_version;
    std::optional<QString> audit_status;
    std::optional<double> created_ts;
    std::optional<bool> cached;
    std::optional<QString> error_code;
    std::optional<QString> detail;

    static ResearchAuditResponse fromJson(const JsonReader &reader);
    bool operator==(const ResearchAuditResponse &) const = default;
};

struct ResearchOpenResponse
{
    std::optional<bool> ok;
    std::optional<QString> subject;
    std::optional<bool> created;
    std::optional<QString> subject_warning;
    std::optional<QString> detail;

    static ResearchOpenResponse fromJson(const JsonReader &reader);
    bool operator==(const ResearchOpenResponse &) const = default;
};

// The reply of one research step; `next_action` is "stage", "audit", "done" or "wait_for_input".
struct ResearchAdvanceResponse
{
    std::optional<bool> ok;
    std::optional<QString> action;
    std::optional<QString> next_action;
    std::optional<QString> stage;
    std::optional<QString> stage_status;
    std::optional<QString> current_stage;
    std::optional<qint64> dossier_id;
    std::optional<qint64> revision;
    std::optional<QString> status;
    std::optional<qint64> agent_run_id;
    std::optional<QList<ResearchInput>> pending_inputs;
    std::optional<ResearchAuditResponse> audit;
    std::optional<QString> error_code;
    std::optional<QString> detail;
    std::optional<QString> exit_reason;

    static ResearchAdvanceResponse fromJson(const JsonReader &reader);
    bool operator==(const ResearchAdvanceResponse &) const = default;
};

struct ResearchRestartResponse
{
    std::optional<bool> ok;
    std::optional<QString> subject;
    std::optional<qint64> revision;
    std::optional<qint64> prior_revision;
    std::optional<QString> error_code;
    std::optional<QString> detail;

    static ResearchRestartResponse fromJson(const JsonReader &reader);
    bool operator==(const ResearchRestartResponse &) const = default;
};

struct ResearchRedoStageResponse
{
    std::optional<bool> ok;
    std::optional<QString> subject;
    std::optional<QString> stage;
    std::optional<QString> prior_status;
    std::optional<qint64> evidence_dropped;
    std::optional<QString> error_code;
    std::optional<QString> detail;

    static ResearchRedoStageResponse fromJson(const JsonReader &reader);
    bool operator==(const ResearchRedoStageResponse &) const = default;
};

// The outcome of pushing the report to a messaging channel.
struct ResearchReportDelivery
{
    std::optional<bool> ok;
    std::optional<bool> delivered;
    std::optional<QString> channel;
    std::optional<QString> error;

    static ResearchReportDelivery fromJson(const JsonReader &reader);
    bool operator==(const ResearchReportDelivery &) const = default;
};

struct ResearchReportResponse
{
    std::optional<bool> ok;
    std::optional<QString> subject;
    std::optional<qint64> revision;
    std::optional<QString> path; // the PDF the core wrote
    std::optional<qint64> pages;
    std::optional<qint64> bytes;
    std::optional<QString> caption;
    std::optional<ResearchReportDelivery> delivery;
    std::optional<QString> error_code;
    std::optional<QString> detail;

    static ResearchReportResponse fromJson(const JsonReader &reader);
    bool operator==(const ResearchReportResponse &) const = default;
};

// One listing found by the listing search; identified in lists by `yahoo_symbol`.
struct SymbolMatch
{
    QString symbol;
    QString exchange;
    QString name;
    QString yahoo_symbol;

    QString identity() const { return yahoo_symbol; }
    static SymbolMatch fromJson(const JsonReader &reader);
    bool operator==(const SymbolMatch &) const = default;
};

struct SymbolSearchResponse
{
    std::optional<bool> ok;
    std::optional<QString> query;
    std::optional<QList<SymbolMatch>> results;
    std::optional<QString> detail;

    static SymbolSearchResponse fromJson(const JsonReader &reader);
    bool operator==(const SymbolSearchResponse &) const = default;
};

// One suggested falsifier; identified in lists by its text.
struct FalsifierCandidate
{
    QString text;
    std::optional<QString> source;
    std::optional<QString> check;
    std::optional<bool> failing;

    QString identity() const { return text; }
    static FalsifierCandidate fromJson(const JsonReader &reader);
    bool operator==(const FalsifierCandidate &) const = default;
};

struct FalsifierSuggestResponse
{
    std::optional<bool> ok;
    std::optional<QString> subject;
    std::optional<QList<FalsifierCandidate>> candidates;
    std::optional<QString> prescreen_verdict;
    std::optional<QString> detail;

    static FalsifierSuggestResponse fromJson(const JsonReader &reader);
    bool operator==(const FalsifierSuggestResponse &) const = default;
};

struct BriefSetResponse
{
    std::optional<bool> ok;
    std::optional<bool> complete;
    std::optional<DecisionBrief> brief;
    std::optional<QString> detail;
    std::optional<QString> error_code;

    static BriefSetResponse fromJson(const JsonReader &reader);
    bool operator==(const BriefSetResponse &) const = default;
};

} // namespace quorvanta
