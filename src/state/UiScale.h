#pragma once

namespace quorvanta {
class SettingsStore;
}

namespace quorvanta {

// The process-wide interface scale every font size and nearly every length is multiplied by.
// Main thread only. The application loads it from its settings at start (otherwise the first read loads the stored
// zoom); afterwards only the zoom's change observer writes it.
namespace UiScale {

inline constexpr const char *settingsKey = "quorvanta.uiZoom";

// The zoom stored in `settings`: 1.0 when absent, 0.8 for anything below 0.8 or not a number, otherwise the
// value capped at 2.0 and rounded to a multiple of 0.1.
double storedUIZoom(const SettingsStore &settings);

// The current scale (loads the stored zoom from the application's settings file on first use).
double uiScale();
// Sets the scale to the zoom stored in `settings` unless it has been read or set already.
void load(const SettingsStore &settings);

// The change observer of the application's zoom: sets the scale to `value` as it is and stores it clamped
// to 0.8 … 2.0 (not rounded) in `settings`.
void applyZoomChange(double value, SettingsStore &settings);

// round(n × uiScale), halves away from zero: spacings, paddings, frame sizes.
int scaled(double n);
// n × uiScale, unrounded: font point sizes, the radii and line widths that say so.
double scaledF(double n);

// Tests only: forget the loaded value so the next read loads again, or set it directly.
void resetForTesting();
void setForTesting(double value);

} // namespace UiScale

} // namespace quorvanta
