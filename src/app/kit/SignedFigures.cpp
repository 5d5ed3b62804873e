#include "app/kit/SignedFigures.h"
#include "core/PrintfText.h"

namespace quorvanta::SignedFigures {

QString signedFormat(double value, const char *format)
{
    // A figure that rounds to zero reads as zero does ("+0.0%"), never "−0.0%".
    return printfFigure(format, value).replace(QLatin1Char('-'), minusSign);
}

QString signedPercent(double value)
{
    return signedFormat(value, "%+.1f%%");
}

ThemeColor signColor(double value)
{
    if (value > 0)
        return ThemeColor::up;
    if (value < 0)
        return ThemeColor::down;
    return ThemeColor::flat;
}

ThemeColor signColor(std::optional<double> value)
{
    return value ? signColor(*value) : ThemeColor::inkMuted;
}

} // namespace quorvanta::SignedFigures
