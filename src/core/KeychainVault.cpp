/*
 * Puts a cache in front of the keyring store: read() answers from m_cache when it can, and
 * otherwise asks the store without holding m_lock. write() and remove() go to the store first,
 * then update the cache and raise the account's generation, which tells a read under way that its
 * answer is outdated. Non-empty values pushed out of the cache move to m_formerSecrets, so
 * cachedSecrets() still lists them.
 */
#include "core/KeychainVault.h"

#include <QStringDecoder>

namespace quorvanta {

KeychainVault::KeychainVault(std::shared_ptr<SecretStore> store) : m_store(std::move(store))
{
}

std::expected<std::optional<QString>, SecretStoreError> KeychainVault::read(const QString &account) const
{
    quint64 generation = 0;
    {
        std::lock_guard lock(m_lock);
        const auto it = m_cache.constFind(account);
        if (it != m_cache.constEnd())
            return *it;
        generation = m_generation.value(account);
    }

    const auto fetched = m_store->read(QString::fromLatin1(service), account);
    // Failures are not cached, so the next read asks the keyring again.
    if (!fetched)
        return std::unexpected(fetched.error());
    ++m_answers;

    // Stays without a value for an absent item and is cached like that, which spares a second
    // keyring call.
    std::optional<QString> value;
    if (fetched->has_value()) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(**fetched);
        if (decoder.hasError())
            return std::unexpected(SecretStoreError{SecretStoreError::Kind::unexpectedData, 0, {}});
        value = std::move(text);
    }

    std::lock_guard lock(m_lock);
    // A write or delete of this account that finished while the keyring was asked has the newer answer.
    if (m_generation.value(account) == generation)
        m_cache.insert(account, value);
    return value;
}

QStringList KeychainVault::cachedSecrets() const
{
    std::lock_guard lock(m_lock);
    QStringList secrets;
    for (const std::optional<QString> &value : std::as_const(m_cache)) {
        if (value && !value->isEmpty())
            secrets.append(*value);
    }
    // A former secret that is in use again is already in the list and is not added twice.
    for (const QString &former : std::as_const(m_formerSecrets)) {
        if (!secrets.contains(former))
            secrets.append(former);
    }
    return secrets;
}

void KeychainVault::keepFormerSecret(const QString &account, const QString &replacement)
{
    const auto it = m_cache.constFind(account);
    if (it != m_cache.constEnd() && *it && !(*it)->isEmpty() && **it != replacement)
        m_formerSecrets.insert(**it);
}

std::optional<std::optional<QString>> KeychainVault::cachedRead(const QString &account) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_cache.constFind(account);
    if (it == m_cache.constEnd())
        return std::nullopt;
    return *it;
}

std::expected<void, SecretStoreError> KeychainVault::write(const QString &value, const QString &account)
{
    const auto stored = m_store->write(QString::fromLatin1(service), account, value.toUtf8());
    if (!stored)
        return std::unexpected(stored.error());
    ++m_answers;
    std::lock_guard lock(m_lock);
    // Must come before the insert, which overwrites the old value this looks up.
    keepFormerSecret(account, value);
    m_cache.insert(account, value);
    ++m_generation[account];
    return {};
}

std::expected<bool, SecretStoreError> KeychainVault::remove(const QString &account)
{
    const auto removed = m_store->remove(QString::fromLatin1(service), account);
    {
        // The cache entry goes even when the keyring call failed, so the next read asks for the
        // real state instead of repeating a remembered one.
        std::lock_guard lock(m_lock);
        keepFormerSecret(account, {});
        m_cache.remove(account);
        ++m_generation[account];
    }
    if (!removed)
        return std::unexpected(removed.error());
    ++m_answers;
    return *removed;
}

} // namespace quorvanta
