#pragma once

#include "ipo/IPOCandidate.h"

#include <QList>

namespace quorvanta {

// Reply of ipo.discover (a search for an issuer) and of ipo.current (the exchanges' current issues).
struct IPODiscoveryResponse
{
    bool ok = false;
    QString query;
    QList<IPOCandidate> candidates;
    // "exact_match" carries a candidate or a plain flag; a value that is no candidate leaves this empty.
    std::optional<IPOCandidate> exactMatch;
    bool hasExactMatch = false;
    std::optional<QString> registryAsOf;
    QStringList sourcesChecked;
    QStringList sourcesDeclined;
    QStringList warnings;
    std::optional<QString> detail;

    static IPODiscoveryResponse fromJson(const JsonReader &reader);
    bool operator==(const IPODiscoveryResponse &) const = default;
};

} // namespace quorvanta
