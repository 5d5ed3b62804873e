/*
 * Decodes a dossier with its brief, stages and agent runs, and derives what the interface shows
 * from them. The decoders leave absent optional fields unset; the deriving functions apply the
 * fallbacks, such as "open" or "pending", when they read them. phaseSummary combines the dossier,
 * its stages and the run flag into one phase, whose idle seconds shortDurationLabel can turn into
 * text. valuationFindings does a second decode, since a stage carries its findings as JSON text.
 * The functions share no state, and the current time is passed in.
 */
#include "model/ResearchStage.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace quorvanta {

bool DecisionBrief::isFiled() const
{
    // An override skips the content checks entirely; false and absent both mean that the checks
    // below decide.
    if (overridden.value_or(false))
        return true;
    if (edge_sentence.value_or(QString()).trimmed().isEmpty())
        return false;
    const QStringList items = falsifiers.value_or(QStringList());
    // Blank entries are not counted, so empty form rows cannot file a brief: "a", " ", "b" counts
    // 2 and fails, while adding "c" makes 3 and passes.
    const auto nonBlank = std::count_if(items.cbegin(), items.cend(), [](const QString &f) { return !f.trimmed().isEmpty(); });
    return nonBlank > 2;
}

DecisionBrief DecisionBrief::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    DecisionBrief b;
    b.research_question = o.optional<QString>("research_question"_L1);
    b.edge_sentence = o.optional<QString>("edge_sentence"_L1);
    b.falsifiers = o.optional<QStringList>("falsifiers"_L1);
    b.as_of = o.optional<QString>("as_of"_L1);
    b.share_class = o.optional<QString>("share_class"_L1);
    b.fiscal_year_end = o.optional<QString>("fiscal_year_end"_L1);
    b.reporting_currency = o.optional<QString>("reporting_currency"_L1);
    b.buy_more_if_down_30pct = o.optional<QString>("buy_more_if_down_30pct"_L1);
    b.overridden = o.optional<bool>("overridden"_L1);
    return b;
}

ResearchDossier ResearchDossier::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ResearchDossier d;
    // Id and subject are the only required keys; the rest may be missing. Status and stage cursor
    // are left unset here because phaseSummary supplies their fallbacks.
    d.id = o.required<qint64>("id"_L1);
    d.subject = o.required<QString>("subject"_L1);
    d.exchange = o.optional<QString>("exchange"_L1);
    d.created_ts = o.optional<double>("created_ts"_L1);
    d.updated_ts = o.optional<double>("updated_ts"_L1);
    d.status = o.optional<QString>("status"_L1);
    d.stage_cursor = o.optional<QString>("stage_cursor"_L1);
    d.life_id = o.optional<QString>("life_id"_L1);
    d.user_supplied_count = o.optional<qint64>("user_supplied_count"_L1);
    d.user_supplied_fields = o.optional<QStringList>("user_supplied_fields"_L1);
    d.user_supplied_marker = o.optional<QString>("user_supplied_marker"_L1);
    d.mode = o.optional<QString>("mode"_L1);
    d.brief = o.optional<DecisionBrief>("brief"_L1);
    d.last_tripwire_check_ts = o.optional<double>("last_tripwire_check_ts"_L1);
    d.sector = o.optional<QString>("sector"_L1);
    d.sector_source = o.optional<QString>("sector_source"_L1);
    d.sector_labelled = o.optional<qint64>("sector_labelled"_L1);
    return d;
}

ResearchStage ResearchStage::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ResearchStage s;
    s.id = o.required<qint64>("id"_L1);
    s.dossier_id = o.optional<qint64>("dossier_id"_L1);
    s.stage_key = o.required<QString>("stage_key"_L1);
    s.status = o.optional<QString>("status"_L1);
    // Stored as raw text, so malformed findings do not stop the stage from decoding; they surface
    // only in valuationFindings.
    s.findings_json = o.optional<QString>("findings_json"_L1);
    s.confidence = o.optional<double>("confidence"_L1);
    s.coverage = o.optional<double>("coverage"_L1);
    s.coverage_filled = o.optional<qint64>("coverage_filled"_L1);
    s.coverage_required = o.optional<qint64>("coverage_required"_L1);
    s.completed_ts = o.optional<double>("completed_ts"_L1);
    return s;
}

// Returns nothing, without saying why, when the stage, its findings, a valid decode, the fair
// value range or its base is missing. Callers that get a result can therefore read the base
// without checking again.
std::optional<ValuationFindings> ResearchStage::valuationFindings(const QList<ResearchStage> &stages)
{
    // Only the first match is considered: if it has no usable findings, a later valuation stage is
    // not tried.
    const auto it = std::find_if(stages.cbegin(), stages.cend(),
                                 [](const ResearchStage &s) { return s.stage_key == "valuation"_L1; });
    if (it == stages.cend() || !it->findings_json)
        return std::nullopt;
    auto decoded = decodeJson<ValuationFindings>(it->findings_json->toUtf8());
    if (!decoded || !decoded->fair_value_range || !decoded->fair_value_range->base)
        return std::nullopt;
    return std::move(*decoded);
}

ResearchAgentRun ResearchAgentRun::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ResearchAgentRun a;
    a.id = o.required<qint64>("id"_L1);
    a.dossier_id = o.optional<qint64>("dossier_id"_L1);
    a.revision = o.optional<qint64>("revision"_L1);
    a.stage_key = o.optional<QString>("stage_key"_L1);
    a.attempt = o.optional<qint64>("attempt"_L1);
    a.status = o.optional<QString>("status"_L1);
    a.model = o.optional<QString>("model"_L1);
    a.prompt_version = o.optional<QString>("prompt_version"_L1);
    a.context_sha256 = o.optional<QString>("context_sha256"_L1);
    a.allowed_tools = o.optional<QStringList>("allowed_tools"_L1);
    a.started_ts = o.optional<double>("started_ts"_L1);
    a.completed_ts = o.optional<double>("completed_ts"_L1);
    a.exit_reason = o.optional<QString>("exit_reason"_L1);
    a.error_code = o.optional<QString>("error_code"_L1);
    return a;
}

// The order of the checks sets the precedence: missing dossier, then closed status, then active
// run, then progress. The dossier test must come first because the later ones dereference it.
DossierPhase ResearchDossier::phaseSummary(const std::optional<ResearchDossier> &dossier, const QList<ResearchStage> &stages,
                                           bool running, const QDateTime &now)
{
    using Kind = DossierPhase::Kind;
    // Applies even while a run is active, since there is no dossier yet to take a stage from.
    if (!dossier)
        return {Kind::NotStarted, u"mandate"_s, 0};
    // Any status other than "open" counts as closed. A run on such a dossier is shown at "audit",
    // whatever its stage cursor says.
    if (dossier->status.value_or(u"open"_s) != "open"_L1)
        return running ? DossierPhase{Kind::Running, u"audit"_s, 0} : DossierPhase{Kind::Closed, {}, 0};
    const QString stage = dossier->stage_cursor.value_or(u"mandate"_s);
    if (running)
        return {Kind::Running, stage, 0};
    // One stage with a status other than "pending" is enough. An empty stage list, or stages
    // without a status, count as not begun.
    const bool begun = std::any_of(stages.cbegin(), stages.cend(),
                                   [](const ResearchStage &s) { return s.status.value_or(u"pending"_s) != "pending"_L1; });
    if (!begun)
        return {Kind::NotStarted, stage, 0};
    // The dossier's timestamps are in seconds, so the clock's milliseconds are converted first.
    // With now at 4600000 ms and updated_ts at 1000, the idle time is 4600 - 1000 = 3600 seconds.
    const double nowSeconds = double(now.toMSecsSinceEpoch()) / 1000.0;
    // Without an update time, now stands in for it and the idle time is 0.
    const double idle = nowSeconds - dossier->updated_ts.value_or(nowSeconds);
    // A core clock ahead of this one would give a negative idle time, which is clamped to 0.
    return {Kind::InProgress, stage, idle > 0 ? idle : 0};
}

QString shortDurationLabel(double seconds)
{
    // Callers pass a clamped elapsed time; anything else (NaN, infinities, beyond 64 bits) is pulled into range.
    qint64 s = 0;
    // NaN matches neither branch and keeps 0, which prints "0m"; an infinity or a value too large
    // goes to the 64-bit limit of its sign.
    if (const auto t = truncatedInt64(seconds))
        s = *t;
    else if (!std::isnan(seconds))
        s = seconds > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    const qint64 m = s / 60;
    // Units are cut off, not rounded: 3599 seconds is 59 minutes and prints "59m", while 3600
    // prints "1h 0m". Negative input also ends here, so -90 prints "-1m".
    if (s <= 3599)
        return QString::number(m) + QLatin1Char('m');
    if (m <= 1439)
        return QString::number(m / 60) + u"h "_s + QString::number(m % 60) + QLatin1Char('m');
    // From 1440 minutes on, the minutes are dropped and the hours wrap at 24: 90061 seconds is
    // 1501 minutes, so 1501 / 1440 = 1 day and 25 % 24 = 1 hour, giving "1d 1h".
    return QString::number(m / 1440) + u"d "_s + QString::number((m / 60) % 24) + QLatin1Char('h');
}

} // namespace quorvanta
