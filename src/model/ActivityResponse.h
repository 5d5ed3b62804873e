#pragma once

// One page of the broker's trade history, shown on the portfolio page's activity tab.

#include "model/JsonReader.h"

#include <optional>

namespace quorvanta {

// One executed trade; identified in lists by `id`.
struct ActivityTransaction
{
    qint64 id = 0;
    QString externalId;
    QString symbol;
    std::optional<QString> exchange;
    QString side;
    double qty = 0;
    double price = 0;
    std::optional<double> fee;
    std::optional<QString> currency;
    double executedTs = 0;
    std::optional<QString> source;
    std::optional<QString> venue;

    static ActivityTransaction fromJson(const JsonReader &reader);
    bool operator==(const ActivityTransaction &) const = default;
};

struct ActivityResponse
{
    bool ok = false;
    QList<ActivityTransaction> transactions;
    qint64 count = 0;

    static ActivityResponse fromJson(const JsonReader &reader);
    bool operator==(const ActivityResponse &) const = default;
};

} // namespace quorvanta
