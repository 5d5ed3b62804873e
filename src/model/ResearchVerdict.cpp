/*
 * Builds the verdict and prescreen records from JSON. ResearchVerdict::fromJson reads the outer
 * record and its computed block, and the typed reads there name the nested records and lists,
 * which have their own fromJson here. The decoders share one pattern: view the reader as an
 * object, fill a local record key by key, return it. They take over what arrives and calculate
 * nothing, so totals and counts are not checked against the rows beside them. Two helpers are
 * shared: freshRowIdentity for rows that lack a name, and decodeStringPair for records made of two
 * texts.
 */
#include "model/ResearchVerdict.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace quorvanta {

QString freshRowIdentity()
{
    // QUuid writes its hex digits in lower case, so toUpper is what gives the upper-case form.
    // Without the braces the text is 32 digits and 4 hyphens, 36 characters.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Reads both keys through one object view and returns them in the order asked for, whatever their
// order in the JSON. Either half can be absent without affecting the other.
std::pair<std::optional<QString>, std::optional<QString>> decodeStringPair(const JsonReader &reader, QLatin1StringView first,
                                                                           QLatin1StringView second)
{
    const auto o = reader.object();
    auto a = o.optional<QString>(first);
    auto b = o.optional<QString>(second);
    return {std::move(a), std::move(b)};
}

ProsConItem ProsConItem::fromJson(const JsonReader &reader)
{
    auto [point, stage] = decodeStringPair(reader, "point"_L1, "stage"_L1);
    // The braces fill the struct by position, so this order must match its declaration: point,
    // then stage. Both are optional texts, so a swap would still compile and quietly exchange
    // them.
    return {std::move(point), std::move(stage)};
}

RedFlagItem RedFlagItem::fromJson(const JsonReader &reader)
{
    auto [flag, stage] = decodeStringPair(reader, "flag"_L1, "stage"_L1);
    return {std::move(flag), std::move(stage)};
}

ConvictionScorecard::HardFlag ConvictionScorecard::HardFlag::fromJson(const JsonReader &reader)
{
    auto [flag, detail] = decodeStringPair(reader, "flag"_L1, "detail"_L1);
    // Also filled by position; the second text is detail here, not stage as in RedFlagItem.
    return {std::move(flag), std::move(detail)};
}

BearBaseBull BearBaseBull::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    BearBaseBull b;
    b.bear = o.optional<QString>("bear"_L1);
    b.base = o.optional<QString>("base"_L1);
    b.bull = o.optional<QString>("bull"_L1);
    return b;
}

Monitorable Monitorable::fromJson(const JsonReader &reader)
{
    // The bare string has to be caught before an object view is taken, since it has no keys to
    // read. "Order inflow" becomes a Monitorable whose metric is "Order inflow" and whose other
    // three fields are absent.
    if (reader.raw().isString())
        return {reader.text(), {}, {}, {}};
    const auto o = reader.object();
    Monitorable m;
    // Read as required because the member is a plain QString with no absent state, and identity()
    // returns it.
    m.metric = o.required<QString>("metric"_L1);
    m.frequency = o.optional<QString>("frequency"_L1);
    m.source = o.optional<QString>("source"_L1);
    m.thesis_link = o.optional<QString>("thesis_link"_L1);
    return m;
}

QualityBreakdown QualityBreakdown::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    QualityBreakdown q;
    q.financial = o.optional<double>("financial"_L1);
    q.news = o.optional<double>("news"_L1);
    // Read from its own key, not summed: financial 40, news 5 and total 50 would be stored just
    // so.
    q.total = o.optional<double>("total"_L1);
    q.rows_counted = o.optional<qint64>("rows_counted"_L1);
    q.net_weighted = o.optional<double>("net_weighted"_L1);
    q.note = o.optional<QString>("note"_L1);
    q.news_term_unapplied = o.optional<double>("news_term_unapplied"_L1);
    return q;
}

ExpectationsGap ExpectationsGap::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ExpectationsGap e;
    e.implied_growth_pct = o.optional<double>("implied_growth_pct"_L1);
    e.realized_growth_pct = o.optional<double>("realized_growth_pct"_L1);
    e.realized_basis = o.optional<QString>("realized_basis"_L1);
    // Taken as sent and not worked out from the two growth rates, so it can be present while
    // either of them is absent.
    e.gap_pct = o.optional<double>("gap_pct"_L1);
    e.flagged = o.optional<bool>("flagged"_L1);
    e.note = o.optional<QString>("note"_L1);
    return e;
}

// Tries category, then label, then a random text. With category absent and label "Moat" the result
// is "Moat". With both absent, two calls on the same row give two different texts, so a caller
// that needs a steady key must keep the first one.
QString ConvictionScorecard::Category::identity() const
{
    // Presence decides, not content: a category that is present but empty is returned, and label
    // is not consulted.
    if (category)
        return *category;
    if (label)
        return *label;
    return freshRowIdentity();
}

ConvictionScorecard::Category ConvictionScorecard::Category::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    Category c;
    c.category = o.optional<QString>("category"_L1);
    c.label = o.optional<QString>("label"_L1);
    c.weight = o.optional<double>("weight"_L1);
    c.score_0_5 = o.optional<double>("score_0_5"_L1);
    c.points = o.optional<double>("points"_L1);
    // Comes from its own key; a missing score_0_5 does not set it.
    c.unknown = o.optional<bool>("unknown"_L1);
    c.basis = o.optional<QString>("basis"_L1);
    return c;
}

ConvictionScorecard::Gate ConvictionScorecard::Gate::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    Gate g;
    g.gate = o.optional<QString>("gate"_L1);
    // Stays absent when no result is given, so such a gate can be told from one that failed.
    g.passed = o.optional<bool>("passed"_L1);
    g.detail = o.optional<QString>("detail"_L1);
    return g;
}

ConvictionScorecard ConvictionScorecard::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ConvictionScorecard s;
    s.total = o.optional<double>("total"_L1);
    s.weight_available = o.optional<double>("weight_available"_L1);
    s.weight_unknown = o.optional<double>("weight_unknown"_L1);
    s.categories = o.optional<QList<Category>>("categories"_L1);
    s.gates = o.optional<QList<Gate>>("gates"_L1);
    // Both counts come from their own keys and are not recounted from gates: three gate rows can
    // stand beside gates_passed 5 and gates_total 8.
    s.gates_passed = o.optional<qint64>("gates_passed"_L1);
    s.gates_total = o.optional<qint64>("gates_total"_L1);
    s.hard_flags = o.optional<QList<HardFlag>>("hard_flags"_L1);
    s.mode = o.optional<QString>("mode"_L1);
    s.note = o.optional<QString>("note"_L1);
    return s;
}

// Readings and their notes are separate keys, so rsi_note can arrive with no rsi. No reading is
// derived from another; macd_hist, for instance, is not worked out from macd and macd_signal.
TechnicalState TechnicalState::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    TechnicalState t;
    t.trend = o.optional<QString>("trend"_L1);
    t.sma_200 = o.optional<double>("sma_200"_L1);
    t.price_vs_sma_200_pct = o.optional<double>("price_vs_sma_200_pct"_L1);
    t.pct_from_52w_high = o.optional<double>("pct_from_52w_high"_L1);
    t.relative_strength_pct = o.optional<double>("relative_strength_pct"_L1);
    t.benchmark_label = o.optional<QString>("benchmark_label"_L1);
    t.benchmark_return_pct = o.optional<double>("benchmark_return_pct"_L1);
    t.subject_return_pct = o.optional<double>("subject_return_pct"_L1);
    t.relative_strength_note = o.optional<QString>("relative_strength_note"_L1);
    t.sma_200_note = o.optional<QString>("sma_200_note"_L1);
    t.rsi = o.optional<double>("rsi"_L1);
    t.rsi_note = o.optional<QString>("rsi_note"_L1);
    t.rsi_divergence = o.optional<bool>("rsi_divergence"_L1);
    t.macd = o.optional<double>("macd"_L1);
    t.macd_signal = o.optional<double>("macd_signal"_L1);
    t.macd_hist = o.optional<double>("macd_hist"_L1);
    t.macd_note = o.optional<QString>("macd_note"_L1);
    t.structure = o.optional<QString>("structure"_L1);
    t.structure_note = o.optional<QString>("structure_note"_L1);
    return t;
}

// Some figures have a counterpart inside a nested block, and both are kept: quality_score beside
// quality_breakdown.total, expectations_gap_pct beside expectations.gap_pct, conviction_score
// beside conviction.total. Nothing here reconciles them, so code that shows both must be ready for
// them to differ.
VerdictComputed VerdictComputed::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    VerdictComputed v;
    v.quality_score = o.optional<double>("quality_score"_L1);
    v.valuation_verdict = o.optional<QString>("valuation_verdict"_L1);
    v.moat_rating = o.optional<QString>("moat_rating"_L1);
    v.confidence = o.optional<double>("confidence"_L1);
    // Pros and cons share one row type, so only the key a row came under tells the two sides
    // apart.
    v.pros = o.optional<QList<ProsConItem>>("pros"_L1);
    v.cons = o.optional<QList<ProsConItem>>("cons"_L1);
    v.red_flags = o.optional<QList<RedFlagItem>>("red_flags"_L1);
    v.bear_base_bull = o.optional<BearBaseBull>("bear_base_bull"_L1);
    v.monitorables = o.optional<QList<Monitorable>>("monitorables"_L1);
    v.evidence_count = o.optional<qint64>("evidence_count"_L1);
    v.oldest_evidence_date = o.optional<QString>("oldest_evidence_date"_L1);
    v.stages_completed = o.optional<qint64>("stages_completed"_L1);
    v.stages_total = o.optional<qint64>("stages_total"_L1);
    v.user_supplied_count = o.optional<qint64>("user_supplied_count"_L1);
    v.quality_breakdown = o.optional<QualityBreakdown>("quality_breakdown"_L1);
    v.required_mos_pct = o.optional<double>("required_mos_pct"_L1);
    v.mos_tier = o.optional<QString>("mos_tier"_L1);
    v.mos_met = o.optional<bool>("mos_met"_L1);
    v.mos_reason = o.optional<QString>("mos_reason"_L1);
    v.expected_return_pct = o.optional<double>("expected_return_pct"_L1);
    v.expectations_gap_pct = o.optional<double>("expectations_gap_pct"_L1);
    v.expectations = o.optional<ExpectationsGap>("expectations"_L1);
    v.conviction_score = o.optional<double>("conviction_score"_L1);
    v.conviction = o.optional<ConvictionScorecard>("conviction"_L1);
    v.technical = o.optional<TechnicalState>("technical"_L1);
    return v;
}

ResearchVerdict ResearchVerdict::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ResearchVerdict v;
    v.id = o.optional<qint64>("id"_L1);
    v.dossier_id = o.optional<qint64>("dossier_id"_L1);
    v.created_ts = o.optional<double>("created_ts"_L1);
    // The block is optional as a whole: a record with just an id still decodes, and readers must
    // test computed before reaching into it.
    v.computed = o.optional<VerdictComputed>("computed"_L1);
    return v;
}

ResearchPrescreen::Check ResearchPrescreen::Check::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    Check c;
    c.name = o.optional<QString>("name"_L1);
    c.verdict = o.optional<QString>("verdict"_L1);
    // The number and its threshold are stored side by side and not compared; the outcome is
    // whatever text verdict carries.
    c.value = o.optional<double>("value"_L1);
    c.threshold = o.optional<double>("threshold"_L1);
    c.reason = o.optional<QString>("reason"_L1);
    c.missing = o.optional<QStringList>("missing"_L1);
    c.rationale = o.optional<QString>("rationale"_L1);
    return c;
}

ResearchPrescreen ResearchPrescreen::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ResearchPrescreen p;
    p.verdict = o.optional<QString>("verdict"_L1);
    p.checks = o.optional<QList<Check>>("checks"_L1);
    p.kill_reasons = o.optional<QStringList>("kill_reasons"_L1);
    // Here computed and unknown are integers, unlike the computed object of ResearchVerdict and
    // the boolean unknown of a scorecard category. The shared key names do not mean shared types.
    p.computed = o.optional<qint64>("computed"_L1);
    p.unknown = o.optional<qint64>("unknown"_L1);
    p.note = o.optional<QString>("note"_L1);
    p.overridden = o.optional<bool>("overridden"_L1);
    p.overridden_at = o.optional<QString>("overridden_at"_L1);
    return p;
}

} // namespace quorvanta
