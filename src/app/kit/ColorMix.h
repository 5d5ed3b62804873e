#pragma once

#include <QColor>

#include <algorithm>

namespace quorvanta {

// The colour a fraction `t` (clamped to 0 … 1) of the way from `from` to `to`, alpha included: the in-between
// colours of a fill or outline that eases between two theme colours.
inline QColor mixColor(const QColor &from, const QColor &to, double t)
{
    const double u = std::clamp(t, 0.0, 1.0);
    const auto at = [u](float a, float b) { return float(a + (b - a) * u); };
    return QColor::fromRgbF(at(from.redF(), to.redF()), at(from.greenF(), to.greenF()), at(from.blueF(), to.blueF()),
                            at(from.alphaF(), to.alphaF()));
}

} // namespace quorvanta
