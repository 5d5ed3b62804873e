#pragma once

#include "platform/SecretStore.h"

#include <QHash>
#include <QPair>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace quorvanta {

// An in-memory secret store for tests. Counts the calls that reach it, can fail on demand, can run a hook
// between fetching an item and returning it, to stage a read that races a write, can run a hook as a write or a
// removal arrives, before the hold (one that holds the calls from there holds that call), and can hold its calls
// until released, as a keyring does while its unlock prompt waits for the user.
class MemorySecretStore final : public SecretStore
{
public:
    std::expected<std::optional<QByteArray>, SecretStoreError> read(const QString &service,
                                                                   const QString &account) override;
    std::expected<void, SecretStoreError> write(const QString &service, const QString &account,
                                                const QByteArray &value) override;
    std::expected<bool, SecretStoreError> remove(const QString &service, const QString &account) override;

    // Test controls.
    void put(const QString &service, const QString &account, const QByteArray &value);
    std::optional<QByteArray> peek(const QString &service, const QString &account) const;
    void failNextCalls(int count, SecretStoreError error);
    void setAfterFetchHook(std::function<void(const QString &account)> hook);
    void setBeforeChangeHook(std::function<void(const QString &account)> hook);
    int readCount() const;
    int writeCount() const;
    int removeCount() const;
    // From now on every call waits until releaseCalls(), or until `failSafe` has passed since this call (so a
    // caller that waits on the thread meant to release never hangs for good).
    void holdCalls(std::chrono::milliseconds failSafe = std::chrono::seconds(5));
    void releaseCalls();
    // The calls waiting at the hold right now.
    int heldCalls() const;

private:
    std::optional<SecretStoreError> takeFailure();
    void runBeforeChange(const QString &account);
    void waitWhileHeld();

    mutable std::mutex m_mutex;
    QHash<QPair<QString, QString>, QByteArray> m_items;
    std::function<void(const QString &)> m_afterFetch;
    std::function<void(const QString &)> m_beforeChange;
    int m_failCount = 0;
    SecretStoreError m_failure;
    int m_reads = 0;
    int m_writes = 0;
    int m_removes = 0;

    mutable std::mutex m_holdMutex;
    std::condition_variable m_holdOpened;
    bool m_holding = false;
    std::chrono::steady_clock::time_point m_holdUntil;
    int m_held = 0;
};

} // namespace quorvanta
