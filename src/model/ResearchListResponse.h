#pragma once

// The research state: the dossier list (asked without a subject) or one dossier's state (asked with one),
// with the freshness records of the subject form: staleness, tripwires, revisions and the frozen state.

#include "model/JsonReader.h"
#include "model/ResearchAdvanceResponse.h"
#include "model/ResearchInputsResponse.h"
#include "model/ResearchStage.h"
#include "model/ResearchVerdict.h"

#include <QUuid>

#include <optional>

namespace quorvanta {

struct ResearchStaleness
{
    struct AgedStage
    {
        QString stage;
        double windowDays = 0;
        double newestEvidenceTs = 0;
        double ageDays = 0;

        static AgedStage fromJson(const JsonReader &reader);
        bool operator==(const AgedStage &) const = default;
    };

    bool stale = false;
    QList<AgedStage> agedStages;
    std::optional<QMap<QString, double>> windows; // days per stage key
    std::optional<double> checkedTs;

    static ResearchStaleness fromJson(const JsonReader &reader);
    bool operator==(const ResearchStaleness &) const = default;
};

// One tripwire of the dossier (a falsifier of the brief tested later); identified by `id`.
struct TripwireRow
{
    qint64 id = 0;
    std::optional<qint64> revision;
    QString text;
    QString kind;
    QString status;
    std::optional<QString> source;

    static TripwireRow fromJson(const JsonReader &reader);
    bool operator==(const TripwireRow &) const = default;
};

// One revision of the dossier; identified by `id`, not by its revision number.
struct RevisionSummary
{
    qint64 id = 0;
    qint64 revision = 1;
    std::optional<QString> status;
    std::optional<QString> stageCursor;
    std::optional<double> createdTs;
    std::optional<double> updatedTs;
    bool current = false;

    static RevisionSummary fromJson(const JsonReader &reader);
    bool operator==(const RevisionSummary &) const = default;
};

// Present when a red-flag event froze the dossier and invalidated its verdict.
struct FrozenPayload
{
    // A pinned item. `boxID` is made afresh by every decode, so separately decoded items never compare equal.
    struct FrozenItem
    {
        QString title;
        QString url;
        std::optional<QString> source;
        std::optional<QString> publishedAt;
        std::optional<QString> tier;
        QUuid boxID;

        static FrozenItem fromJson(const JsonReader &reader);
        bool operator==(const FrozenItem &) const = default;
    };

    std::optional<QString> subject;
    std::optional<double> frozenTs;
    std::optional<QString> trigger;
    std::optional<qint64> hits;
    QList<FrozenItem> items; // "pinned_items", else "pinned"

    static FrozenPayload fromJson(const JsonReader &reader);
    bool operator==(const FrozenPayload &) const = default;
};

struct ResearchListResponse
{
    // Read strictly: a wrong value fails the whole reply.
    std::optional<bool> ok;
    std::optional<QList<ResearchDossier>> dossiers;
    std::optional<ResearchDossier> dossier;
    std::optional<QList<ResearchStage>> stages;
    std::optional<QStringList> completed;
    std::optional<QString> current_stage;
    std::optional<qint64> evidence_count;
    std::optional<ResearchVerdict> verdict;
    std::optional<QString> error_code;
    std::optional<QString> subject;
    std::optional<qint64> user_supplied_count;
    std::optional<QStringList> user_supplied_fields;
    std::optional<QString> user_supplied_marker;
    std::optional<QList<ResearchInput>> pending_inputs;
    std::optional<QList<ResearchAgentRun>> agent_runs;
    std::optional<ResearchAgentRun> latest_agent_run;
    std::optional<ResearchAuditResponse> audit;
    std::optional<ResearchPrescreen> prescreen;
    std::optional<DecisionBrief> brief;

    // The subject keys, each read on its own: a value that does not decode leaves only its field absent.
    std::optional<ResearchStaleness> staleness;
    std::optional<bool> stale;
    std::optional<QList<TripwireRow>> tripwires;
    std::optional<QList<RevisionSummary>> revisions;
    std::optional<FrozenPayload> frozen;
    std::optional<QString> tripwireCheckNote;
    std::optional<QString> sector;
    std::optional<QString> sectorSource;
    std::optional<bool> sectorLabelled; // a flag here, an integer inside the dossier
    std::optional<bool> sectorChanged;

    static ResearchListResponse fromJson(const JsonReader &reader);
    bool operator==(const ResearchListResponse &) const = default;
};

} // namespace quorvanta
