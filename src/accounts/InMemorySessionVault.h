#pragma once

#include "accounts/SessionVault.h"

#include <QHash>
#include <QStringList>

#include <mutex>

namespace quorvanta {

// A SessionVault in memory, for tests and for runs without a keyring. Failures can be scripted per
// operation, and every call is recorded. The calls may come from more than one thread (the session is
// restored off the main thread); the fields are for a test to read or set while no call runs.
class InMemorySessionVault final : public SessionVault
{
public:
    std::expected<std::optional<QString>, VaultError> read(const QString &account) override;
    std::expected<void, VaultError> write(const QString &account, const QString &value) override;
    std::expected<bool, VaultError> remove(const QString &account) override;

    // While set, the operation fails with this error.
    std::optional<VaultError> failReads;
    std::optional<VaultError> failWrites;
    std::optional<VaultError> failRemoves;

    QHash<QString, QString> items;
    // "read <account>", "write <account>", "remove <account>", in call order.
    QStringList calls;

private:
    std::mutex m_lock;
};

} // namespace quorvanta
