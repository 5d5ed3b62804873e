/*
 * Writes the requests for statement ingestion and macro sheets, and reads their results. Result
 * decoding is lenient: missing lists, maps, counts and flags take an empty, zero or false default,
 * and single texts and ids stay optional, so a refusal carrying little more than an error code
 * still decodes. Such a code can then go through errorMessage to become a sentence for the user.
 * macroDriverLabels supplies the display names of the macro drivers by key.
 */
#include "model/StatementsIngestResult.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace quorvanta {

void StatementsIngestRequest::toJson(JsonObjectWriter &writer) const
{
    writer.put("csv"_L1, csv);
    writer.put("symbol"_L1, symbol);
    writer.put("exchange"_L1, exchange);
    writer.put("source_label"_L1, source_label);
    writer.put("currency"_L1, currency);
    writer.put("overwrite"_L1, overwrite);
    writer.put("dry_run"_L1, dry_run);
}

StatementPeriod StatementPeriod::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    // Filled by position, typed then resolved; both are plain texts, so a swap would compile.
    return {o.value<QString>("typed"_L1, {}), o.value<QString>("resolved"_L1, {})};
}

StatementConflict StatementConflict::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    StatementConflict c;
    c.period = o.value<QString>("period"_L1, {});
    c.statement = o.value<QString>("statement"_L1, {});
    c.metric = o.value<QString>("metric"_L1, {});
    // Both numbers stay optional, so a side with no figure is not mistaken for a figure of 0.
    c.yours = o.optional<double>("yours"_L1);
    c.stored = o.optional<double>("stored"_L1);
    c.storedProvider = o.optional<QString>("stored_provider"_L1);
    return c;
}

StatementScreens StatementScreens::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    StatementScreens s;
    s.computing = o.value<QStringList>("computing"_L1, {});
    // Maps a name to a list of texts, so one entry can carry several missing items.
    s.stillMissing = o.value<QMap<QString, QStringList>>("still_missing"_L1, {});
    return s;
}

StatementsIngestResult StatementsIngestResult::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    StatementsIngestResult r;
    // Success must be stated: without the key the result counts as failed. The remaining fields
    // are read either way, so warnings and errors are kept in both cases.
    r.ok = o.value<bool>("ok"_L1, false);
    r.errorCode = o.optional<QString>("error_code"_L1);
    r.detail = o.optional<QString>("detail"_L1);
    r.written = o.value<qint64>("written"_L1, 0);
    r.skippedConflicts = o.value<qint64>("skipped_conflicts"_L1, 0);
    // Defaults to false, so a result that does not mention a dry run reads as a real one.
    r.dryRun = o.value<bool>("dry_run"_L1, false);
    r.sourceLabel = o.optional<QString>("source_label"_L1);
    r.periods = o.value<QList<StatementPeriod>>("periods"_L1, {});
    r.statements = o.value<QStringList>("statements"_L1, {});
    r.conflicts = o.value<QList<StatementConflict>>("conflicts"_L1, {});
    r.warnings = o.value<QStringList>("warnings"_L1, {});
    r.errors = o.value<QStringList>("errors"_L1, {});
    r.unmapped = o.value<QStringList>("unmapped"_L1, {});
    // Optional as a whole, which keeps "no screens block" apart from a block whose lists are
    // empty.
    r.screens = o.optional<StatementScreens>("screens"_L1);
    return r;
}

void MacroSheetRequest::toJson(JsonObjectWriter &writer) const
{
    writer.put("subject"_L1, subject);
    writer.put("source_host"_L1, source_host);
    writer.put("source_label"_L1, source_label);
    writer.put("as_of"_L1, as_of);
    writer.put("drivers"_L1, drivers);
    writer.put("text"_L1, text);
}

MacroSheetResult MacroSheetResult::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    MacroSheetResult r;
    r.ok = o.value<bool>("ok"_L1, false);
    r.errorCode = o.optional<QString>("error_code"_L1);
    r.detail = o.optional<QString>("detail"_L1);
    r.subject = o.optional<QString>("subject"_L1);
    r.fetchId = o.optional<qint64>("fetch_id"_L1);
    r.sourceHost = o.optional<QString>("source_host"_L1);
    r.asOf = o.optional<QString>("as_of"_L1);
    r.kind = o.optional<QString>("kind"_L1);
    // set and failed are separate maps, driver to number and driver to text, so one sheet can have
    // entries in both. Nothing here stops a driver from being in the two at once.
    r.set = o.value<QMap<QString, double>>("set"_L1, {});
    r.failed = o.value<QMap<QString, QString>>("failed"_L1, {});
    r.satisfiesRequiredSourceFor = o.value<QStringList>("satisfies_required_source_for"_L1, {});
    r.stillUnset = o.value<QMap<QString, QStringList>>("still_unset"_L1, {});
    r.note = o.optional<QString>("note"_L1);
    return r;
}

// Picks the message in order: a sentence for a known code, then the detail, then a general
// sentence. "no_dossier" gives its own text even when a detail is present. An unlisted "busy" with
// no detail gives "The core rejected the request (busy)."
QString MacroSheetResult::errorMessage(const std::optional<QString> &code, const std::optional<QString> &detail)
{
    // Built once, on the first call. The keys must match the codes letter for letter, since the
    // lookup is case-sensitive; a code not listed falls through to the detail.
    static const QHash<QString, QString> known = {
        {u"macro_source_host_invalid"_s,
         u"The source host must be a bare hostname you read the figure on — e.g. rbi.org.in, with no https:// and no path."_s},
        {u"macro_source_label_required"_s, u"Name the document — e.g. \"RBI Monetary Policy Statement, 2026-08-06\"."_s},
        {u"macro_as_of_required"_s, u"A date is required."_s},
        {u"macro_drivers_required"_s, u"Add at least one driver with a numeric value."_s},
        {u"macro_source_text_required"_s,
         u"Paste the sentence or table you read these figures in. Every value is checked against it — a number that is not in your source is refused."_s},
        {u"no_dossier"_s,
         u"No open dossier for this subject — open it in Research first. The macro values themselves are then shared by every dossier."_s},
        {u"subject_required"_s, u"A subject is required."_s},
    };
    if (code) {
        const auto it = known.constFind(*code);
        if (it != known.constEnd())
            return it.value();
    }
    if (detail)
        return *detail;
    // "bad_request" is handled like a missing code, as naming it in brackets would tell the user
    // nothing more. From here on code holds a value, which the last return relies on when it
    // dereferences it.
    if (!code || *code == "bad_request"_L1)
        return u"The core rejected the request."_s;
    return u"The core rejected the request ("_s + *code + u")."_s;
}

const QMap<QString, QString> &macroDriverLabels()
{
    // QMap iterates in key order, not in the order written here: brent_crude_usd comes first and
    // usdinr last. A list that needs another order must sort for itself.
    static const QMap<QString, QString> labels = {
        {u"repo_rate"_s, u"RBI repo rate (%)"_s},
        {u"crr"_s, u"Cash reserve ratio (%)"_s},
        {u"slr"_s, u"Statutory liquidity ratio (%)"_s},
        {u"systemic_liquidity"_s, u"Systemic liquidity (₹ cr)"_s},
        {u"credit_deposit_ratio"_s, u"Credit-deposit ratio (%)"_s},
        {u"gsec_10y_yield"_s, u"10-year G-sec yield (%)"_s},
        {u"usdinr"_s, u"USD/INR"_s},
        {u"us_gdp_growth_pct"_s, u"US GDP growth (%)"_s},
        {u"rural_wage_growth_pct"_s, u"Rural wage growth (%)"_s},
        {u"food_inflation_pct"_s, u"Food inflation (%)"_s},
        {u"brent_crude_usd"_s, u"Brent crude (USD/bbl)"_s},
    };
    return labels;
}

} // namespace quorvanta
