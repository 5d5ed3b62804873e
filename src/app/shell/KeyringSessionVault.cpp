/*
 * Passes the session's secrets to and from the shared keyring vault, handing results through and
 * turning the store's errors into the session's own kind.
 */
#include "app/shell/KeyringSessionVault.h"

#include "core/KeychainVault.h"

namespace quorvanta {

namespace {

// Two kinds keep a meaning of their own and the rest become Store; the message is carried over in
// each case.
VaultError translated(const SecretStoreError &error)
{
    if (error.kind == SecretStoreError::Kind::unexpectedData)
        return VaultError{VaultError::Kind::UnreadableItem, error.message()};
    if (error.kind == SecretStoreError::Kind::unavailable)
        return VaultError{VaultError::Kind::Unavailable, error.message()};
    return VaultError{VaultError::Kind::Store, error.message()};
}

} // namespace

std::expected<std::optional<QString>, VaultError> KeyringSessionVault::read(const QString &account)
{
    auto value = m_vault->read(account);
    if (!value)
        return std::unexpected(translated(value.error()));
    return *value;
}

std::expected<void, VaultError> KeyringSessionVault::write(const QString &account, const QString &value)
{
    // The vault takes the value first and the account second, the reverse of this method.
    auto written = m_vault->write(value, account);
    if (!written)
        return std::unexpected(translated(written.error()));
    return {};
}

std::expected<bool, VaultError> KeyringSessionVault::remove(const QString &account)
{
    auto removed = m_vault->remove(account);
    if (!removed)
        return std::unexpected(translated(removed.error()));
    return *removed;
}

} // namespace quorvanta
