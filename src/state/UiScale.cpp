/*
 * Keeps one zoom factor in `current` for the whole process and multiplies lengths and font sizes
 * by it. The first read or load() fills it from the settings through zoomOf(); later reads come
 * from memory, so a change made to the settings elsewhere is not noticed.
 */
#include "state/UiScale.h"

#include "core/SettingsStore.h"
#include "state/ZoomSteps.h"

#include <QSettings>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quorvanta::UiScale {

namespace {
std::optional<double> current;

double zoomOf(const QVariant &stored)
{
    if (!stored.isValid())
        return 1.0;
    bool ok = false;
    double x = stored.toDouble(&ok);
    // Text that is no number becomes 0 and so ends at the minimum, unlike an absent key, which
    // gives 1.0.
    if (!ok)
        x = 0;
    // NaN fails this comparison too and gets the minimum. A stored 1.26 gives 12.6 steps, rounds
    // to 13 and returns 1.3.
    if (x >= ZoomSteps::minimum)
        return ZoomSteps::roundHalfAway(std::min(x, ZoomSteps::maximum) / ZoomSteps::step) * ZoomSteps::step;
    return ZoomSteps::minimum;
}

void ensureLoaded()
{
    if (!current) {
        // The application's preferences file (organisation and application both "Quorvanta"), read once.
        const QSettings settings(QStringLiteral("Quorvanta"), QStringLiteral("Quorvanta"));
        current = zoomOf(settings.value(QLatin1String(settingsKey)));
    }
}
} // namespace

double storedUIZoom(const SettingsStore &settings)
{
    return zoomOf(settings.value(QLatin1String(settingsKey)));
}

void load(const SettingsStore &settings)
{
    if (!current)
        current = storedUIZoom(settings);
}

double uiScale()
{
    ensureLoaded();
    return *current;
}

void applyZoomChange(double value, SettingsStore &settings)
{
    ensureLoaded();
    current = value;
    settings.setValue(QLatin1String(settingsKey), std::clamp(value, ZoomSteps::minimum, ZoomSteps::maximum));
}

int scaled(double n)
{
    // At a scale of 1.5, 5 becomes 7.5 and is returned as 8.
    return static_cast<int>(ZoomSteps::roundHalfAway(n * uiScale()));
}

double scaledF(double n)
{
    return n * uiScale();
}

void resetForTesting()
{
    current.reset();
}

void setForTesting(double value)
{
    current = value;
}

} // namespace quorvanta::UiScale
