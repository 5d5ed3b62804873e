#pragma once

#include <QDateTime>
#include <QString>

namespace quorvanta {

// Dates and times written with a QLocale pattern, in the moment's own zone, with ASCII digits and the English
// three-letter month for "MMM" (Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec). The month names come from a
// fixed list: locale data does not agree on them (en_GB writes September "Sept").
namespace DateText {

// `moment` formatted with `pattern`; an empty text for an invalid moment. Only an unquoted run of exactly three
// "M" is replaced by the fixed name; every other part of the pattern keeps its QLocale meaning.
QString format(const QDateTime &moment, const QString &pattern);

} // namespace DateText

} // namespace quorvanta
