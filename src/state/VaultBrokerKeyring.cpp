/*
 * Lets code written against BrokerKeyring work on the KeychainVault. Each method forwards to the
 * shared vault, and those that can fail turn the vault's error into the interface's own type. The
 * wrapper keeps no other state, and the vault pointer must not be null because it is used
 * unchecked.
 */
#include "state/VaultBrokerKeyring.h"

namespace quorvanta {

namespace {

BrokerKeyring::Error wrap(const SecretStoreError &error)
{
    // Only the message crosses over, so callers cannot tell kinds of failure apart except by text.
    return BrokerKeyring::Error{error.message()};
}

} // namespace

std::expected<std::optional<QString>, BrokerKeyring::Error> VaultBrokerKeyring::read(const QString &account) const
{
    auto value = m_vault->read(account);
    if (!value)
        return std::unexpected(wrap(value.error()));
    // A successful read can still hold an empty optional; it is passed on as a success, not as an
    // error.
    return *value;
}

std::expected<void, BrokerKeyring::Error> VaultBrokerKeyring::write(const QString &value, const QString &account)
{
    auto written = m_vault->write(value, account);
    if (!written)
        return std::unexpected(wrap(written.error()));
    return {};
}

std::expected<bool, BrokerKeyring::Error> VaultBrokerKeyring::remove(const QString &account)
{
    auto removed = m_vault->remove(account);
    if (!removed)
        return std::unexpected(wrap(removed.error()));
    return *removed;
}

bool VaultBrokerKeyring::kiteCredentialsComplete() const
{
    return m_vault->kiteCredentialsComplete();
}

QMap<QString, QString> VaultBrokerKeyring::kiteShareableValues() const
{
    return m_vault->kiteShareableValues();
}

std::expected<void, BrokerKeyring::Error> VaultBrokerKeyring::deleteKiteCredentials()
{
    auto deleted = m_vault->deleteKiteCredentials();
    if (!deleted)
        return std::unexpected(wrap(deleted.error()));
    return {};
}

} // namespace quorvanta
