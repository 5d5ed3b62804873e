#include "app/kit/SignedFigures.h"
#include "core/PrintfText.h"

#include <algorithm>

namespace quorvanta::SignedFigures {

QString signedFormat(double value, const char *format)
{
    QString text = printfText(format, value);
    // A figure that rounds to zero (0.04, -0.04, -0.0 at one decimal) carries no sign: "0.0%", never "−0.0%".
    const bool roundedZero = std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    if (roundedZero && (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))))
        text.remove(0, 1);
    text.replace(QLatin1Char('-'), minusSign);
    return text;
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
