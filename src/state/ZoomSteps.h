#pragma once

namespace quorvanta {

// Interface zoom values: 0.8 to 2.0 in steps of 0.1.
namespace ZoomSteps {

inline constexpr double minimum = 0.8;
inline constexpr double maximum = 2.0;
inline constexpr double step = 0.1;
// Two zooms closer than this count as equal when enabling the zoom commands.
inline constexpr double tolerance = 0.0001;

// Rounds to the nearest whole number, halves away from zero.
double roundHalfAway(double x);

// Any value to an allowed zoom: below 0.8 (or not a number) gives 0.8, else round(min(x, 2) / 0.1) × 0.1.
double zoomClamp(double x);

// The zoom one step above or below z.
double zoomedIn(double z);
double zoomedOut(double z);

bool canZoomIn(double z);
bool canZoomOut(double z);
bool canResetZoom(double z);

} // namespace ZoomSteps

} // namespace quorvanta
