#pragma once

#include "platform/SecretStore.h"

#include <QHash>
#include <QStringList>

#include <future>
#include <mutex>

namespace quorvanta {

// The Secret Service (gnome-keyring, KWallet's bridge, …) through libsecret's synchronous calls. Items use the
// schema "in.quorvanta.core.vault" with the string attributes "service" and "account", in the default collection.
class LibsecretSecretStore final : public SecretStore
{
public:
    using ReadResult = std::expected<std::optional<QByteArray>, SecretStoreError>;

    LibsecretSecretStore() = default;
    ~LibsecretSecretStore() override;

    // Reads these accounts of `service` on a worker thread, opening the keyring's session there (its key
    // exchange is the slow part of the first call). A later read() of one of them takes that answer once,
    // waiting for it if it has not come yet; a write or remove of an account before then drops its answer.
    void prefetch(const QString &service, const QStringList &accounts);

    std::expected<std::optional<QByteArray>, SecretStoreError> read(const QString &service,
                                                                   const QString &account) override;
    std::expected<void, SecretStoreError> write(const QString &service, const QString &account,
                                                const QByteArray &value) override;
    std::expected<bool, SecretStoreError> remove(const QString &service, const QString &account) override;

    // The store's error for a failed libsecret call: `unavailable` when no Secret Service could be reached
    // (no session bus, no service on it, no default keyring), `status` otherwise.
    static SecretStoreError errorFor(quint32 domain, int code, const QString &systemMessage);

    // One keyring lookup, without the prefetched answers.
    static ReadResult lookUp(const QString &service, const QString &account);

private:
    static QString prefetchKey(const QString &service, const QString &account);

    std::mutex m_lock;
    std::shared_future<QHash<QString, ReadResult>> m_prefetched;
    QHash<QString, bool> m_prefetchUsable; // key: service + '\n' + account; false once written, removed or taken
};

} // namespace quorvanta
