/*
 * Sorts one raw JSON value into text, number or neither. Booleans, null, arrays and objects leave
 * both members unset, and 2.9 is stored as 2.
 */
#include "model/AnyDecodable.h"

namespace quorvanta {

AnyDecodable AnyDecodable::fromJson(const JsonReader &reader)
{
    AnyDecodable out;
    const QJsonValue &v = reader.raw();
    if (v.isString())
        out.stringValue = v.toString();
    else if (v.isDouble())
        out.intValue = truncatedInt64(v.toDouble());
    return out;
}

} // namespace quorvanta
