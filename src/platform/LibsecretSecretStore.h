#pragma once

#include "platform/SecretStore.h"

namespace quorvanta {

// The Secret Service (gnome-keyring, KWallet's bridge, …) through libsecret's synchronous calls. Items use the
// schema "in.quorvanta.core.vault" with the string attributes "service" and "account", in the default collection.
class LibsecretSecretStore final : public SecretStore
{
public:
    std::expected<std::optional<QByteArray>, SecretStoreError> read(const QString &service,
                                                                   const QString &account) override;
    std::expected<void, SecretStoreError> write(const QString &service, const QString &account,
                                                const QByteArray &value) override;
    std::expected<bool, SecretStoreError> remove(const QString &service, const QString &account) override;
};

} // namespace quorvanta
