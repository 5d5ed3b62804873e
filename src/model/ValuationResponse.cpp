/*
 * Reads the valuation screens, a findings document's valuation block and the calculator catalogue
 * from JSON. Two file-local types mirror the nesting of "sensitivity" inside "detail", and
 * Screen::fromJson uses them to flatten that range into its own low, median and high. ok falls
 * back to false in the response and in the catalogue, so a reply without it does not count as a
 * success.
 */
#include "model/ValuationResponse.h"

using namespace Qt::StringLiterals;

namespace quorvanta {

namespace {

struct Sensitivity
{
    std::optional<double> low;
    std::optional<double> median;
    std::optional<double> high;

    static Sensitivity fromJson(const JsonReader &reader)
    {
        const auto o = reader.object();
        return {o.optional<double>("low"_L1), o.optional<double>("median"_L1), o.optional<double>("high"_L1)};
    }
};

// Picks the one key needed from "detail"; whatever else it holds is ignored.
struct DetailBox
{
    std::optional<Sensitivity> sensitivity;

    static DetailBox fromJson(const JsonReader &reader) { return {reader.object().optional<Sensitivity>("sensitivity"_L1)}; }
};

} // namespace

ValuationFindings::FairValueRange ValuationFindings::FairValueRange::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    return {o.optional<double>("bear"_L1), o.optional<double>("base"_L1), o.optional<double>("bull"_L1)};
}

ValuationFindings ValuationFindings::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ValuationFindings v;
    v.fair_value_range = o.optional<FairValueRange>("fair_value_range"_L1);
    v.upside_pct = o.optional<double>("upside_pct"_L1);
    v.verdict = o.optional<QString>("verdict"_L1);
    return v;
}

ValuationResponse::Screen ValuationResponse::Screen::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    Screen s;
    s.name = o.value<QString>("name"_L1, {});
    s.value = o.guardedOptional<double>("value"_L1);
    s.reason = o.guardedOptional<QString>("reason"_L1);
    s.missing = o.value<QStringList>("missing"_L1, {});
    const std::optional<DetailBox> detail = o.guardedOptional<DetailBox>("detail"_L1);
    // The range comes from one place as a whole: with a sensitivity of low 10 and high 20 and a
    // top-level median of 15, median stays empty.
    if (detail && detail->sensitivity) {
        s.low = detail->sensitivity->low;
        s.median = detail->sensitivity->median;
        s.high = detail->sensitivity->high;
    } else {
        s.low = o.guardedOptional<double>("low"_L1);
        s.median = o.guardedOptional<double>("median"_L1);
        s.high = o.guardedOptional<double>("high"_L1);
    }
    return s;
}

ValuationResponse ValuationResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ValuationResponse r;
    r.ok = o.value<bool>("ok"_L1, false);
    r.subject = o.guardedOptional<QString>("subject"_L1);
    // The map key and a screen's own name are read separately, so neither may be assumed to equal
    // the other.
    r.screens = o.value<QMap<QString, Screen>>("screens"_L1, {});
    r.inputsUsed = o.value<QMap<QString, QString>>("inputs_used"_L1, {});
    r.roicHurdlePct = o.guardedOptional<double>("roic_hurdle_pct"_L1);
    return r;
}

PlanningCatalog PlanningCatalog::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    PlanningCatalog c;
    c.ok = o.value<bool>("ok"_L1, false);
    c.ops = o.value<QStringList>("ops"_L1, {});
    // Same 5.0 as the member's initialiser; change the two together.
    c.litePositionCapPct = o.value<double>("lite_position_cap_pct"_L1, 5.0);
    c.note = o.value<QString>("note"_L1, {});
    return c;
}

} // namespace quorvanta
