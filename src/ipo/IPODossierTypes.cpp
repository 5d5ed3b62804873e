/*
 * Decodes the parts of an offering's dossier from JSON, one fromJson() for each type, with no
 * state kept between calls but a nesting count for each thread. Fields that must hold something
 * get a fallback word, while the others stay unset so that a reader can tell absent from zero or
 * false. Several types build an id from their other fields when the reply gives none, so those
 * fields have to be read first. Terms, valuation and synthesis may come wrapped in an object of
 * their own type, and the decoder then returns the inner value alone.
 */
#include "ipo/IPODossierTypes.h"

#include "ipo/IPOLenient.h"

namespace quorvanta {

using namespace ipo_literals;

namespace {

// An empty part still leaves its separator, so each part keeps its place: "event" with no date
// gives "event|".
QString joined(std::initializer_list<QString> parts)
{
    return QStringList(parts).join(QLatin1Char('|'));
}

// "snapshot", "valuation" and "synthesis" may hold their own type again. A reply nested deeper than any core
// writes is refused as malformed, so a hostile one cannot exhaust the decoder's stack.
constexpr int kMaxNesting = 32;

// Counts the decoders now open on this thread for as long as the guard lives. Terms, valuation and
// synthesis share the one count, so nesting that mixes them is limited too. The guard must be a
// named local made before the nested read, or the inner call would not be counted as deeper.
class NestingGuard
{
public:
    explicit NestingGuard(const JsonReader &reader)
    {
        // Depths 0 to 31 are let in, and a 33rd guard finds 32 and is refused. The test comes
        // before the increment because a constructor left by an exception gets no destructor call,
        // and a count already raised would then stay raised on this thread.
        if (s_depth >= kMaxNesting)
            reader.failMalformed(QStringLiteral("nested more than %1 levels deep").arg(kMaxNesting));
        ++s_depth;
    }
    ~NestingGuard() { --s_depth; }
    // A copy would lower the count on its end without having raised it.
    NestingGuard(const NestingGuard &) = delete;
    NestingGuard &operator=(const NestingGuard &) = delete;

private:
    // One count for each thread: replies decoded at the same time on several threads do not add to
    // each other's depth, and no lock is needed.
    static thread_local int s_depth;
};

thread_local int NestingGuard::s_depth = 0;

} // namespace

IPODossier IPODossier::fromJson(const JsonReader &reader)
{
    const JsonObjectReader o = reader.object();
    IPODossier v;
    // The id alone becomes an empty string when absent; the other fields stay unset.
    v.id = lenientString(o, "id"_k).value_or(QString());
    v.offeringID = lenientString(o, "offering_id"_k);
    v.status = lenientString(o, "status"_k);
    v.stageCursor = lenientString(o, "stage_cursor"_k);
    v.revision = lenientInteger(o, "revision"_k);
    v.createdAt = lenientString(o, {"created_at"_k, "created_ts"_k});
    v.updatedAt = lenientString(o, {"updated_at"_k, "updated_ts"_k});
    return v;
}

IPOStage IPOStage::fromJson(const JsonReader &reader)
{
    const JsonObjectReader o = reader.object();
    IPOStage v;
    v.stageKey = lenientString(o, {"stage_key"_k, "key"_k}).value_or(QStringLiteral("unknown"));
    // Falls back to the stage key, which must be read by now. An object with neither gives
    // "unknown" for both.
    v.id = lenientString(o, "id"_k).value_or(v.stageKey);
    v.status = lenientString(o, "status"_k).value_or(QStringLiteral("pending"));
    v.confidence = lenientNumber(o, "confidence"_k);
    v.summary = lenientString(o, "summary"_k);
    v.completedAt = lenientString(o, {"completed_at"_k, "completed_ts"_k});
    return v;
}

IPOTerms::PriceBand IPOTerms::PriceBand::fromJson(const JsonReader &reader)
{
    const JsonObjectReader o = reader.object();
    PriceBand v;
    v.min = lenientNumber(o, "min"_k);
    v.max = lenientNumber(o, "max"_k);
    v.currency = lenientString(o, "currency"_k);
    return v;
}

IPOTerms IPOTerms::fromJson(const JsonReader &reader)
{
    const NestingGuard nesting(reader);
    const JsonObjectReader o = reader.object();
    // A snapshot that decodes is the whole answer: terms standing beside it in the outer object
    // are dropped, not merged in.
    if (auto snapshot = o.optional<IPOTerms>("snapshot"_k))
        return *snapshot;
    // Read once here and used below to fill the floor, the cap and the currency, each on its own
    // and only where the direct key gave nothing. With price_floor 90 and a band of 95 to 100, the
    // floor is 90 and the cap 100.
    const std::optional<PriceBand> band = o.optional<PriceBand>("price_band"_k);
    IPOTerms v;
    v.status = lenientString(o, "status"_k);
    v.openDate = lenientString(o, "open_date"_k);
    v.closeDate = lenientString(o, "close_date"_k);
    v.anchorDate = lenientString(o, "anchor_date"_k);
    v.allotmentDate = lenientString(o, "allotment_date"_k);
    v.refundDate = lenientString(o, "refund_unblock_date"_k);
    v.dematDate = lenientString(o, "demat_credit_date"_k);
    v.listingDate = lenientString(o, "listing_date"_k);
    v.priceFloor = lenientNumber(o, "price_floor"_k);
    if (!v.priceFloor && band)
        v.priceFloor = band->min;
    v.priceCap = lenientNumber(o, "price_cap"_k);
    if (!v.priceCap && band)
        v.priceCap = band->max;
    v.finalIssuePrice = lenientNumber(o, "final_issue_price"_k);
    v.faceValue = lenientNumber(o, "face_value"_k);
    v.lotSize = lenientInteger(o, "lot_size"_k);
    v.issueAmount = lenientNumber(o, {"issue_amount"_k, "total_issue_value"_k});
    v.freshIssueAmount = lenientNumber(o, {"fresh_issue_amount"_k, "fresh_issue_value"_k});
    v.ofsAmount = lenientNumber(o, {"ofs_amount"_k, "ofs_value"_k});
    v.currency = lenientString(o, "currency"_k);
    // The band's currency is taken even when both prices came from their own keys.
    if (!v.currency && band)
        v.currency = band->currency;
    v.registrar = lenientString(o, "registrar"_k);
    return v;
}

IPOTimelineEvent IPOTimelineEvent::fromJson(const JsonReader &reader)
{
    const JsonObjectReader o = reader.object();
    IPOTimelineEvent v;
    v.eventType = lenientString(o, {"event_type"_k, "type"_k}).value_or(QStringLiteral("event"));
    v.effectiveAt = lenientString(o, {"effective_at"_k, "date"_k});
    v.label = lenientString(o, "label"_k);
    v.official = lenientBool(o, "official"_k);
    // Built from the fallback type if need be, so both fields must be set before this. A "listing"
    // event with no date gets "listing|".
    v.id = lenientString(o, "id"_k).value_or(joined({v.eventType, orEmpty(v.effectiveAt)}));
    return v;
}

IPOFinancialRow IPOFinancialRow::fromJson(const JsonReader &reader)
{
    const JsonObjectReader o = reader.object();
    IPOFinancialRow v;
    // The raw label can serve as the metric's key here and is still kept as a field of its own
    // below.
    v.metricKey = lenientString(o, {"metric_key"_k, "metric"_k, "raw_label"_k}).value_or(QStringLiteral("metric"));
    v.fiscalLabel = lenientString(o, {"fiscal_label"_k, "period"_k, "period_end"_k});
    // Metric "revenue" in period "FY24" gives "revenue|FY24". The metric comes first and is never
    // missing, thanks to its fallback word.
    v.id = lenientString(o, "id"_k).value_or(joined({v.metricKey, orEmpty(v.fiscalLabel)}));
    v.statement = lenientString(o, "statement"_k);
    v.rawLabel = lenientString(o, "raw_label"_k);
    v.periodKind = lenientString(o, {"period_kind"_k, "period_type"_k});
    v.basis = lenientString(o, "basis"_k);
    v.value = lenientNumber(o, "value"_k);
    v.normalizedValue = lenientNumber(o, "unit_normalized_value"_k);
    v.currency = lenientString(o, "currency"_k);
    v.scale = lenientString(o, {"scale"_k, "unit"_k});
    v.audited = lenientBool(o, "audited"_k);
    v.restated = lenientBool(o, "restated"_k);
    v.verificationStatus = lenientString(o, "verification_status"_k);
    v.sourceURL = lenientString(o, "source_url"_k);
    v.sourcePage = lenientInteger(o, "source_page"_k);
    return v;
}

// Worked out at each call from the current fields, not stored at decoding, so changing one of the
// three changes the identity. The values and the previous period play no part in it.
QString IPOFinancialComparison::identity() const
{
    return joined({comparison, metric, orEmpty(currentPeriod)});
}

IPOFinancialComparison IPOFinancialComparison::fromJson(const JsonReader &reader)
{
    const JsonObjectReader o = reader.object();
    IPOFinancialComparison v;
    // This fallback and the next keep the first two parts of identity() filled: an empty object
    // gives "comparison|metric|".
    v.comparison = lenientString(o, "comparison"_k).value_or(QStringLiteral("comparison"));
    v.metric = lenientString(o, "metric"_k).value_or(QStringLiteral("metric"));
    v.currentPeriod = lenientString(o, "current_period"_k);
    v.previousPeriod = lenientString(o, "previous_period"_k);
    v.currentValue = lenientNumber(o, "current_value"_k);
    v.previousValue = lenientNumber(o, "previous_value"_k);
    v.growthPct = lenientNumber(o, "growth_pct"_k);
    v.currency = lenientString(o, "currency"_k);
    v.unit = lenientString(o, "unit"_k);
    // Absent counts as not comparable, so a comparison has to be declared sound; unlike the
    // audited flag of a financial row, unset cannot be told from false afterwards.
    v.basisComparable = lenientBool(o, "basis_comparable"_k).value_or(false);
    return v;
}

IPOEarningsDriver IPOEarningsDriver::fromJson(const JsonReader &reader)
{
    const JsonObjectReader o = reader.object();
    IPOEarningsDriver v;
    v.category = lenientString(o, {"category"_k, "driver_category"_k}).value_or(QStringLiteral("unclassified"));
    v.metric = lenientString(o, "metric"_k);
    v.direction = lenientString(o, "direction"_k);
    v.narrative = lenientString(o, "narrative"_k);
    v.recurrence = lenientString(o, "recurrence"_k);
    v.durability = lenientString(o, {"durability"_k, "durability_class"_k});
    v.cashNature = lenientString(o, "cash_nature"_k);
    v.origin = lenientString(o, "origin"_k);
    v.confidence = lenientNumber(o, "confidence"_k);
    // The narrative's full text is part of the built id, so a reworded narrative is a different
    // driver to whoever compares ids.
    v.id = lenientString(o, "id"_k).value_or(joined({orEmpty(v.metric), v.category, orEmpty(v.narrative)}));
    return v;
}

IPOQualityFlag IPOQualityFlag::fromJson(const JsonReader &reader)
{
    // A flag may be a bare string instead of an object. This has to be settled before the reader
    // is asked for an object; the text then serves as both id and title, and the other fields keep
    // their defaults.
    if (reader.raw().isString()) {
        IPOQualityFlag bare;
        bare.id = bare.title = reader.raw().toString();
        return bare;
    }
    const JsonObjectReader o = reader.object();
    IPOQualityFlag v;
    // Without a title the category is made readable: the underscores become spaces first, so
    // "related_party" reaches capitalisedWords() as "related party". With neither, the title keeps
    // its default, and the id below falls back to that.
    if (auto title = lenientString(o, {"title"_k, "flag"_k}))
        v.title = *title;
    else if (auto category = lenientString(o, "category"_k))
        v.title = capitalisedWords(QString(*category).replace(QLatin1Char('_'), QLatin1Char(' ')));
    v.id = lenientString(o, "id"_k).value_or(v.title);
    v.severity = lenientString(o, {"severity"_k, "impact"_k});
    v.detail = lenientString(o, {"detail"_k, "note"_k, "explanation"_k});
    const auto persistence = lenientString(o, "persistence"_k);
    v.temporary = lenientBool(o, "temporary"_k);
    // The explicit flag wins, even when it is false. Otherwise the persistence word decides,
    // whatever its case: "Cyclical" gives true, any word outside the three gives false, and no
    // word at all leaves the field unset.
    if (!v.temporary && persistence) {
        const QString p = persistence->toLower();
        v.temporary = p == QLatin1StringView("one_time") || p == QLatin1StringView("temporary")
                      || p == QLatin1StringView("cyclical");
    }
    return v;
}

// Serves both the market value and the price-to-earnings ratio. Each end is read on its own, so a
// range may have only one.
IPOValuation::Range IPOValuation::Range::fromJson(const JsonReader &reader)
{
    const JsonObjectReader o = reader.object();
    Range v;
    v.low = lenientNumber(o, "low"_k);
    v.high = lenientNumber(o, "high"_k);
    v.currency = lenientString(o, "currency"_k);
    return v;
}

IPOValuation::EPS IPOValuation::EPS::fromJson(const JsonReader &reader)
{
    const JsonObjectReader o = reader.object();
    EPS v;
    v.reported = lenientNumber(o, "reported"_k);
    v.normalised = lenientNumber(o, {"normalised"_k, "normalized"_k});
    return v;
}

IPOValuation IPOValuation::fromJson(const JsonReader &reader)
{
    const NestingGuard nesting(reader);
    const JsonObjectReader o = reader.object();
    // As with the terms, a nested valuation that decodes replaces the outer object entirely.
    if (auto nested = o.optional<IPOValuation>("valuation"_k))
        return *nested;
    IPOValuation v;
    // The valuation's currency comes from this range alone; without it the currency keeps its
    // default.
    if (const auto cap = o.optional<Range>("market_cap_at_band"_k)) {
        v.marketCapLow = cap->low;
        v.marketCapHigh = cap->high;
        v.currency = cap->currency;
    }
    if (const auto eps = o.optional<EPS>("eps"_k)) {
        v.reportedEPS = eps->reported;
        v.normalisedEPS = eps->normalised;
    }
    // A ratio has no currency, so one given with this range is not copied.
    if (const auto pe = o.optional<Range>("pe_at_band"_k)) {
        v.peLow = pe->low;
        v.peHigh = pe->high;
    }
    v.earningsBasis = lenientString(o, "earnings_basis"_k);
    v.assessment = lenientString(o, "valuation_assessment"_k);
    v.assumptions = o.value<QStringList>("key_assumptions"_k, {});
    // Absent reads as false: the exclusion is reported only when the reply states it.
    v.gmpExcluded = lenientBool(o, "gmp_excluded"_k).value_or(false);
    return v;
}

IPOSynthesis IPOSynthesis::fromJson(const JsonReader &reader)
{
    const NestingGuard nesting(reader);
    const JsonObjectReader o = reader.object();
    // The inner synthesis is returned as it is; lists and summaries beside it in the outer object
    // are not read.
    if (auto nested = o.optional<IPOSynthesis>("synthesis"_k))
        return *nested;
    IPOSynthesis v;
    v.thesis = lenientString(o, "thesis"_k);
    v.positives = o.value<QStringList>("positives"_k, {});
    v.negatives = o.value<QStringList>("negatives"_k, {});
    v.durabilitySummary = lenientString(o, "durability_summary"_k);
    v.valuationSummary = lenientString(o, "valuation_summary"_k);
    v.governanceSummary = lenientString(o, "governance_summary"_k);
    v.confidenceSummary = lenientString(o, "confidence_summary"_k);
    return v;
}

IPOGMPObservation IPOGMPObservation::fromJson(const JsonReader &reader)
{
    const JsonObjectReader o = reader.object();
    IPOGMPObservation v;
    v.provider = lenientString(o, "provider"_k);
    v.quoteType = lenientString(o, "quote_type"_k).value_or(QStringLiteral("gmp"));
    v.value = lenientNumber(o, {"value"_k, "gmp"_k});
    v.currency = lenientString(o, "currency"_k);
    v.referencePrice = lenientNumber(o, "reference_price"_k);
    v.sourceUpdatedAt = lenientString(o, {"source_updated_at"_k, "as_of"_k});
    v.fetchedAt = lenientString(o, "fetched_at"_k);
    v.sourceURL = lenientString(o, "source_url"_k);
    v.verificationStatus = lenientString(o, "verification_status"_k);
    // The time in the id is the source's own, else the time of fetching, so both must be read
    // before this. When the source gives no time, the same quote fetched again at another time
    // gets another id.
    v.id = lenientString(o, "id"_k).value_or(
        joined({orEmpty(v.provider), v.quoteType, orEmpty(v.sourceUpdatedAt ? v.sourceUpdatedAt : v.fetchedAt)}));
    return v;
}

// Lists the multiples that are set, the snapshot's own first under its category's name. Presence
// is what counts, so a multiple of 0 is listed and an absent one skipped. A "total" of 3.2 with a
// retail multiple of 5 gives total 3.2, then retail 5; with none set the list is empty.
QList<QPair<QString, double>> IPOSubscriptionSnapshot::multiples() const
{
    QList<QPair<QString, double>> out;
    if (multiple)
        out.append({category, *multiple});
    if (qibMultiple)
        out.append({QStringLiteral("qib"), *qibMultiple});
    if (niiMultiple)
        out.append({QStringLiteral("nii"), *niiMultiple});
    if (retailMultiple)
        out.append({QStringLiteral("retail"), *retailMultiple});
    return out;
}

IPOSubscriptionSnapshot IPOSubscriptionSnapshot::fromJson(const JsonReader &reader)
{
    const JsonObjectReader o = reader.object();
    IPOSubscriptionSnapshot v;
    v.source = lenientString(o, {"source"_k, "exchange"_k});
    // The fallback is also the label multiples() puts on the main figure, and a part of the built
    // id.
    v.category = lenientString(o, "category"_k).value_or(QStringLiteral("total"));
    v.multiple = lenientNumber(o, {"subscription_multiple"_k, "multiple"_k, "total_x"_k});
    v.qibMultiple = lenientNumber(o, "qib_x"_k);
    v.niiMultiple = lenientNumber(o, "nii_x"_k);
    v.retailMultiple = lenientNumber(o, "retail_x"_k);
    v.bidShares = lenientNumber(o, "bid_shares"_k);
    v.offeredShares = lenientNumber(o, "offered_or_reserved_shares"_k);
    v.provisional = lenientBool(o, "provisional"_k);
    v.sourceUpdatedAt = lenientString(o, {"source_updated_at"_k, "as_of"_k});
    v.fetchedAt = lenientString(o, "fetched_at"_k);
    v.sourceURL = lenientString(o, "source_url"_k);
    // Built as for a grey-market observation, with the category in the middle, so two categories
    // from one source at one time get different ids.
    v.id = lenientString(o, "id"_k).value_or(
        joined({orEmpty(v.source), v.category, orEmpty(v.sourceUpdatedAt ? v.sourceUpdatedAt : v.fetchedAt)}));
    return v;
}

IPOEvidence IPOEvidence::fromJson(const JsonReader &reader)
{
    const JsonObjectReader o = reader.object();
    IPOEvidence v;
    v.claim = lenientString(o, "claim"_k).value_or(QStringLiteral("Source receipt"));
    v.sourceURL = lenientString(o, {"source_url"_k, "url"_k});
    // The claim and its address make the id, so two receipts for one claim from different pages
    // stay apart. With neither given it is "Source receipt|".
    v.id = lenientString(o, "id"_k).value_or(joined({v.claim, orEmpty(v.sourceURL)}));
    v.claimType = lenientString(o, "claim_type"_k);
    v.stageKey = lenientString(o, "stage_key"_k);
    v.title = lenientString(o, {"title"_k, "source_title"_k, "source"_k});
    v.sourceTier = lenientString(o, {"source_tier"_k, "source_type"_k});
    v.publishedAt = lenientString(o, "published_at"_k);
    v.fetchedAt = lenientString(o, "fetched_at"_k);
    v.verification = lenientString(o, {"verification"_k, "verification_verdict"_k, "verdict"_k});
    return v;
}

} // namespace quorvanta
