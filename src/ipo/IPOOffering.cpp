/*
 * Reads one offering from JSON, trying alias keys for most fields, and hashes the result. The
 * offering key and name are settled before the id, because the id falls back on them in that
 * order. The hash covers the same fields that equality compares.
 */
#include "ipo/IPOOffering.h"

#include "ipo/IPOLenient.h"

namespace quorvanta {

using namespace ipo_literals;

IPOOffering IPOOffering::fromJson(const JsonReader &reader)
{
    const JsonObjectReader o = reader.object();
    IPOOffering v;
    v.offeringKey = lenientString(o, "offering_key"_k);
    v.name = lenientString(o, {"name"_k, "display_name"_k, "issuer_name"_k, "legal_name"_k})
                 .value_or(QStringLiteral("Unknown issuer"));
    // With neither id key present, an offering_key of "abc-1" becomes the id. Records with no id,
    // key or name all end up sharing "Unknown issuer".
    if (auto id = lenientString(o, {"offering_id"_k, "id"_k}))
        v.id = *id;
    else
        v.id = v.offeringKey.value_or(v.name);
    v.legalName = lenientString(o, "legal_name"_k);
    v.cin = lenientString(o, "cin"_k);
    v.board = lenientString(o, {"board"_k, "issue_type"_k});
    // A record that carries only issue_type fills both board and issueKind with it.
    v.issueKind = lenientString(o, {"issue_kind"_k, "issue_type"_k});
    const auto segment = lenientString(o, "exchange_segment"_k);
    // A ready-made list wins over the comma-separated segment.
    if (auto listed = firstPresent<QStringList>(o, {"exchanges"_k, "proposed_exchanges"_k}))
        v.exchanges = *listed;
    else if (segment)
        v.exchanges = splitExchangeSegment(*segment);
    v.status = lenientString(o, {"status"_k, "lifecycle"_k});
    v.openDate = lenientString(o, {"open_date"_k, "issue_open_date"_k});
    v.closeDate = lenientString(o, {"close_date"_k, "issue_close_date"_k});
    v.listingDate = lenientString(o, "listing_date"_k);
    v.officialSourceURL = nonEmpty(lenientString(o, {"official_source_url"_k, "source_url"_k, "official_url"_k}));
    v.updatedAt = lenientString(o, {"updated_at"_k, "updated_ts"_k});
    return v;
}

size_t qHash(const IPOOffering &o, size_t seed)
{
    // A field added to the struct enters the defaulted equality by itself but has to be added here
    // by hand.
    seed = qHashMulti(seed, o.id);
    seed = qHashOptional(o.offeringKey, seed);
    seed = qHashMulti(seed, o.name);
    for (const auto *field : {&o.legalName, &o.cin, &o.board, &o.issueKind})
        seed = qHashOptional(*field, seed);
    seed = qHashMulti(seed, o.exchanges);
    for (const auto *field : {&o.status, &o.openDate, &o.closeDate, &o.listingDate, &o.officialSourceURL, &o.updatedAt})
        seed = qHashOptional(*field, seed);
    return seed;
}

} // namespace quorvanta
