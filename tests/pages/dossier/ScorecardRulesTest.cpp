// The verdict scorecard's gauge, meters, chips and label, and the fair-value range bar's geometry.

#include "pages/dossier/ScorecardRules.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorvanta {
namespace {

using namespace Qt::StringLiterals;

TEST(ScorecardRules, GaugeGeometryAndValues)
{
    // Half of 84 puts the centre at x = 42, and the radius is 6 less than that half width. The
    // centre's height is 0.68 of 56, a product that need not be exact in binary, hence the
    // tolerance.
    const GaugeGeometry g = gaugeGeometry(84, 56);
    EXPECT_DOUBLE_EQ(g.centre.x(), 42);
    EXPECT_NEAR(g.centre.y(), 38.08, 1e-9);
    EXPECT_DOUBLE_EQ(g.radius, 36);

    // The sweep is 1.8 degrees a point, held to 0–180, while the text keeps the score as given:
    // 140 stops at 180 degrees but still reads "140". Halves round away from zero, so 72.5 reads
    // "73".
    const std::tuple<double, double, const char *> cases[] = {
        {72.5, 130.5, "73"}, {0, 0, "0"}, {-5, 0, "-5"}, {100, 180, "100"}, {140, 180, "140"}, {49.5, 89.1, "50"},
    };
    for (const auto &[value, sweep, text] : cases) {
        EXPECT_NEAR(gaugeSweepDegrees(value), sweep, 1e-9) << value;
        EXPECT_EQ(gaugeValueText(value), QString::fromUtf8(text)) << value;
    }
    // NaN passes through an ordinary clamp, because comparisons with it are false, so it has its
    // own expectation: an empty gauge.
    EXPECT_EQ(gaugeSweepDegrees(std::nan("")), 0);
    EXPECT_FALSE(gaugeValueText(std::numeric_limits<double>::infinity()).isEmpty());
}

TEST(ScorecardRules, MeterFill)
{
    // The fill is 72 × value / maximum, held between 2 and 72, so even zero leaves a sliver. For
    // 0.4 of 100 the share is 0.288, which the floor lifts to 2.
    EXPECT_EQ(meterFillWidth(0, 10), 2);
    EXPECT_EQ(meterFillWidth(12, 10), 72);
    EXPECT_EQ(meterFillWidth(0.4, 100), 2);
    EXPECT_EQ(meterFillWidth(100, 100), 72);
    EXPECT_EQ(meterFillWidth(5, 10), 36);
    EXPECT_EQ(meterFillWidth(-3, 10), 2);
    EXPECT_EQ(meterFillWidth(std::nan(""), 10), 2);
    // A zero maximum must still give a finite width; a positive value then fills the meter.
    EXPECT_EQ(meterFillWidth(1, 0), 72);
}

TEST(ScorecardRules, Texts)
{
    EXPECT_EQ(expectedReturnText(12.34), u"E(R) +12.3%"_s);
    EXPECT_EQ(expectedReturnText(-4.06), u"E(R) -4.1%"_s);
    // Zero takes the plus sign, so the text carries a sign in every case here.
    EXPECT_EQ(expectedReturnText(0), u"E(R) +0.0%"_s);
    EXPECT_EQ(qualityScoreText(7.46), u"7.5/10"_s);
    EXPECT_EQ(qualityScoreText(12), u"12.0/10"_s);
    EXPECT_EQ(confidenceText(0.72), u"72%"_s);
    // Confidence is a fraction: 0.004 is 0.4 percent, which rounds down to 0%.
    EXPECT_EQ(confidenceText(0.004), u"0%"_s);

    ConvictionScorecard c;
    EXPECT_FALSE(gatesText(std::nullopt));
    // One count alone gives no text; the chip needs both passed and total.
    c.gates_passed = 3;
    EXPECT_FALSE(gatesText(c));
    c.gates_total = 5;
    EXPECT_EQ(gatesText(c)->text, u"Gates 3/5"_s);
    EXPECT_FALSE(gatesText(c)->allPassed);
    c.gates_passed = 5;
    EXPECT_TRUE(gatesText(c)->allPassed);
    // More passed than total still counts as all passed, so the test is "at least", not "equal".
    c.gates_passed = 6;
    EXPECT_TRUE(gatesText(c)->allPassed);
}

TEST(ScorecardRules, ChipsAndLabel)
{
    VerdictComputed v;
    EXPECT_TRUE(scorecardChips(v).isEmpty());
    EXPECT_EQ(scorecardAccessibleLabel(v), QString());

    v.valuation_verdict = u"FAIR"_s;
    v.moat_rating = u"Narrow"_s;
    v.required_mos_pct = 30;
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. With mos_met unset the value has no mark, yet the tint is already danger.
    EXPECT_EQ(scorecardChips(v), (QList<ChipSpec>{{u"Valuation"_s, u"Fair"_s, ThemeColor::flat},
                                                  {u"Moat"_s, u"Narrow"_s, ThemeColor::warn},
                                                  {u"MoS required"_s, u"30%"_s, ThemeColor::danger}}));
    v.valuation_verdict = u"CHEAP"_s;
    v.mos_met = true;
    EXPECT_EQ(scorecardChips(v)[0].tint, ThemeColor::ok);
    EXPECT_EQ(scorecardChips(v)[2], (ChipSpec{u"MoS required"_s, u"30% ✓"_s, ThemeColor::ok}));
    v.mos_met = false;
    EXPECT_EQ(scorecardChips(v)[2].value, u"30% ✗"_s);
    // Verdicts match in any letter case.
    v.valuation_verdict = u"rich"_s;
    EXPECT_EQ(scorecardChips(v)[0].tint, ThemeColor::danger);

    // Ratings match in any case too, and an unknown one falls back to flat.
    const std::pair<const char *, ThemeColor> moats[] = {{"wide", ThemeColor::ok},      {"Eroding", ThemeColor::danger},
                                                         {"NONE", ThemeColor::danger},  {"narrow", ThemeColor::warn},
                                                         {"unrated", ThemeColor::flat}};
    for (const auto &[rating, tint] : moats)
        EXPECT_EQ(moatTint(QString::fromUtf8(rating)), tint) << rating;

    VerdictComputed full;
    full.conviction = ConvictionScorecard{};
    full.conviction->total = 72.5;
    full.quality_score = 7.46;
    full.valuation_verdict = u"fair"_s;
    full.moat_rating = u"wide"_s;
    full.confidence = 0.72;
    // The label reads 72 for 72.5 where the gauge shows 73: the two do not share a rounding rule.
    EXPECT_EQ(scorecardAccessibleLabel(full),
              u"Conviction 72 of 100, Quality 7.5 of 10, Valuation fair, Moat wide, Confidence 72 percent"_s);
}

TEST(ScorecardRules, RangeBarGeometry)
{
    // Here 300 / 50 gives 6 pixels a unit, so 100 lies at 120. The base marker starts 1 pixel
    // before its point and the price marker 3, the latter after clamping to the bar: 10 gives -3
    // and 1000 gives 297.
    const RangeBarGeometry g = rangeBarGeometry(80, 130, 300);
    EXPECT_DOUBLE_EQ(g.span, 50);
    EXPECT_DOUBLE_EQ(g.negativeBandWidth(100), 120);
    EXPECT_DOUBLE_EQ(g.width - g.negativeBandWidth(100), 180);
    EXPECT_DOUBLE_EQ(g.baseMarkerX(100), 119);
    EXPECT_DOUBLE_EQ(g.markerX(10), -3);
    EXPECT_DOUBLE_EQ(g.markerX(1000), 297);
    EXPECT_DOUBLE_EQ(g.markerX(105), 147);
    EXPECT_DOUBLE_EQ(g.negativeBandWidth(50), 0);

    const RangeBarGeometry flipped = rangeBarGeometry(130, 80, 300);
    EXPECT_EQ(flipped.lo, 80);
    EXPECT_EQ(flipped.hi, 130);

    // Equal ends get the smallest workable span instead of zero, which keeps the division defined.
    // The base marker is not clamped, so 101 lands far off the bar.
    const RangeBarGeometry flat = rangeBarGeometry(100, 100, 300);
    EXPECT_EQ(flat.span, std::numeric_limits<double>::epsilon());
    EXPECT_DOUBLE_EQ(flat.baseMarkerX(100), -1);
    EXPECT_DOUBLE_EQ(flat.negativeBandWidth(100), 0);
    EXPECT_GT(flat.baseMarkerX(101), 1e6);

    // Without a currency the amounts are in rupees, and an absent price or entry is left out.
    EXPECT_EQ(rangeBarAccessibleLabel(80, 100, 130, std::nullopt, std::nullopt, std::nullopt),
              u"Fair value range: Bear ₹80.00, base ₹100.00, bull ₹130.00"_s);
    EXPECT_EQ(rangeBarAccessibleLabel(80, 100, 130, 90.0, 85.0, u"USD"_s),
              u"Fair value range: Bear $80.00, base $100.00, bull $130.00, price $90.00, entry $85.00"_s);
}

} // namespace
} // namespace quorvanta
