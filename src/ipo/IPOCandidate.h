#pragma once

#include <model/JsonReader.h>
#include <model/JsonWriter.h>

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvanta {

// One match of a discovery search, or one of the exchanges' current issues. Sent back (encoded) as the
// "candidate" of an open request.
struct IPOCandidate
{
    std::optional<QString> offeringID;
    std::optional<QString> offeringKey;
    QString canonicalName = QStringLiteral("Unknown issuer");
    std::optional<QString> cin;
    std::optional<QString> board;
    QStringList exchanges;
    std::optional<QString> status;
    std::optional<QString> openDate;
    std::optional<QString> closeDate;
    std::optional<QString> listingDate;
    std::optional<QString> officialSourceURL;
    std::optional<QString> latestOfficialDocument;
    QStringList matchReasons;
    std::optional<bool> officiallyVerified;
    std::optional<QString> symbol;    // display text, not sent back
    std::optional<QString> priceBand; // display text as the core words it, not sent back
    std::optional<QString> issueSize; // display text as the core words it, not sent back

    static IPOCandidate fromJson(const JsonReader &reader);
    // The keys the decoder accepts, so an encoded candidate reads back the same (but for the display texts).
    void toJson(JsonObjectWriter &writer) const;

    // Offering id, else offering key, else official source, else the name.
    QString identity() const;

    // The regulator's and the two exchanges' web domains.
    static const QStringList &defaultOfficialDomains();
    // The core's own verdict when it gave one; otherwise whether the official source lies on one of the
    // official domains (the domain itself or a sub-domain of it).
    bool isOfficiallyVerified(const QStringList &officialDomains = defaultOfficialDomains()) const;

    bool operator==(const IPOCandidate &) const = default;
};

size_t qHash(const IPOCandidate &candidate, size_t seed = 0);

} // namespace quorvanta
