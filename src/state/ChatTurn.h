#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorvanta {

// One entry of the chat transcript. Every entry gets a fresh random id, also entries loaded from history.
struct ChatTurn
{
    enum class Role { user, assistant, system, error };

    QUuid id = QUuid::createUuid();
    Role role = Role::user;
    QString text;
    QDateTime createdAt;

    static QString rawValue(Role role);
    static std::optional<Role> roleFromRaw(const QString &raw);

    bool operator==(const ChatTurn &) const = default;
};

} // namespace quorvanta
