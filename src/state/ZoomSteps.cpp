/*
 * Stateless arithmetic behind the zoom commands. The step functions snap to the nearest step, move
 * by one and let zoomClamp() bound the result; the checks for zooming in and out compare z with
 * that result.
 */
#include "state/ZoomSteps.h"

#include <algorithm>
#include <cmath>

namespace quorvanta::ZoomSteps {

double roundHalfAway(double x)
{
    return std::round(x);   // std::round already rounds halves away from zero
}

double zoomClamp(double x)
{
    // Written as a negation because comparisons with NaN are false: `x < minimum` would let NaN
    // through.
    if (!(x >= minimum))
        return minimum;
    return roundHalfAway(std::min(x, maximum) / step) * step;
}

double zoomedIn(double z)
{
    // 1.24 snaps to 1.2 and then gives 1.3; 2.0 stays at 2.0.
    return zoomClamp(roundHalfAway(z / step) * step + step);
}

double zoomedOut(double z)
{
    return zoomClamp(roundHalfAway(z / step) * step - step);
}

bool canZoomIn(double z)
{
    return z + tolerance < zoomedIn(z);
}

bool canZoomOut(double z)
{
    return zoomedOut(z) < z - tolerance;
}

bool canResetZoom(double z)
{
    return std::fabs(z - 1.0) >= tolerance;
}

} // namespace quorvanta::ZoomSteps
