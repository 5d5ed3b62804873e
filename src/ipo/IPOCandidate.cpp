/*
 * Turns a candidate from JSON into its struct and back, and answers the questions asked of it
 * afterwards: its identity, whether it is official, and its hash. fromJson() accepts several key
 * names for some fields, while toJson() writes one name for each field it sends. identity() and
 * isOfficiallyVerified() test whether an optional field is set, so what the decoder leaves unset
 * decides which field they turn to next.
 */
#include "ipo/IPOCandidate.h"

#include "ipo/IPOLenient.h"

#include <QUrl>

namespace quorvanta {

using namespace ipo_literals;

IPOCandidate IPOCandidate::fromJson(const JsonReader &reader)
{
    const JsonObjectReader o = reader.object();
    IPOCandidate v;
    // identity() tests only that this is set, so an empty string kept here would be returned as
    // the identity ahead of the offering key.
    v.offeringID = nonEmpty(lenientString(o, {"offering_id"_k, "id"_k}));
    v.offeringKey = nonEmpty(lenientString(o, "offering_key"_k));
    v.canonicalName = lenientString(o, {"canonical_name"_k, "name"_k, "display_name"_k, "legal_name"_k})
                          .value_or(QStringLiteral("Unknown issuer"));
    v.cin = lenientString(o, "cin"_k);
    v.board = lenientString(o, {"board"_k, "issue_type"_k});
    const auto segment = lenientString(o, "exchange_segment"_k);
    // A list wins over the segment text, even an empty list. toJson() writes only the segment
    // ("NSE, BSE" for the two), so an encoded candidate is read back through the second branch.
    if (auto listed = o.optional<QStringList>("exchanges"_k))
        v.exchanges = *listed;
    else if (segment)
        v.exchanges = splitExchangeSegment(*segment);
    v.status = lenientString(o, {"status"_k, "lifecycle"_k});
    v.openDate = lenientString(o, "open_date"_k);
    v.closeDate = lenientString(o, "close_date"_k);
    v.listingDate = lenientString(o, "listing_date"_k);
    v.officialSourceURL = nonEmpty(lenientString(o, {"official_source_url"_k, "source_url"_k, "official_url"_k}));
    v.latestOfficialDocument = lenientString(o, "latest_official_document"_k);
    const auto matchType = lenientString(o, "match_type"_k);
    const auto researchNote = lenientString(o, "research_note"_k);
    // The list stands alone when given; otherwise the match type comes first and the note second.
    // The order counts, as operator== compares the lists element by element.
    if (auto reasons = o.optional<QStringList>("match_reasons"_k)) {
        v.matchReasons = *reasons;
    } else {
        if (matchType)
            v.matchReasons.append(*matchType);
        if (researchNote)
            v.matchReasons.append(*researchNote);
    }
    // Unset is kept apart from false: false settles isOfficiallyVerified(), while unset lets it
    // look at the source's host.
    v.officiallyVerified = lenientBool(o, {"officially_verified"_k, "verified_official"_k, "verified"_k});
    v.symbol = nonEmpty(lenientString(o, "symbol"_k));
    v.priceBand = nonEmpty(lenientString(o, "price_band"_k));
    v.issueSize = nonEmpty(lenientString(o, "issue_size"_k));
    return v;
}

void IPOCandidate::toJson(JsonObjectWriter &w) const
{
    w.put("offering_id"_k, offeringID);
    w.put("offering_key"_k, offeringKey);
    w.put("name"_k, canonicalName);
    w.put("cin"_k, cin);
    w.put("issue_type"_k, board);
    w.put("exchange_segment"_k, exchanges.join(QStringLiteral(", ")));
    w.put("lifecycle"_k, status);
    w.put("open_date"_k, openDate);
    w.put("close_date"_k, closeDate);
    w.put("listing_date"_k, listingDate);
    w.put("official_url"_k, officialSourceURL);
    w.put("latest_official_document"_k, latestOfficialDocument);
    w.put("match_reasons"_k, matchReasons);
    w.put("verified"_k, officiallyVerified);
}

// The result does not say which field it came from. Two candidates with no id, key, source or name
// both give "Unknown issuer".
QString IPOCandidate::identity() const
{
    if (offeringID)
        return *offeringID;
    if (offeringKey)
        return *offeringKey;
    if (officialSourceURL)
        return *officialSourceURL;
    return canonicalName;
}

const QStringList &IPOCandidate::defaultOfficialDomains()
{
    static const QStringList domains = {QStringLiteral("sebi.gov.in"), QStringLiteral("bseindia.com"),
                                        QStringLiteral("nseindia.com")};
    return domains;
}

bool IPOCandidate::isOfficiallyVerified(const QStringList &officialDomains) const
{
    if (officiallyVerified)
        return *officiallyVerified;
    if (!officialSourceURL)
        return false;
    const QUrl url(*officialSourceURL, QUrl::StrictMode);
    const QString host = url.isValid() ? url.host().toLower() : QString();
    if (host.isEmpty())
        return false;
    for (const QString &domain : officialDomains) {
        const QString d = domain.toLower();
        if (host == d || host.endsWith(QLatin1Char('.') + d))
            return true;
    }
    return false;
}

// Covers the fields operator== compares, so equal candidates hash alike under one seed. Nothing
// may be hashed here that operator== ignores.
size_t qHash(const IPOCandidate &c, size_t seed)
{
    seed = qHashOptional(c.offeringID, seed);
    seed = qHashOptional(c.offeringKey, seed);
    seed = qHashMulti(seed, c.canonicalName);
    seed = qHashOptional(c.cin, seed);
    seed = qHashOptional(c.board, seed);
    seed = qHashMulti(seed, c.exchanges);
    for (const auto *field : {&c.status, &c.openDate, &c.closeDate, &c.listingDate, &c.officialSourceURL,
                              &c.latestOfficialDocument})
        seed = qHashOptional(*field, seed);
    seed = qHashMulti(seed, c.matchReasons);
    seed = qHashOptional(c.officiallyVerified, seed);
    for (const auto *field : {&c.symbol, &c.priceBand, &c.issueSize})
        seed = qHashOptional(*field, seed);
    return seed;
}

} // namespace quorvanta
