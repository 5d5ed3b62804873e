#pragma once

#include "model/JsonReader.h"

#include <optional>

namespace quorvanta {

// A loosely typed value that reads any single JSON value and never fails: text when it is a string,
// an integer (truncated toward zero) when it is a number, neither otherwise.
struct AnyDecodable
{
    std::optional<QString> stringValue;
    std::optional<qint64> intValue;

    static AnyDecodable fromJson(const JsonReader &reader);
    bool operator==(const AnyDecodable &) const = default;
};

template<>
struct JsonRead<AnyDecodable>
{
    static AnyDecodable read(const JsonReader &r) { return AnyDecodable::fromJson(r); }
    static QString expected() { return QStringLiteral("a value"); }
};

} // namespace quorvanta
