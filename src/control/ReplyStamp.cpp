#include "control/ReplyStamp.h"

#include <QByteArray>

namespace quorvanta::ReplyStamp {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

qsizetype skipSpace(QByteArrayView json, qsizetype at)
{
    while (at < json.size() && isSpace(json[at]))
        ++at;
    return at;
}

// One past the closing quote of the string whose opening quote is at `at`, or the end when it never closes.
qsizetype skipString(QByteArrayView json, qsizetype at)
{
    for (++at; at < json.size(); ++at) {
        if (json[at] == '\\')
            ++at;
        else if (json[at] == '"')
            return at + 1;
    }
    return json.size();
}

} // namespace

std::optional<Stamp> find(QByteArrayView json, QByteArrayView key)
{
    qsizetype at = skipSpace(json, 0);
    if (at >= json.size() || json[at] != '{')
        return std::nullopt;
    int depth = 0;
    while (at < json.size()) {
        const char c = json[at];
        if (c == '"') {
            const qsizetype open = at;
            at = skipString(json, at);
            if (depth != 1)
                continue;
            // A string at the top level followed by a colon is a member's name.
            const qsizetype colon = skipSpace(json, at);
            if (colon >= json.size() || json[colon] != ':')
                continue;
            if (json.sliced(open + 1, at - open - 2) != key) {
                at = colon + 1;
                continue;
            }
            const qsizetype begin = skipSpace(json, colon + 1);
            qsizetype end = begin;
            while (end < json.size() && isNumberChar(json[end]))
                ++end;
            if (end == begin)
                return std::nullopt;
            // What follows a value: more space, then the next member or the object's end.
            const qsizetype after = skipSpace(json, end);
            if (after >= json.size() || (json[after] != ',' && json[after] != '}'))
                return std::nullopt;
            bool ok = false;
            const double value = QByteArray::fromRawData(json.data() + begin, end - begin).toDouble(&ok);
            if (!ok)
                return std::nullopt;
            return Stamp{begin, end, value};
        }
        if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']') {
            if (--depth <= 0)
                return std::nullopt; // the object ended without it
        }
        ++at;
    }
    return std::nullopt;
}

} // namespace quorvanta::ReplyStamp
