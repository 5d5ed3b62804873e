#pragma once

#include <QString>

namespace quorvanta {

// Why a reply of the core could not be read into a wire type: what went wrong and where.
struct DecodeError
{
    enum class Kind {
        MissingKey, // a required key is absent
        WrongType,  // a value of another JSON type, or a number that does not fit
        NullValue,  // null where a value is required
        Malformed,  // not JSON at all, or refused by a type
    };

    Kind kind = Kind::Malformed;
    QString path;        // dotted path from the root ("holdings.3.symbol"); empty for the root
    QString key;         // MissingKey: the key that was expected under `path`
    QString expected;    // WrongType, NullValue: the expected kind of value ("a string", "an object", ...)
    QString description; // Malformed: the parser's own words

    // The failure as one line: "holdings.3.symbol is not a string", "missing key port under llm", ...
    QString describe() const;

    bool operator==(const DecodeError &) const = default;
};

} // namespace quorvanta
