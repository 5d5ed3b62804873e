#include "core/KeychainVault.h"

#include <QStringDecoder>

namespace quorvanta {

namespace {

KeychainVault::VaultError toVaultError(const SecretStoreError &error)
{
    using Kind = KeychainVault::VaultError::Kind;
    switch (error.kind) {
    case SecretStoreError::Kind::unexpectedData: return {Kind::unexpectedData, 0, {}};
    case SecretStoreError::Kind::unavailable: return {Kind::unavailable, error.code, error.systemMessage};
    case SecretStoreError::Kind::cancelled: return {Kind::cancelled, error.code, error.systemMessage};
    case SecretStoreError::Kind::locked: return {Kind::locked, error.code, error.systemMessage};
    case SecretStoreError::Kind::status: break;
    }
    return {Kind::status, error.code, error.systemMessage};
}

} // namespace

QString KeychainVault::VaultError::message() const
{
    if (kind == Kind::unavailable)
        return noKeyringText();
    if (kind == Kind::cancelled)
        return keyringCancelledText();
    if (kind == Kind::locked)
        return keyringLockedText();
    if (kind == Kind::unexpectedData)
        return QStringLiteral("The keyring returned an unreadable item.");
    if (!systemMessage.isEmpty())
        return systemMessage;
    return QStringLiteral("keyring error %1.").arg(code);
}

bool KeychainVault::VaultError::operator==(const VaultError &other) const
{
    if (kind != other.kind)
        return false;
    return kind == Kind::unexpectedData || kind == Kind::cancelled || kind == Kind::locked || code == other.code;
}

KeychainVault::KeychainVault(std::shared_ptr<SecretStore> store, QSettings *defaults)
    : m_store(std::move(store))
    , m_defaults(defaults)
{
}

std::expected<std::optional<QString>, KeychainVault::VaultError> KeychainVault::read(const QString &account)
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
    if (!fetched)
        return std::unexpected(toVaultError(fetched.error()));
    ++m_answers;

    std::optional<QString> value;
    if (fetched->has_value()) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(**fetched);
        if (decoder.hasError())
            return std::unexpected(VaultError{VaultError::Kind::unexpectedData, 0, {}});
        value = std::move(text);
    }

    std::lock_guard lock(m_lock);
    // A write or delete of this account that finished while the keyring was asked has the newer answer.
    if (m_generation.value(account) == generation)
        m_cache.insert(account, value);
    return value;
}

QStringList KeychainVault::cachedSecrets()
{
    std::lock_guard lock(m_lock);
    QStringList secrets;
    for (const std::optional<QString> &value : std::as_const(m_cache)) {
        if (value && !value->isEmpty())
            secrets.append(*value);
    }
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

std::optional<std::optional<QString>> KeychainVault::cachedRead(const QString &account)
{
    std::lock_guard lock(m_lock);
    const auto it = m_cache.constFind(account);
    if (it == m_cache.constEnd())
        return std::nullopt;
    return *it;
}

std::expected<void, KeychainVault::VaultError> KeychainVault::write(const QString &value, const QString &account)
{
    const auto stored = m_store->write(QString::fromLatin1(service), account, value.toUtf8());
    if (!stored)
        return std::unexpected(toVaultError(stored.error()));
    ++m_answers;
    std::lock_guard lock(m_lock);
    keepFormerSecret(account, value);
    m_cache.insert(account, value);
    ++m_generation[account];
    return {};
}

std::expected<bool, KeychainVault::VaultError> KeychainVault::remove(const QString &account)
{
    const auto removed = m_store->remove(QString::fromLatin1(service), account);
    {
        std::lock_guard lock(m_lock);
        keepFormerSecret(account, {});
        m_cache.remove(account);
        ++m_generation[account];
    }
    if (!removed)
        return std::unexpected(toVaultError(removed.error()));
    ++m_answers;
    return *removed;
}

} // namespace quorvanta
