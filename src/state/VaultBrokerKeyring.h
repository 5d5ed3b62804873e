#pragma once

#include "accounts/BrokerKeyring.h"
#include "core/KeychainVault.h"

#include <memory>

namespace quorvanta {

// The keyring vault as the broker login and the connections store see it.
class VaultBrokerKeyring final : public BrokerKeyring
{
public:
    explicit VaultBrokerKeyring(std::shared_ptr<KeychainVault> vault) : m_vault(std::move(vault)) {}

    std::expected<std::optional<QString>, Error> read(const QString &account) const override;
    std::expected<void, Error> write(const QString &value, const QString &account) override;
    std::expected<bool, Error> remove(const QString &account) override;
    bool kiteCredentialsComplete() const override;
    QMap<QString, QString> kiteShareableValues() const override;
    std::expected<void, Error> deleteKiteCredentials() override;

private:
    std::shared_ptr<KeychainVault> m_vault; // a call on the keyring's thread that holds this wrapper holds it too
};

} // namespace quorvanta
