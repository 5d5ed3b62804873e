#pragma once

// Numbers written the way the C library's printf writes them, whatever the user's locale: an exact tie rounds to
// even ("%.1f" of 4.25 is "4.2"), "%g" keeps six significant digits and the decimal point is always a point.
// QString::asprintf rounds such ties away from zero, so every printf-style figure goes through here.

#include <QString>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <string>
#include "core/PrintfText.h"

namespace quorvanta {

namespace printf_detail {

// The "C" locale for this thread while a figure is written, so a decimal comma never sneaks in.
class CLocaleScope
{
public:
    CLocaleScope() : m_previous(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(m_previous); }
    CLocaleScope(const CLocaleScope &) = delete;
    CLocaleScope &operator=(const CLocaleScope &) = delete;

private:
    static locale_t cLocale()
    {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        return c;
    }
    locale_t m_previous;
};

} // namespace printf_detail

template <typename... Args>
QString printfText(const char *format, Args... args)
{
    const printf_detail::CLocaleScope c;
    char small[96];
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#endif
    const int n = std::snprintf(small, sizeof small, format, args...);
    if (n < 0)
        return {};
    if (std::size_t(n) < sizeof small)
        return QString::fromUtf8(small, n);
    std::string large(std::size_t(n) + 1, '\0');
    std::snprintf(large.data(), large.size(), format, args...);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    large.resize(std::size_t(n));
    return QString::fromStdString(large);
}

// printfText of one signed figure whose sign is the sign of the value, so the text agrees with an arrow or a colour
// chosen by `value < 0`: a small loss keeps its minus even when it rounds to zero ("%+.1f%%" of -0.04 is "-0.0%"),
// and only zero itself, of either sign, reads as zero ("+0.0%" for 0 and -0.0). `format` holds one conversion.
inline QString printfFigure(const char *format, double value)
{
    return printfText(format, value == 0 ? 0.0 : value);
}

} // namespace quorvanta
