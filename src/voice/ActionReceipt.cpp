/*
 * Writes an action's outcome as JSON for the core, with the status as a lowercase word.
 */
#include "voice/ActionReceipt.h"

namespace quorvanta {

QString ActionReceipt::statusWord(Status status)
{
    switch (status) {
    case Status::executed:
        return QStringLiteral("executed");
    case Status::confirmed:
        return QStringLiteral("confirmed");
    case Status::denied:
        return QStringLiteral("denied");
    case Status::failed:
        return QStringLiteral("failed");
    case Status::stale:
        return QStringLiteral("stale");
    case Status::duplicate:
        return QStringLiteral("duplicate");
    }
    // Reached only if the enum holds a value outside its named ones. Without a default label, the
    // compiler can warn when a new status has no case above.
    return QStringLiteral("failed");
}

void ActionReceipt::toJson(JsonObjectWriter &w) const
{
    // The keys and the status words are what the receiver reads, so renaming a member here must
    // not change them.
    w.put(QLatin1StringView("call_id"), callId);
    w.put(QLatin1StringView("action_id"), actionId);
    w.put(QLatin1StringView("status"), statusWord(status));
    w.put(QLatin1StringView("summary"), summary);
    w.put(QLatin1StringView("timestamp"), timestamp);
}

} // namespace quorvanta
