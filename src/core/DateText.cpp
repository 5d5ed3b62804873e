#include "core/DateText.h"

#include <QLocale>

#include <array>

namespace quorvanta::DateText {

namespace {

constexpr std::array<const char *, 12> shortMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

QString format(const QDateTime &moment, const QString &pattern)
{
    if (!moment.isValid())
        return {};
    const QLocale c = QLocale::c();
    const QLatin1String month(shortMonths.at(moment.date().month() - 1));
    // The pattern is cut at each unquoted "MMM"; the pieces between keep their quotes whole and are formatted
    // by QLocale, the cuts take the fixed name.
    QString result;
    qsizetype pieceStart = 0;
    qsizetype i = 0;
    while (i < pattern.size()) {
        if (pattern.at(i) == u'\'') {   // a quoted literal: skip to just past its closing quote
            const qsizetype close = pattern.indexOf(u'\'', i + 1);
            i = close < 0 ? pattern.size() : close + 1;
            continue;
        }
        if (pattern.at(i) != u'M') {
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern.at(i + run) == u'M')
            ++run;
        if (run == 3) {
            result += c.toString(moment, pattern.sliced(pieceStart, i - pieceStart)) + month;
            pieceStart = i + run;
        }
        i += run;
    }
    return result + c.toString(moment, pattern.sliced(pieceStart));
}

} // namespace quorvanta::DateText
