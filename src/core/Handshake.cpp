/*
 * Collects the token and the port from the fed lines and judges them when the ready line arrives.
 * A repeated token or port line replaces the earlier value, and a port line that does not parse
 * clears the port, so the ready line then gives Incomplete.
 */
#include "core/Handshake.h"

#include <limits>

namespace quorvanta {

namespace {

bool isBlankOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

QStringView trimBlanksAndTabs(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrTab(text[begin]))
        ++begin;
    while (end > begin && isBlankOrTab(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<qint64> Handshake::parsePort(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    // Accumulate toward the negative side so that the smallest value fits too.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Division truncates toward zero, so the bound is the lowest value that can still take
        // this digit: at -922337203685477580 an 8 fits and a 9 does not.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // Without a minus sign this is 9223372036854775808, one more than qint64 can hold.
    if (value == lowest)
        return std::nullopt;
    return -value;
}

Handshake::Outcome Handshake::feed(QStringView rawLine)
{
    const QStringView line = trimBlanksAndTabs(rawLine);
    if (line.startsWith(tokenPrefix)) {
        token = line.mid(tokenPrefix.size()).toString();
    } else if (line.startsWith(portPrefix)) {
        port = parsePort(line.mid(portPrefix.size()));
    } else if (line == readyLine) {
        if (!token || !port)
            return Outcome::Incomplete;
        return corePort() ? Outcome::Ready : Outcome::PortOutOfRange;
    }
    return Outcome::Pending;
}

} // namespace quorvanta
