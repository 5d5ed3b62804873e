/*
 * Reads and writes the research profile, compares profiles, and decodes the provider capability
 * report with the display text for its rows. A profile travels both ways: fromJson and toJson use
 * the same twenty keys, so a field added to one has to be added to the other and to the
 * handwritten comparison. The capability types are only read. Their labels and covered
 * capabilities are worked out from the decoded fields on each call, and nothing is cached in a
 * row.
 */
#include "model/FinancialProfile.h"

#include "model/WireText.h"

namespace quorvanta {

using namespace Qt::Literals::StringLiterals;

// Looks at the questionnaire answers alone. A profile that has only a cashPct of 10, a home
// currency or exclusions still counts as empty, so a true result doesn't mean that there is
// nothing to save.
bool FinancialProfile::isEmpty() const
{
    return horizon.isEmpty() && experience.isEmpty() && updateFrequency.isEmpty() && riskComfort.isEmpty()
        && goals.isEmpty() && markets.isEmpty() && interests.isEmpty();
}

FinancialProfile FinancialProfile::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    FinancialProfile p;
    p.horizon = o.value<QString>("horizon"_L1, {});
    p.goals = o.value<QStringList>("goals"_L1, {});
    p.markets = o.value<QStringList>("markets"_L1, {});
    p.experience = o.value<QString>("experience"_L1, {});
    p.interests = o.value<QStringList>("interests"_L1, {});
    p.updateFrequency = o.value<QString>("update_frequency"_L1, {});
    p.riskComfort = o.value<QString>("risk_comfort"_L1, {});
    p.consent = o.value<bool>("consent"_L1, false);
    p.createdTs = o.value<double>("created_ts"_L1, 0);
    p.updatedTs = o.value<double>("updated_ts"_L1, 0);
    p.standingBenchmark = o.value<QString>("standing_benchmark"_L1, {});
    // The five percentages stay optional so that a limit that was not set differs from a limit of
    // 0. They are not checked here for range or for their sum.
    p.corePct = o.optional<double>("core_pct"_L1);
    p.satellitePct = o.optional<double>("satellite_pct"_L1);
    p.cashPct = o.optional<double>("cash_pct"_L1);
    p.singleNameCapPct = o.optional<double>("single_name_cap_pct"_L1);
    p.sectorCapPct = o.optional<double>("sector_cap_pct"_L1);
    p.homeCurrency = o.value<QString>("home_currency"_L1, {});
    p.taxRegime = o.value<QString>("tax_regime"_L1, {});
    p.tooHard = o.value<QStringList>("too_hard"_L1, {});
    p.exclusions = o.value<QStringList>("exclusions"_L1, {});
    return p;
}

// Writes every field, including empty texts and lists, and hands the percentages over as
// optionals. There is no return value, so a caller has to learn of a failure from the writer.
void FinancialProfile::toJson(JsonObjectWriter &writer) const
{
    writer.put("horizon"_L1, horizon);
    writer.put("goals"_L1, goals);
    writer.put("markets"_L1, markets);
    writer.put("experience"_L1, experience);
    writer.put("interests"_L1, interests);
    writer.put("consent"_L1, consent);
    writer.put("update_frequency"_L1, updateFrequency);
    writer.put("risk_comfort"_L1, riskComfort);
    writer.put("created_ts"_L1, createdTs);
    writer.put("updated_ts"_L1, updatedTs);
    writer.put("standing_benchmark"_L1, standingBenchmark);
    writer.put("core_pct"_L1, corePct);
    writer.put("satellite_pct"_L1, satellitePct);
    writer.put("cash_pct"_L1, cashPct);
    writer.put("single_name_cap_pct"_L1, singleNameCapPct);
    writer.put("sector_cap_pct"_L1, sectorCapPct);
    writer.put("home_currency"_L1, homeCurrency);
    writer.put("tax_regime"_L1, taxRegime);
    writer.put("too_hard"_L1, tooHard);
    writer.put("exclusions"_L1, exclusions);
}

// Written by hand because a defaulted comparison would compare texts code unit by code unit: an e
// with an acute accent can be one code point or two, and both forms should match. The compiler
// won't notice a field missing from this list. Both timestamps take part, so equal answers saved
// at different times compare unequal. ProfileResponse's defaulted comparison relies on this
// operator.
bool FinancialProfile::operator==(const FinancialProfile &o) const
{
    return canonicalEquals(horizon, o.horizon) && canonicalEquals(goals, o.goals)
        && canonicalEquals(markets, o.markets) && canonicalEquals(experience, o.experience)
        && canonicalEquals(interests, o.interests) && canonicalEquals(updateFrequency, o.updateFrequency)
        && canonicalEquals(riskComfort, o.riskComfort) && consent == o.consent && createdTs == o.createdTs
        && updatedTs == o.updatedTs && canonicalEquals(standingBenchmark, o.standingBenchmark)
        && corePct == o.corePct && satellitePct == o.satellitePct && cashPct == o.cashPct
        && singleNameCapPct == o.singleNameCapPct && sectorCapPct == o.sectorCapPct
        && canonicalEquals(homeCurrency, o.homeCurrency) && canonicalEquals(taxRegime, o.taxRegime)
        && canonicalEquals(tooHard, o.tooHard) && canonicalEquals(exclusions, o.exclusions);
}

ProfileResponse ProfileResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ProfileResponse r;
    // The flag is required while the profile is optional, so a reply without a profile still
    // decodes.
    r.ok = o.required<bool>("ok"_L1);
    r.profile = o.optional<FinancialProfile>("profile"_L1);
    return r;
}

// Depends on status alone; the connected flag is not consulted.
QString ProviderCapabilityRow::statusLabel() const
{
    struct Label
    {
        QLatin1StringView status;
        // A plain pointer to a literal lets the whole table be constexpr; a QString is built only
        // for the row that matches.
        const char16_t *label;
    };
    static constexpr Label labels[] = {
        {"connect"_L1, u"Connected \u2014 Kite Connect plan"},
        {"connect_no_history"_L1, u"Connected \u2014 quotes only, no historical data"},
        {"personal"_L1, u"Connected \u2014 Personal plan"},
        {"token_expired"_L1, u"Token expired \u2014 re-login required"},
        {"not_configured"_L1, u"Not configured"},
        {"free_tier"_L1, u"Key saved \u2014 free tier"},
        {"paid"_L1, u"Key saved \u2014 paid plan"},
        {"subscribed"_L1, u"Key saved \u2014 fundamentals enabled"},
        {"key_rejected"_L1, u"Key rejected \u2014 check the API key"},
        {"no_coverage"_L1, u"Key saved \u2014 no data for the probe symbol"},
        {"error"_L1, u"Probe failed"},
        {"unprobed"_L1, u"Configured \u2014 not yet probed"},
        {"keyless"_L1, u"Working \u2014 no key required"},
    };
    // Handled before the table, because the final return would otherwise give an empty label.
    if (status.isEmpty())
        return QStringLiteral("Unknown");
    for (const Label &entry : labels) {
        // The match is exact and case-sensitive: "paid" finds its label, "Paid" does not.
        // fromUtf16 gets no length and reads up to the literal's terminating zero.
        if (status == entry.status)
            return QString::fromUtf16(entry.label);
    }
    // A status without a table row is shown as the core sent it, so a new status stays visible
    // before it has a label.
    return status;
}

QStringList ProviderCapabilityRow::coveredCapabilities() const
{
    // This list sets both the order of the result and its limits: a capability reported under
    // another name is left out.
    static const QStringList known = {QStringLiteral("holdings"), QStringLiteral("trades"),
                                      QStringLiteral("live_price"), QStringLiteral("history"),
                                      QStringLiteral("fundamentals"), QStringLiteral("news")};
    QStringList covered;
    for (const QString &capability : known) {
        // Tests for the key, not for its value: a capability reported as false is covered too, as
        // is one named only in missing. With capabilities {"news": false} and missing ["history"],
        // the result is history, then news. Callers must look up the value to learn whether it is
        // available.
        if (capabilities.contains(capability) || missing.contains(capability))
            covered.append(capability);
    }
    return covered;
}

ProviderCapabilityRow ProviderCapabilityRow::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ProviderCapabilityRow r;
    r.provider = o.value<QString>("provider"_L1, {});
    r.connected = o.value<bool>("connected"_L1, false);
    r.status = o.value<QString>("status"_L1, {});
    r.planHint = o.value<QString>("plan_hint"_L1, {});
    r.capabilities = o.value<QMap<QString, bool>>("capabilities"_L1, {});
    r.missing = o.value<QStringList>("missing"_L1, {});
    r.remedy = o.value<QString>("remedy"_L1, {});
    r.accepts = o.value<QStringList>("accepts"_L1, {});
    // Kept optional, so an absent error differs from an empty one; remedy and note fall back to
    // empty text instead.
    r.error = o.optional<QString>("error"_L1);
    r.note = o.value<QString>("note"_L1, {});
    r.probedTs = o.value<double>("probed_ts"_L1, 0);
    return r;
}

CapabilityWarning CapabilityWarning::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    CapabilityWarning w;
    w.provider = o.value<QString>("provider"_L1, {});
    w.status = o.optional<QString>("status"_L1);
    w.missing = o.value<QStringList>("missing"_L1, {});
    w.warning = o.value<QString>("warning"_L1, {});
    return w;
}

// Unlike ProfileResponse, this requires no key: the fallback for ok is false, so a reply without
// the flag reads as not ok.
CapabilityResponse CapabilityResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    CapabilityResponse c;
    c.ok = o.value<bool>("ok"_L1, false);
    c.probed = o.value<bool>("probed"_L1, false);
    c.warnings = o.value<QList<CapabilityWarning>>("warnings"_L1, {});
    c.providers = o.value<QList<ProviderCapabilityRow>>("providers"_L1, {});
    c.asOf = o.value<double>("as_of"_L1, 0);
    return c;
}

} // namespace quorvanta
