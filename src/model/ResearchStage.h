#pragma once

// One research dossier as the core reports it: the dossier, its decision brief, its stages and the agent
// runs made for them; plus the phase shown in the dossier header and the idle-time label.

#include "model/JsonReader.h"
#include "model/ValuationResponse.h"

#include <QDateTime>

#include <optional>

namespace quorvanta {

struct DecisionBrief
{
    std::optional<QString> research_question;
    std::optional<QString> edge_sentence;
    std::optional<QStringList> falsifiers;
    std::optional<QString> as_of;
    std::optional<QString> share_class;
    std::optional<QString> fiscal_year_end;
    std::optional<QString> reporting_currency;
    std::optional<QString> buy_more_if_down_30pct; // text, not a flag
    std::optional<bool> overridden;

    // Overridden, or a non-blank edge sentence with at least three non-blank falsifiers.
    bool isFiled() const;

    static DecisionBrief fromJson(const JsonReader &reader);
    bool operator==(const DecisionBrief &) const = default;
};

// The phase of a dossier shown in its header.
struct DossierPhase
{
    enum class Kind {
        Running,    // a run for the subject is active (stage)
        InProgress, // research has begun, no run active (stage, idle seconds)
        NotStarted, // no dossier, or every stage still pending (stage)
        Closed,     // no longer open, no run active
    };

    Kind kind = Kind::NotStarted;
    QString stage;
    double idleSeconds = 0;

    bool operator==(const DossierPhase &) const = default;
};

struct ResearchStage;

struct ResearchDossier
{
    qint64 id = 0;
    QString subject;
    std::optional<QString> exchange;
    std::optional<double> created_ts;
    std::optional<double> updated_ts;
    std::optional<QString> status; // absent reads as "open"
    std::optional<QString> stage_cursor; // absent reads as "mandate"
    std::optional<QString> life_id;
    std::optional<qint64> user_supplied_count;
    std::optional<QStringList> user_supplied_fields;
    std::optional<QString> user_supplied_marker;
    std::optional<QString> mode;
    std::optional<DecisionBrief> brief;
    std::optional<double> last_tripwire_check_ts;
    std::optional<QString> sector;
    std::optional<QString> sector_source;
    std::optional<qint64> sector_labelled; // an integer here, a flag in the research state reply

    static ResearchDossier fromJson(const JsonReader &reader);
    bool operator==(const ResearchDossier &) const = default;

    // The phase shown in the dossier header; `running` is true when the active research run is for this subject.
    static DossierPhase phaseSummary(const std::optional<ResearchDossier> &dossier, const QList<ResearchStage> &stages,
                                     bool running, const QDateTime &now);
};

struct ResearchStage
{
    qint64 id = 0;
    std::optional<qint64> dossier_id;
    QString stage_key;
    std::optional<QString> status; // absent reads as "pending"
    std::optional<QString> findings_json; // the stage's findings: a JSON document carried as text
    std::optional<double> confidence;
    std::optional<double> coverage;
    std::optional<qint64> coverage_filled;
    std::optional<qint64> coverage_required;
    std::optional<double> completed_ts;

    static ResearchStage fromJson(const JsonReader &reader);
    bool operator==(const ResearchStage &) const = default;

    // The valuation block of the first "valuation" stage, when its findings decode and carry a base fair value.
    static std::optional<ValuationFindings> valuationFindings(const QList<ResearchStage> &stages);
};

struct ResearchAgentRun
{
    qint64 id = 0;
    std::optional<qint64> dossier_id;
    std::optional<qint64> revision;
    std::optional<QString> stage_key;
    std::optional<qint64> attempt;
    std::optional<QString> status;
    std::optional<QString> model;
    std::optional<QString> prompt_version;
    std::optional<QString> context_sha256;
    std::optional<QStringList> allowed_tools;
    std::optional<double> started_ts;
    std::optional<double> completed_ts;
    std::optional<QString> exit_reason;
    std::optional<QString> error_code;

    static ResearchAgentRun fromJson(const JsonReader &reader);
    bool operator==(const ResearchAgentRun &) const = default;
};

// An idle time as "59m", "23h 59m" or "1d 0h".
QString shortDurationLabel(double seconds);

} // namespace quorvanta
