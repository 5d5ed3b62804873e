#include "state/ChatTurn.h"

namespace quorvanta {

QString ChatTurn::rawValue(Role role)
{
    switch (role) {
    case Role::user:
        return QStringLiteral("user");
    case Role::assistant:
        return QStringLiteral("assistant");
    case Role::system:
        return QStringLiteral("system");
    case Role::error:
        return QStringLiteral("error");
    }
    return QStringLiteral("user");
}

std::optional<ChatTurn::Role> ChatTurn::roleFromRaw(const QString &raw)
{
    for (Role role : {Role::user, Role::assistant, Role::system, Role::error}) {
        if (rawValue(role) == raw)
            return role;
    }
    return std::nullopt;
}

} // namespace quorvanta
