#pragma once

#include "ipo/IPOOffering.h"

#include <QList>

namespace quorvanta {

// Reply of ipo.list: the IPOs that already have a local research record.
struct IPOListResponse
{
    bool ok = false;
    QList<IPOOffering> offerings;
    std::optional<QString> detail;

    static IPOListResponse fromJson(const JsonReader &reader);
    bool operator==(const IPOListResponse &) const = default;
};

} // namespace quorvanta
