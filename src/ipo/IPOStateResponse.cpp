/*
 * Assembles a full dossier state from one JSON object, handing each section to its own record
 * type. Absent lists become empty lists, while single sections such as the offering, dossier and
 * valuation stay optional, so callers can tell that they were not sent. Sections are read in
 * sequence and a decode failure leaves the function at once, so no partly filled state is
 * returned. Only the terms get a second and third attempt.
 */
#include "ipo/IPOStateResponse.h"

#include "ipo/IPOLenient.h"

namespace quorvanta {

using namespace ipo_literals;

namespace {

// "terms" as one object, else as a list (its first element), else "current_terms". A malformed "terms"
// is passed over; a malformed "current_terms" fails the reply.
std::optional<IPOTerms> readTerms(const JsonObjectReader &o)
{
    try {
        // Uses the required read so that a shape mismatch throws, which is the signal to try the
        // next shape.
        return o.required<IPOTerms>("terms"_k);
    } catch (const DecodeFailure &) {
    }
    try {
        const QList<IPOTerms> list = o.required<QList<IPOTerms>>("terms"_k);
        // An empty list settles the matter as no terms, and "current_terms" is not consulted.
        // Entries after the first are ignored.
        if (list.isEmpty())
            return std::nullopt;
        return list.first();
    } catch (const DecodeFailure &) {
    }
    return o.optional<IPOTerms>("current_terms"_k);
}

} // namespace

IPOStateResponse IPOStateResponse::fromJson(const JsonReader &reader)
{
    const JsonObjectReader o = reader.object();
    IPOStateResponse v;
    v.ok = o.value<bool>("ok"_k, false);
    v.offering = o.optional<IPOOffering>("offering"_k);
    v.dossier = o.optional<IPODossier>("dossier"_k);
    v.stages = o.value<QList<IPOStage>>("stages"_k, {});
    v.terms = readTerms(o);
    v.timeline = o.value<QList<IPOTimelineEvent>>("timeline"_k, {});
    // The older and newer spellings are not merged: the first key that gives a list supplies all
    // the rows.
    v.financials = firstPresent<QList<IPOFinancialRow>>(o, {"financials"_k, "financial_summary"_k}).value_or(
        QList<IPOFinancialRow>{});
    v.financialComparisons = o.value<QList<IPOFinancialComparison>>("financial_comparisons"_k, {});
    v.earningsDrivers = o.value<QList<IPOEarningsDriver>>("earnings_drivers"_k, {});
    v.qualityFlags = firstPresent<QList<IPOQualityFlag>>(
                         o, {"quality_flags"_k, "earnings_quality_flags"_k, "earnings_flags"_k})
                         .value_or(QList<IPOQualityFlag>{});
    v.valuation = o.optional<IPOValuation>("valuation"_k);
    v.synthesis = o.optional<IPOSynthesis>("synthesis"_k);
    v.gmp = firstPresent<QList<IPOGMPObservation>>(o, {"gmp"_k, "grey_market"_k}).value_or(QList<IPOGMPObservation>{});
    v.subscriptions = firstPresent<QList<IPOSubscriptionSnapshot>>(o, {"subscriptions"_k, "subscription"_k})
                          .value_or(QList<IPOSubscriptionSnapshot>{});
    v.evidence = o.value<QList<IPOEvidence>>("evidence"_k, {});
    v.gaps = o.value<QStringList>("gaps"_k, {});
    v.warnings = firstPresent<QStringList>(o, {"warnings"_k, "disclaimers"_k}).value_or(QStringList{});
    v.detail = lenientString(o, "detail"_k);
    return v;
}

} // namespace quorvanta
