#pragma once

#include "accounts/BrokerKeyring.h"
#include "core/KeychainVault.h"

namespace quorvanta {

// The keyring vault as the broker login and the connections store see it.
class VaultBrokerKeyring final : public BrokerKeyring
{
public:
    explicit VaultBrokerKeyring(KeychainVault &vault) : m_vault(vault) {}

    std::expected<std::optional<QString>, Error> read(const QString &account) override;
    std::expected<void, Error> write(const QString &value, const QString &account) override;
    std::expected<bool, Error> remove(const QString &account) override;
    bool kiteCredentialsComplete() override;
    QMap<QString, QString> kiteShareableValues() override;
    std::expected<void, Error> deleteKiteCredentials() override;

private:
    KeychainVault &m_vault;
};

} // namespace quorvanta
