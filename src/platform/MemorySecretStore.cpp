/*
 * Keeps items in a hash for tests, which can steer how each call behaves. A write or remove runs
 * the before-change hook, waits at the hold, then takes the item mutex to count itself, spend a
 * pending failure and touch the hash. A read starts at the hold and may run its own hook after the
 * lookup. The hold has a separate mutex, so put(), peek() and the counters still work while calls
 * are held.
 */
#include "platform/MemorySecretStore.h"

namespace quorvanta {

// The caller must already hold m_mutex, since this changes the count without locking. With a count
// of 2, the next two calls of any kind fail and the third goes through.
std::optional<SecretStoreError> MemorySecretStore::takeFailure()
{
    if (m_failCount <= 0)
        return std::nullopt;
    --m_failCount;
    return m_failure;
}

void MemorySecretStore::runBeforeChange(const QString &account)
{
    std::function<void(const QString &)> hook;
    {
        // The hook is copied under the lock but called after it is released, because a hook that
        // calls back into the store would otherwise deadlock on m_mutex.
        std::lock_guard lock(m_mutex);
        hook = m_beforeChange;
    }
    if (hook)
        hook(account);
}

void MemorySecretStore::waitWhileHeld()
{
    std::unique_lock lock(m_holdMutex);
    if (!m_holding)
        return;
    ++m_held;
    // The predicate absorbs spurious wakeups. Once the deadline passes the call goes on although
    // m_holding is still true, and later calls then pass without waiting until holdCalls() sets a
    // new deadline.
    m_holdOpened.wait_until(lock, m_holdUntil, [this] { return !m_holding; });
    --m_held;
}

void MemorySecretStore::holdCalls(std::chrono::milliseconds failSafe)
{
    std::lock_guard lock(m_holdMutex);
    m_holding = true;
    m_holdUntil = std::chrono::steady_clock::now() + failSafe;
}

void MemorySecretStore::releaseCalls()
{
    {
        std::lock_guard lock(m_holdMutex);
        m_holding = false;
    }
    m_holdOpened.notify_all();
}

int MemorySecretStore::heldCalls() const
{
    std::lock_guard lock(m_holdMutex);
    return m_held;
}

std::expected<std::optional<QByteArray>, SecretStoreError> MemorySecretStore::read(const QString &service,
                                                                                  const QString &account)
{
    waitWhileHeld();
    std::optional<QByteArray> value;
    std::function<void(const QString &)> hook;
    {
        std::lock_guard lock(m_mutex);
        // Counted before the failure check, so calls made to fail are included.
        ++m_reads;
        if (auto failure = takeFailure())
            return std::unexpected(*failure);
        const auto it = m_items.constFind({service, account});
        if (it != m_items.constEnd())
            value = *it;
        hook = m_afterFetch;
    }
    // The value was copied under the lock, so if this hook writes the same account, the read still
    // returns the old bytes.
    if (hook)
        hook(account);
    return value;
}

std::expected<void, SecretStoreError> MemorySecretStore::write(const QString &service, const QString &account,
                                                               const QByteArray &value)
{
    runBeforeChange(account);
    waitWhileHeld();
    std::lock_guard lock(m_mutex);
    ++m_writes;
    if (auto failure = takeFailure())
        return std::unexpected(*failure);
    m_items.insert({service, account}, value);
    return {};
}

std::expected<bool, SecretStoreError> MemorySecretStore::remove(const QString &service, const QString &account)
{
    runBeforeChange(account);
    waitWhileHeld();
    std::lock_guard lock(m_mutex);
    ++m_removes;
    if (auto failure = takeFailure())
        return std::unexpected(*failure);
    return m_items.remove({service, account}) > 0;
}

void MemorySecretStore::put(const QString &service, const QString &account, const QByteArray &value)
{
    std::lock_guard lock(m_mutex);
    m_items.insert({service, account}, value);
}

std::optional<QByteArray> MemorySecretStore::peek(const QString &service, const QString &account) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_items.constFind({service, account});
    if (it == m_items.constEnd())
        return std::nullopt;
    return *it;
}

void MemorySecretStore::failNextCalls(int count, SecretStoreError error)
{
    std::lock_guard lock(m_mutex);
    // Replaces what is left of an earlier count instead of adding to it.
    m_failCount = count;
    m_failure = std::move(error);
}

void MemorySecretStore::setAfterFetchHook(std::function<void(const QString &)> hook)
{
    std::lock_guard lock(m_mutex);
    m_afterFetch = std::move(hook);
}

void MemorySecretStore::setBeforeChangeHook(std::function<void(const QString &)> hook)
{
    std::lock_guard lock(m_mutex);
    m_beforeChange = std::move(hook);
}

int MemorySecretStore::readCount() const
{
    std::lock_guard lock(m_mutex);
    return m_reads;
}

int MemorySecretStore::writeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_writes;
}

int MemorySecretStore::removeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_removes;
}

} // namespace quorvanta
