#pragma once

#include "accounts/SessionVault.h"

namespace quorvanta {

class KeychainVault;

// The account session's secrets kept in the application's one keyring vault.
class KeyringSessionVault final : public SessionVault
{
public:
    explicit KeyringSessionVault(KeychainVault &vault) : m_vault(vault) {}

    std::expected<std::optional<QString>, VaultError> read(const QString &account) override;
    std::expected<void, VaultError> write(const QString &account, const QString &value) override;
    std::expected<bool, VaultError> remove(const QString &account) override;

private:
    KeychainVault &m_vault;
};

} // namespace quorvanta
