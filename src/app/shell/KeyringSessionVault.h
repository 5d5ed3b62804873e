#pragma once

#include "accounts/SessionVault.h"

#include <memory>

namespace quorvanta {

class KeychainVault;

// The account session's secrets kept in the application's one keyring vault.
class KeyringSessionVault final : public SessionVault
{
public:
    explicit KeyringSessionVault(std::shared_ptr<KeychainVault> vault) : m_vault(std::move(vault)) {}

    std::expected<std::optional<QString>, VaultError> read(const QString &account) override;
    std::expected<void, VaultError> write(const QString &account, const QString &value) override;
    std::expected<bool, VaultError> remove(const QString &account) override;

private:
    std::shared_ptr<KeychainVault> m_vault; // a keyring call that holds this vault holds it too
};

} // namespace quorvanta
