#pragma once

// The numbers behind the verdict scorecard (gauge, meters, chips) and the fair-value range bar: geometry and
// texts, no widget.

#include "app/kit/Theme.h"

#include <model/ResearchVerdict.h>

#include <QPointF>
#include <QString>

#include <optional>

namespace quorvanta {

// ---- the conviction gauge ----------------------------------------------------------------------------------
struct GaugeGeometry
{
    QPointF centre;
    double radius = 0;
};
GaugeGeometry gaugeGeometry(double width, double height);
// Degrees of the value arc (0 … 180) for a score out of 100.
double gaugeSweepDegrees(double value);
// The score rounded half away from zero.
QString gaugeValueText(double value);

// ---- meters ------------------------------------------------------------------------------------------------
// The filled width of a meter `width` wide: never less than 2 points.
double meterFillWidth(double value, double maxValue, double width = 72);

// ---- scorecard texts ----------------------------------------------------------------------------------------
QString expectedReturnText(double pct); // "E(R) +12.3%"
struct GatesText
{
    QString text;  // "Gates 3/5"
    bool allPassed = false;
};
std::optional<GatesText> gatesText(const std::optional<ConvictionScorecard> &conviction);
QString qualityScoreText(double score);      // "7.5/10"
QString confidenceText(double confidence);   // "72%"
struct ChipSpec
{
    QString label;
    QString value;
    ThemeColor tint;
    bool operator==(const ChipSpec &) const = default;
};
ThemeColor moatTint(const QString &rating);
// The chips shown, in order: valuation, moat, margin of safety required (each only when its field is there).
QList<ChipSpec> scorecardChips(const VerdictComputed &verdict);
QString scorecardAccessibleLabel(const VerdictComputed &verdict);

// ---- the fair-value range bar ----------------------------------------------------------------------------
struct RangeBarGeometry
{
    double lo = 0, hi = 0, span = 0, width = 0;
    double position(double value) const { return width * (value - lo) / span; }
    double negativeBandWidth(double base) const;
    double baseMarkerX(double base) const { return position(base) - 1; }
    // The leading edge of a price or entry marker column (the value clamped into the range).
    double markerX(double value) const;
};
RangeBarGeometry rangeBarGeometry(double bear, double bull, double width);
QString rangeBarAccessibleLabel(double bear, double base, double bull, std::optional<double> price,
                                std::optional<double> entry, const std::optional<QString> &currency);

} // namespace quorvanta
