/*
 * Builds the list reply from one JSON object, with false and an empty list as fallbacks and a
 * detail that may arrive as a number.
 */
#include "ipo/IPOListResponse.h"

#include "ipo/IPOLenient.h"

namespace quorvanta {

using namespace ipo_literals;

IPOListResponse IPOListResponse::fromJson(const JsonReader &reader)
{
    const JsonObjectReader o = reader.object();
    IPOListResponse v;
    v.ok = o.value<bool>("ok"_k, false);
    v.offerings = o.value<QList<IPOOffering>>("offerings"_k, {});
    v.detail = lenientString(o, "detail"_k);
    return v;
}

} // namespace quorvanta
