/*
 * Decodes a search reply, reading its candidates as IPOCandidate values and its plain fields with
 * fallbacks for what is absent.
 */
#include "ipo/IPODiscoveryResponse.h"

#include "ipo/IPOLenient.h"

namespace quorvanta {

using namespace ipo_literals;

IPODiscoveryResponse IPODiscoveryResponse::fromJson(const JsonReader &reader)
{
    const JsonObjectReader o = reader.object();
    IPODiscoveryResponse v;
    v.ok = o.value<bool>("ok"_k, false);
    v.query = o.value<QString>("query"_k, QString());
    v.candidates = o.value<QList<IPOCandidate>>("candidates"_k, {});
    v.exactMatch = o.guardedOptional<IPOCandidate>("exact_match"_k);
    // The same key is read a second time, as a flag, only when it gave no candidate: a plain true
    // sets this and leaves exactMatch empty.
    v.hasExactMatch = v.exactMatch ? true : o.guarded<bool>("exact_match"_k, false);
    v.registryAsOf = lenientString(o, "registry_as_of"_k);
    v.sourcesChecked = o.value<QStringList>("sources_checked"_k, {});
    v.sourcesDeclined = o.value<QStringList>("sources_declined"_k, {});
    v.warnings = o.value<QStringList>("warnings"_k, {});
    v.detail = lenientString(o, "detail"_k);
    return v;
}

} // namespace quorvanta
