/*
 * Turns a decoding failure into one line of text, choosing the wording and the fields to use by
 * the kind of failure.
 */
#include "model/DecodeError.h"

namespace quorvanta {

QString DecodeError::describe() const
{
    const QString where = path.isEmpty() ? QStringLiteral("(root)") : path;
    switch (kind) {
    case Kind::MissingKey:
        // At the root the "under" part is dropped, giving for example "missing key ok".
        return path.isEmpty() ? QStringLiteral("missing key ") + key
                              : QStringLiteral("missing key ") + key + QStringLiteral(" under ") + path;
    case Kind::WrongType:
        return where + QStringLiteral(" is not ") + expected;
    case Kind::NullValue:
        return where + QStringLiteral(" was null, expected ") + expected;
    case Kind::Malformed:
        return where + QStringLiteral(" is malformed: ") + description;
    }
    // Reached only by a value outside the enumerators of Kind.
    return where;
}

} // namespace quorvanta
