#pragma once

// Tolerant scalar reads for the IPO replies. The core's IPO records come from scraped registries, so a
// scalar may arrive as a number where text is expected (and the other way round), with rupee signs,
// thousands separators or placeholder words ("n/a", "—"), and flags as words or integers.
//
// Each reader gives no value for an absent key or null, and throws a DecodeFailure (wrong type, with the
// reader's own description) for a value that carries no scalar of the accepted kinds. The key-list forms
// try their keys in order and stop at the first that gives a value (an empty text counts as a value); an
// error under any key ends the read, even when a later key would have answered.

#include <model/JsonReader.h>

#include <QLatin1StringView>
#include <QHashFunctions>
#include <QString>

#include <initializer_list>
#include <optional>

namespace quorvanta {

using IPOKeys = std::initializer_list<QLatin1StringView>;

std::optional<QString> lenientString(const JsonObjectReader &object, QLatin1StringView key);
std::optional<double> lenientNumber(const JsonObjectReader &object, QLatin1StringView key);
std::optional<bool> lenientBool(const JsonObjectReader &object, QLatin1StringView key);
// A number read with lenientNumber and truncated toward zero; infinities, NaN and values beyond 64 bits
// give no value.
std::optional<qint64> lenientInteger(const JsonObjectReader &object, QLatin1StringView key);

std::optional<QString> lenientString(const JsonObjectReader &object, IPOKeys keys);
std::optional<double> lenientNumber(const JsonObjectReader &object, IPOKeys keys);
std::optional<bool> lenientBool(const JsonObjectReader &object, IPOKeys keys);
std::optional<qint64> lenientInteger(const JsonObjectReader &object, IPOKeys keys);

// Strict optional read of nested values (lists, objects) under the first key that gives one.
template<class T>
std::optional<T> firstPresent(const JsonObjectReader &object, IPOKeys keys)
{
    for (QLatin1StringView key : keys) {
        if (auto v = object.optional<T>(key))
            return v;
    }
    return std::nullopt;
}

// An empty text becomes no value.
std::optional<QString> nonEmpty(std::optional<QString> text);

// "NSE, BSE" → ["NSE", "BSE"]: split at commas, empty pieces dropped, blanks and tabs trimmed from each.
QStringList splitExchangeSegment(const QString &segment);

// "one time gain" → "One Time Gain": each word's first letter upper case, the rest lower case.
QString capitalisedWords(const QString &text);

// The value or the empty text, for joined identities.
inline QString orEmpty(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

// Hash of an optional value: its presence, then the value.
template<class T>
size_t qHashOptional(const std::optional<T> &value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

namespace ipo_literals {
constexpr QLatin1StringView operator""_k(const char *text, std::size_t size)
{
    return QLatin1StringView(text, qsizetype(size));
}
} // namespace ipo_literals

} // namespace quorvanta
