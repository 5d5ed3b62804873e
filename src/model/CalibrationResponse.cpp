/*
 * Decodes two independent audit replies, the calibration report and the checklist, each built from
 * nested types that read their own part. Counts and flags are read with fallbacks, so a thin reply
 * still gives usable zeros, while figures and notes that may not exist stay optional. Nothing is
 * recomputed or cross-checked here: totals, rates and means are the reply's own.
 */
#include "model/CalibrationResponse.h"

using namespace Qt::StringLiterals;

namespace quorvanta {

CalibrationResponse::Skipped CalibrationResponse::Skipped::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    Skipped s;
    s.noPriceThen = o.value<qint64>("no_price_then"_L1, 0);
    s.noPriceNow = o.value<qint64>("no_price_now"_L1, 0);
    s.noScore = o.value<qint64>("no_score"_L1, 0);
    return s;
}

// The four counts are independent: n is not checked against the sum of kills, passes and other.
CalibrationResponse::ScreenHealth CalibrationResponse::ScreenHealth::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ScreenHealth h;
    h.n = o.value<qint64>("n"_L1, 0);
    h.kills = o.value<qint64>("kills"_L1, 0);
    h.passes = o.value<qint64>("passes"_L1, 0);
    h.other = o.value<qint64>("other"_L1, 0);
    // Optional so that an unknown rate is not shown as a rate of 0 percent.
    h.killRatePct = o.guardedOptional<double>("kill_rate_pct"_L1);
    h.finding = o.guardedOptional<QString>("finding"_L1);
    return h;
}

CalibrationResponse::BandSummary CalibrationResponse::BandSummary::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    BandSummary b;
    b.n = o.value<qint64>("n"_L1, 0);
    b.meanReturnPct = o.value<double>("mean_return_pct"_L1, 0);
    b.medianReturnPct = o.value<double>("median_return_pct"_L1, 0);
    b.worstPct = o.value<double>("worst_pct"_L1, 0);
    b.bestPct = o.value<double>("best_pct"_L1, 0);
    return b;
}

// A value that is not an object, such as a string or a number, gives an MOS with both sides unset.
// The test has to come before reader.object(), which asks for an object.
CalibrationResponse::MOS CalibrationResponse::MOS::fromJson(const JsonReader &reader)
{
    if (!reader.raw().isObject())
        return {};
    const auto o = reader.object();
    // Filled by position, so this order must match the declaration order of met and notMet. Both
    // have the same type, and swapping the members in the header would swap the results without a
    // compile error.
    return {o.guardedOptional<BandSummary>("met"_L1), o.guardedOptional<BandSummary>("not_met"_L1)};
}

CalibrationResponse::AgeDays CalibrationResponse::AgeDays::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    // Also filled by position: newest first, then oldest, both of them doubles.
    return {o.guardedOptional<double>("newest"_L1), o.guardedOptional<double>("oldest"_L1)};
}

CalibrationResponse CalibrationResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    CalibrationResponse c;
    c.ok = o.value<bool>("ok"_L1, false);
    c.status = o.guardedOptional<QString>("status"_L1);
    c.detail = o.guardedOptional<QString>("detail"_L1);
    c.sample = o.value<qint64>("sample"_L1, 0);
    c.minSample = o.value<qint64>("min_sample"_L1, 0);
    c.verdictsSeen = o.value<qint64>("verdicts_seen"_L1, 0);
    // Not optional, unlike screenHealth: the fallback is a Skipped with all three counts at 0.
    c.skipped = o.value<Skipped>("skipped"_L1, {});
    c.benchmarkNote = o.guardedOptional<QString>("benchmark_note"_L1);
    c.benchmarkOK = o.guardedOptional<bool>("benchmark_ok"_L1);
    c.screenHealth = o.guardedOptional<ScreenHealth>("screen_health"_L1);
    // QMap sorts by key, so iterating gives the bands in the order of their names, not in the
    // order of the reply.
    c.byBand = o.value<QMap<QString, BandSummary>>("by_band"_L1, {});
    c.byMarginOfSafety = o.guardedOptional<MOS>("by_margin_of_safety"_L1);
    c.topBandSeparationPct = o.guardedOptional<double>("top_band_separation_pct"_L1);
    c.separationNote = o.guardedOptional<QString>("separation_note"_L1);
    c.ageDays = o.guardedOptional<AgeDays>("age_days"_L1);
    return c;
}

ChecklistResponse::Item ChecklistResponse::Item::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    Item i;
    i.n = o.value<qint64>("n"_L1, 0);
    i.phase = o.value<QString>("phase"_L1, {});
    i.question = o.value<QString>("question"_L1, {});
    i.answered = o.value<bool>("answered"_L1, false);
    i.notApplicable = o.value<bool>("not_applicable"_L1, false);
    i.unansweredPhase = o.guardedOptional<QString>("unanswered_phase"_L1);
    return i;
}

ChecklistResponse ChecklistResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ChecklistResponse c;
    c.ok = o.value<bool>("ok"_L1, false);
    c.subject = o.guardedOptional<QString>("subject"_L1);
    c.answered = o.value<qint64>("answered"_L1, 0);
    // The fallback repeats the member's initial value in the header; change both together.
    c.total = o.value<qint64>("total"_L1, 24);
    // Must come after total is read, since that is its fallback. A reply with a total of 20 and no
    // applicable_total gives 20 for both; with neither key, both are 24.
    c.applicableTotal = o.value<qint64>("applicable_total"_L1, c.total);
    c.items = o.value<QList<Item>>("items"_L1, {});
    c.note = o.guardedOptional<QString>("note"_L1);
    c.detail = o.guardedOptional<QString>("detail"_L1);
    return c;
}

} // namespace quorvanta
