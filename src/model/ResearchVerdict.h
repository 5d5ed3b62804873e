/*
 * Declares plain value records whose member names equal the JSON keys. ResearchVerdict holds
 * VerdictComputed, which nests the scorecard, the technical state and the row lists;
 * ResearchPrescreen stands apart with its own rows. Records are made by a static fromJson and
 * compared by a defaulted operator==, member by member, so two absent fields match while an absent
 * and a present one differ. The row types kept in lists also offer identity(), a text for telling
 * rows apart.
 */
#pragma once

// A dossier's verdict (quality, valuation, moat, margin of safety, conviction scorecard, technical state,
// pros, cons, red flags, scenarios, monitorables) and the prescreen run before the stages. Every field may
// be absent; absent lists stay absent rather than empty.

#include "model/JsonReader.h"

#include <optional>

namespace quorvanta {

// A fresh random identifier (canonical 36-character form, upper case) for rows without a stable key.
QString freshRowIdentity();

// fromJson fills this struct by position, so adding or reordering fields means changing the braces
// there too. The same holds for RedFlagItem and HardFlag.
struct ProsConItem
{
    std::optional<QString> point;
    std::optional<QString> stage;

    // Falls back to an empty text, not a random one: the result is the same on each call, but
    // items without a point share it.
    QString identity() const { return point.value_or(QString()); }
    static ProsConItem fromJson(const JsonReader &reader);
    bool operator==(const ProsConItem &) const = default;
};

struct RedFlagItem
{
    std::optional<QString> flag;
    std::optional<QString> stage;

    // With a flag the text is the same on each call. Without one, each call makes a new random
    // text, so the row does not match its own earlier identity; take it once and keep it where a
    // steady key is needed.
    QString identity() const { return flag ? *flag : freshRowIdentity(); }
    static RedFlagItem fromJson(const JsonReader &reader);
    bool operator==(const RedFlagItem &) const = default;
};

struct BearBaseBull
{
    std::optional<QString> bear;
    std::optional<QString> base;
    std::optional<QString> bull;

    static BearBaseBull fromJson(const JsonReader &reader);
    bool operator==(const BearBaseBull &) const = default;
};

// Something to watch after the verdict; on the wire either a bare string (the metric) or an object.
struct Monitorable
{
    // The one data member in these records that is not optional: both wire forms supply it, and
    // identity() relies on it. It must stay first, because the bare-string form is built by
    // position.
    QString metric;
    std::optional<QString> frequency;
    std::optional<QString> source;
    std::optional<QString> thesis_link;

    // Two monitorables with the same metric share an identity even when their frequency or source
    // differ; operator== still tells them apart.
    QString identity() const { return metric; }
    static Monitorable fromJson(const JsonReader &reader);
    bool operator==(const Monitorable &) const = default;
};

struct QualityBreakdown
{
    std::optional<double> financial;
    std::optional<double> news;
    std::optional<double> total;
    std::optional<qint64> rows_counted;
    std::optional<double> net_weighted;
    std::optional<QString> note;
    std::optional<double> news_term_unapplied;

    static QualityBreakdown fromJson(const JsonReader &reader);
    // Doubles are compared exactly here and in the other records, so a total of 0.3 and one
    // computed as 0.1 + 0.2 count as different.
    bool operator==(const QualityBreakdown &) const = default;
};

struct ExpectationsGap
{
    std::optional<double> implied_growth_pct;
    std::optional<double> realized_growth_pct;
    std::optional<QString> realized_basis;
    std::optional<double> gap_pct;
    // Has three states: absent, false and true. Testing the optional itself only asks whether a
    // value is there, so a present false passes that test.
    std::optional<bool> flagged;
    std::optional<QString> note;

    static ExpectationsGap fromJson(const JsonReader &reader);
    bool operator==(const ExpectationsGap &) const = default;
};

struct ConvictionScorecard
{
    struct Category
    {
        std::optional<QString> category;
        std::optional<QString> label;
        std::optional<double> weight;
        std::optional<double> score_0_5;
        std::optional<double> points;
        std::optional<bool> unknown;
        std::optional<QString> basis;

        // Has one more step than the other rows: category, then label, then a random text.
        QString identity() const;
        static Category fromJson(const JsonReader &reader);
        bool operator==(const Category &) const = default;
    };

    struct Gate
    {
        std::optional<QString> gate;
        std::optional<bool> passed;
        std::optional<QString> detail;

        // Depends on the gate's name alone, so a named gate keeps its identity when passed or
        // detail changes.
        QString identity() const { return gate ? *gate : freshRowIdentity(); }
        static Gate fromJson(const JsonReader &reader);
        bool operator==(const Gate &) const = default;
    };

    struct HardFlag
    {
        std::optional<QString> flag;
        std::optional<QString> detail;

        QString identity() const { return flag ? *flag : freshRowIdentity(); }
        static HardFlag fromJson(const JsonReader &reader);
        bool operator==(const HardFlag &) const = default;
    };

    std::optional<double> total;
    std::optional<double> weight_available;
    std::optional<double> weight_unknown;
    // Test the optional first and the list second: nullopt means no list was given, size 0 means
    // an empty one was.
    std::optional<QList<Category>> categories;
    std::optional<QList<Gate>> gates;
    std::optional<qint64> gates_passed;
    std::optional<qint64> gates_total;
    std::optional<QList<HardFlag>> hard_flags;
    std::optional<QString> mode;
    std::optional<QString> note;

    static ConvictionScorecard fromJson(const JsonReader &reader);
    bool operator==(const ConvictionScorecard &) const = default;
};

struct TechnicalState
{
    std::optional<QString> trend;
    std::optional<double> sma_200;
    std::optional<double> price_vs_sma_200_pct;
    std::optional<double> pct_from_52w_high;
    std::optional<double> relative_strength_pct;
    std::optional<QString> benchmark_label;
    std::optional<double> benchmark_return_pct;
    std::optional<double> subject_return_pct;
    std::optional<QString> relative_strength_note;
    std::optional<QString> sma_200_note;
    std::optional<double> rsi;
    std::optional<QString> rsi_note;
    std::optional<bool> rsi_divergence;
    std::optional<double> macd;
    std::optional<double> macd_signal;
    std::optional<double> macd_hist;
    std::optional<QString> macd_note;
    std::optional<QString> structure;
    std::optional<QString> structure_note;

    static TechnicalState fromJson(const JsonReader &reader);
    bool operator==(const TechnicalState &) const = default;
};

struct VerdictComputed
{
    std::optional<double> quality_score;
    std::optional<QString> valuation_verdict;
    std::optional<QString> moat_rating;
    std::optional<double> confidence;
    std::optional<QList<ProsConItem>> pros;
    std::optional<QList<ProsConItem>> cons;
    std::optional<QList<RedFlagItem>> red_flags;
    // Absence has two levels: the block itself may be missing, or it may be there with bear, base
    // or bull missing. Both need a test before a text is read.
    std::optional<BearBaseBull> bear_base_bull;
    std::optional<QList<Monitorable>> monitorables;
    std::optional<qint64> evidence_count;
    // Held as the text received, with no parsing here, so operator== compares characters and not
    // points in time.
    std::optional<QString> oldest_evidence_date;
    std::optional<qint64> stages_completed;
    std::optional<qint64> stages_total;
    std::optional<qint64> user_supplied_count;
    std::optional<QualityBreakdown> quality_breakdown;
    std::optional<double> required_mos_pct;
    std::optional<QString> mos_tier;
    std::optional<bool> mos_met;
    std::optional<QString> mos_reason;
    std::optional<double> expected_return_pct;
    std::optional<double> expectations_gap_pct;
    std::optional<ExpectationsGap> expectations;
    std::optional<double> conviction_score;
    std::optional<ConvictionScorecard> conviction;
    std::optional<TechnicalState> technical;

    static VerdictComputed fromJson(const JsonReader &reader);
    bool operator==(const VerdictComputed &) const = default;
};

struct ResearchVerdict
{
    // Being optional, a missing id differs from an id of 0, and no number has to be set aside to
    // mean "none".
    std::optional<qint64> id;
    std::optional<qint64> dossier_id;
    std::optional<double> created_ts;
    std::optional<VerdictComputed> computed;

    static ResearchVerdict fromJson(const JsonReader &reader);
    bool operator==(const ResearchVerdict &) const = default;
};

struct ResearchPrescreen
{
    struct Check
    {
        std::optional<QString> name;
        std::optional<QString> verdict;
        std::optional<double> value;
        std::optional<double> threshold;
        std::optional<QString> reason;
        std::optional<QStringList> missing;
        std::optional<QString> rationale;

        // Random on each call when name is absent, as with a red flag that has no text.
        QString identity() const { return name ? *name : freshRowIdentity(); }
        static Check fromJson(const JsonReader &reader);
        bool operator==(const Check &) const = default;
    };

    std::optional<QString> verdict; // "kill" when the fast-kill screen failed
    std::optional<QList<Check>> checks;
    std::optional<QStringList> kill_reasons;
    std::optional<qint64> computed;
    std::optional<qint64> unknown;
    std::optional<QString> note;
    // Independent of overridden_at, so either can be present without the other. Setting one in
    // code does not update the other, nor the verdict above.
    std::optional<bool> overridden;
    std::optional<QString> overridden_at;

    static ResearchPrescreen fromJson(const JsonReader &reader);
    bool operator==(const ResearchPrescreen &) const = default;
};

// The two optional texts of a two-key record (pros and cons, red flags, hard flags).
std::pair<std::optional<QString>, std::optional<QString>> decodeStringPair(const JsonReader &reader, QLatin1StringView first,
                                                                           QLatin1StringView second);

} // namespace quorvanta
