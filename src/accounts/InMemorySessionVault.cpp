/*
 * Keeps account values in a hash under one mutex; each operation logs its call, then either
 * returns its scripted error or touches the hash.
 */
#include "accounts/InMemorySessionVault.h"

namespace quorvanta {

std::expected<std::optional<QString>, VaultError> InMemorySessionVault::read(const QString &account)
{
    const std::lock_guard lock(m_lock);
    // Logged before the failure check, so a call that is made to fail still shows up in the
    // record.
    calls << QStringLiteral("read ") + account;
    if (failReads)
        return std::unexpected(*failReads);
    if (const auto it = items.constFind(account); it != items.constEnd())
        return std::optional<QString>(*it);
    // A missing account is a success holding an empty optional, not a VaultError.
    return std::optional<QString>();
}

std::expected<void, VaultError> InMemorySessionVault::write(const QString &account, const QString &value)
{
    const std::lock_guard lock(m_lock);
    calls << QStringLiteral("write ") + account;
    if (failWrites)
        return std::unexpected(*failWrites);
    items.insert(account, value);
    return {};
}

std::expected<bool, VaultError> InMemorySessionVault::remove(const QString &account)
{
    const std::lock_guard lock(m_lock);
    calls << QStringLiteral("remove ") + account;
    if (failRemoves)
        return std::unexpected(*failRemoves);
    // False means there was nothing to remove, which is not an error.
    return items.remove(account) > 0;
}

} // namespace quorvanta
