/*
 * Turns scorecard and valuation numbers into what a view needs to draw or speak them: geometry,
 * widths, short texts, tints and accessible labels. The functions keep no state and depend on
 * their arguments alone, so they can be called in any order. Unset optionals drop their part of a
 * text or list, and the drawing sizes are bounded against out-of-range values.
 */
#include "pages/dossier/ScorecardRules.h"
#include "core/PrintfText.h"

#include "app/kit/Money.h"
#include "pages/dossier/FindingsRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvanta {

using namespace Qt::StringLiterals;

namespace {

// A whole-number text of a value truncated or rounded into the 64-bit range; past it the value as it stands.
QString wholeText(double value)
{
    // Converting a double outside the qint64 range is undefined behaviour, so the limit lies just
    // below 2^63, about 9.22e18. NaN and infinities take the same way out.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return Money::shortestDescription(value);
    return QString::number(static_cast<qint64>(value));
}

} // namespace

// The centre lies at 68% of the height, and the radius follows the tighter of the two sides. For
// 200 by 100 that is centre (100, 68) and radius 0.5 * 160 - 6 = 74.
GaugeGeometry gaugeGeometry(double width, double height)
{
    return {QPointF(0.5 * width, 0.5 * height + 0.18 * height), 0.5 * std::min(1.6 * height, width) - 6};
}

// Maps 0 to 100 onto a half circle: 75 gives 135 degrees, 130 stays at 180. NaN is caught first
// because clamp would pass it through.
double gaugeSweepDegrees(double value)
{
    const double f = std::isnan(value) ? 0.0 : std::clamp(value / 100.0, 0.0, 1.0);
    return 180.0 * f;
}

// Rounds halves away from zero, so 72.5 reads 73. The text is not clamped: 130 reads 130 though
// the sweep stops at its end.
QString gaugeValueText(double value)
{
    return wholeText(std::round(value));
}

// 3 of 4 on a width of 80 fills 60. A zero maximum gives NaN for 0 and infinity for a positive
// value, which become empty and full; even an empty meter keeps 2 units visible.
double meterFillWidth(double value, double maxValue, double width)
{
    double f = value / maxValue;
    if (std::isnan(f) || f < 0)
        f = 0;
    if (f >= 1)
        f = 1;
    return std::max(2.0, f * width);
}

QString expectedReturnText(double pct)
{
    return u"E(R) "_s + printfFigure("%+.1f%%", pct);
}

// Needs both counts. 5 of 7 gives "Gates 5/7" and false; the flag turns true once passed reaches
// total.
std::optional<GatesText> gatesText(const std::optional<ConvictionScorecard> &conviction)
{
    if (!conviction || !conviction->gates_passed || !conviction->gates_total)
        return std::nullopt;
    const qint64 passed = *conviction->gates_passed, total = *conviction->gates_total;
    return GatesText{u"Gates "_s + QString::number(passed) + u'/' + QString::number(total), passed >= total};
}

QString qualityScoreText(double score)
{
    return printfNumber("%.1f/10", score);
}

// Takes a fraction, not a percentage: 0.82 becomes 82 before formatting.
QString confidenceText(double confidence)
{
    return printfNumber("%.0f%%", confidence * 100);
}

// Matching ignores case, and a rating not listed here gets the neutral tint.
ThemeColor moatTint(const QString &rating)
{
    const QString r = rating.toLower();
    if (r == u"wide"_s)
        return ThemeColor::ok;
    if (r == u"eroding"_s || r == u"none"_s)
        return ThemeColor::danger;
    if (r == u"narrow"_s)
        return ThemeColor::warn;
    return ThemeColor::flat;
}

QList<ChipSpec> scorecardChips(const VerdictComputed &verdict)
{
    QList<ChipSpec> chips;
    if (verdict.valuation_verdict) {
        const QString v = verdict.valuation_verdict->toLower();
        const ThemeColor tint = v == u"cheap"_s ? ThemeColor::ok : (v == u"rich"_s ? ThemeColor::danger : ThemeColor::flat);
        chips.append({u"Valuation"_s, capitalizedWords(*verdict.valuation_verdict), tint});
    }
    if (verdict.moat_rating)
        chips.append({u"Moat"_s, capitalizedWords(*verdict.moat_rating), moatTint(*verdict.moat_rating)});
    if (verdict.required_mos_pct) {
        QString value = printfNumber("%.0f%%", *verdict.required_mos_pct);
        // An unset mos_met adds no mark, and the tint below then treats it like false.
        if (verdict.mos_met)
            value += *verdict.mos_met ? u" ✓"_s : u" ✗"_s;
        chips.append({u"MoS required"_s, value, verdict.mos_met.value_or(false) ? ThemeColor::ok : ThemeColor::danger});
    }
    return chips;
}

// Conviction is cut, not rounded, so 72.9 is read as 72. Fields that are unset are skipped without
// leaving a stray comma.
QString scorecardAccessibleLabel(const VerdictComputed &verdict)
{
    QStringList parts;
    if (verdict.conviction && verdict.conviction->total)
        parts << u"Conviction "_s + wholeText(std::trunc(*verdict.conviction->total)) + u" of 100"_s;
    if (verdict.quality_score)
        parts << printfNumber("Quality %.1f of 10", *verdict.quality_score);
    if (verdict.valuation_verdict)
        parts << u"Valuation "_s + *verdict.valuation_verdict;
    if (verdict.moat_rating)
        parts << u"Moat "_s + *verdict.moat_rating;
    if (verdict.confidence)
        parts << printfNumber("Confidence %.0f percent", *verdict.confidence * 100);
    return parts.join(u", "_s);
}

double RangeBarGeometry::negativeBandWidth(double base) const
{
    return std::max(0.0, position(base));
}

// A value beyond the range is held at the nearer end, so its marker stays on the bar; the fixed 3
// shifts it left of that position.
double RangeBarGeometry::markerX(double value) const
{
    return position(std::clamp(value, lo, hi)) - 3;
}

// Accepts the ends in either order: 120 and 80 give lo 80, hi 120, span 40. The negated comparison
// also catches a NaN span, so span is always positive, even when both ends are equal.
RangeBarGeometry rangeBarGeometry(double bear, double bull, double width)
{
    RangeBarGeometry g;
    g.lo = std::min(bear, bull);
    g.hi = std::max(bear, bull);
    constexpr double epsilon = std::numeric_limits<double>::epsilon();
    g.span = g.hi - g.lo;
    if (!(g.span > epsilon))
        g.span = epsilon;
    g.width = width;
    return g;
}

QString rangeBarAccessibleLabel(double bear, double base, double bull, std::optional<double> price,
                                std::optional<double> entry, const std::optional<QString> &currency)
{
    const auto money = [&](double v) {
        return currency ? Money::format(v, QStringView(*currency)) : Money::format(v);
    };
    QStringList parts{u"Bear "_s + money(bear), u"base "_s + money(base), u"bull "_s + money(bull)};
    if (price)
        parts << u"price "_s + money(*price);
    if (entry)
        parts << u"entry "_s + money(*entry);
    return u"Fair value range: "_s + parts.join(u", "_s);
}

} // namespace quorvanta
