#pragma once

#include "app/kit/Theme.h"

#include <QString>

#include <optional>

namespace quorvanta {

// The sign rules every money and percent figure follows: one decimal with an explicit sign, the minus sign
// U+2212 in place of every hyphen, the em dash for a missing figure, and the colour of the sign.
namespace SignedFigures {

inline const QString emDash = QStringLiteral("\u2014");
inline const QString minusSign = QStringLiteral("\u2212");

// One rule for every signed figure, its arrow and its colour: all three follow the sign of the value itself, so
// they always agree. A loss too small to show keeps its minus ("−0.0%" in the loss colour with the falling arrow);
// zero, of either sign, is unsigned ("+0.0%" in the flat colour with the rising arrow).

// printf-style `format` of `value` ("%+.1f%%"), every "-" turned into U+2212.
QString signedFormat(double value, const char *format);
// "%+.1f%%" with U+2212: 2.34 → +2.3%, -1.26 → −1.3%, 0 and -0.0 → +0.0%, 0.04 → +0.0%, -0.04 → −0.0%.
QString signedPercent(double value);
// up above 0, down below 0, flat otherwise (zero or not a number).
ThemeColor signColor(double value);
// The same for an optional value: absent is muted.
ThemeColor signColor(std::optional<double> value);
// "arrow.up.right" at zero or above, "arrow.down.right" below 0.
QString arrowIcon(double value);

} // namespace SignedFigures

} // namespace quorvanta
