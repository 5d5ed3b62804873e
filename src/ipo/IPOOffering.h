#pragma once

#include <model/JsonReader.h>

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvanta {

// One IPO of the core's local registry; also the head of every dossier state.
struct IPOOffering
{
    QString id; // never empty of meaning: offering id, else the offering key, else the name
    std::optional<QString> offeringKey;
    QString name = QStringLiteral("Unknown issuer");
    std::optional<QString> legalName;
    std::optional<QString> cin;
    std::optional<QString> board;
    std::optional<QString> issueKind;
    QStringList exchanges;
    std::optional<QString> status;
    std::optional<QString> openDate;
    std::optional<QString> closeDate;
    std::optional<QString> listingDate;
    std::optional<QString> officialSourceURL;
    std::optional<QString> updatedAt;

    static IPOOffering fromJson(const JsonReader &reader);
    bool operator==(const IPOOffering &) const = default;
};

size_t qHash(const IPOOffering &offering, size_t seed = 0);

} // namespace quorvanta
