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

    // The store's error for a failed libsecret call: `unavailable` when no Secret Service could be reached
    // (no session bus, no service on it, no default keyring), `status` otherwise.
    static SecretStoreError errorFor(quint32 domain, int code, const QString &systemMessage);
};

} // namespace quorvanta
