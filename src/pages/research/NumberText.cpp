/*
 * Reads and writes numbers independently of the user's locale. The trim functions differ in which
 * characters they drop, and a caller picks one before parseWhole, which accepts no surrounding
 * white space.
 */
#include "pages/research/NumberText.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include "core/PrintfText.h"

namespace quorvanta::NumberText {

namespace {

// strtod follows the process locale, where the decimal sign may be a comma. The C locale object is
// created once and shared by later calls.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029)
        || c == QChar(0x0085) || c == QChar(0x000B) || c == QChar(0x000C);
}

} // namespace

std::optional<double> parseWhole(const QString &text)
{
    // strtod would skip leading white space by itself, so it is refused here.
    if (text.isEmpty() || text.front().isSpace())
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    if (bytes.contains('\0'))
        return std::nullopt;
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale());
    // The first test catches text with no number at its start, the second a remainder: "12abc"
    // stops after two of five bytes. An overflow still returns infinity, which callers must check
    // for.
    if (end == bytes.constData() || end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

QString trimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QString trimSpacesKeepingBreaks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto space = [](QChar c) { return c.isSpace() && !isLineBreak(c); };
    while (start < end && space(text[start]))
        ++start;
    while (end > start && space(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

std::optional<double> parseWithoutCommas(const QString &text)
{
    // Trimming comes before the commas go, so ", 5" becomes " 5" and is refused.
    QString rest = trimBlanks(text);
    rest.remove(QLatin1Char(','));
    return parseWhole(rest);
}

QString formatG(double value)
{
    // %g keeps six significant digits: 1234567 becomes "1.23457e+06".
    return printfText("%g", value);
}

} // namespace quorvanta::NumberText
