#include "state/UiScale.h"

#include "state/ZoomSteps.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quorvanta::UiScale {

namespace {
std::optional<double> current;

void ensureLoaded()
{
    if (!current) {
        // The application's preferences: organisation and application both "Quorvanta".
        QSettings settings(QStringLiteral("Quorvanta"), QStringLiteral("Quorvanta"));
        current = storedUIZoom(settings);
    }
}
} // namespace

double storedUIZoom(const QSettings &settings)
{
    const QVariant stored = settings.value(QLatin1String(settingsKey));
    if (!stored.isValid())
        return 1.0;
    bool ok = false;
    double x = stored.toDouble(&ok);
    if (!ok)
        x = 0;
    if (x >= ZoomSteps::minimum)
        return ZoomSteps::roundHalfAway(std::min(x, ZoomSteps::maximum) / ZoomSteps::step) * ZoomSteps::step;
    return ZoomSteps::minimum;
}

double uiScale()
{
    ensureLoaded();
    return *current;
}

void applyZoomChange(double value, QSettings &settings)
{
    ensureLoaded();
    current = value;
    settings.setValue(QLatin1String(settingsKey), std::clamp(value, ZoomSteps::minimum, ZoomSteps::maximum));
}

int scaled(double n)
{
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
