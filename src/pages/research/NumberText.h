#pragma once

// Numbers typed by the user: read by the C library's text-to-double rules in the C locale, the whole text
// consumed.

#include <QString>

#include <optional>

namespace quorvanta::NumberText {

// The number the whole text spells (optional sign, digits with a point, optional exponent, the words for
// infinity and not-a-number, hexadecimal); nothing for an empty text, leading white space or any trailing
// character.
std::optional<double> parseWhole(const QString &text);

// Spaces and tabs trimmed at both ends, line breaks kept.
QString trimBlanks(const QString &text);
// Every white-space character other than a line break trimmed at both ends.
QString trimSpacesKeepingBreaks(const QString &text);
// White space and line breaks trimmed at both ends.
inline QString trimAll(const QString &text)
{
    return text.trimmed();
}

// The research input card's and macro sheet's reading: blanks trimmed, every comma removed, then parseWhole.
std::optional<double> parseWithoutCommas(const QString &text);
// "%g" as the C library writes it.
QString formatG(double value);

} // namespace quorvanta::NumberText
