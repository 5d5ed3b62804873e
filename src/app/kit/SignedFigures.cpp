/*
 * Formats signed figures and picks their colour and arrow from the raw value, not from the rounded
 * text.
 */
#include "app/kit/SignedFigures.h"
#include "core/PrintfText.h"

namespace quorvanta::SignedFigures {

QString signedFormat(double value, const char *format)
{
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

QString arrowIcon(double value)
{
    // Not a number fails this test too, so it gets the rising arrow beside signColor's flat
    // colour.
    return value < 0 ? QStringLiteral("arrow.down.right") : QStringLiteral("arrow.up.right");
}

} // namespace quorvanta::SignedFigures
