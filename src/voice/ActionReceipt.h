#pragma once

#include "model/JsonWriter.h"

#include <QString>

namespace quorvanta {

// The outcome of one client action, reported back to the core. Every key is always written.
struct ActionReceipt
{
    enum class Status { executed, confirmed, denied, failed, stale, duplicate };

    QString callId;
    QString actionId;
    Status status = Status::executed;
    QString summary;
    QString timestamp; // "2025-01-31T09:05:07Z"

    static QString statusWord(Status status);
    void toJson(JsonObjectWriter &w) const;

    bool operator==(const ActionReceipt &) const = default;
};

} // namespace quorvanta
