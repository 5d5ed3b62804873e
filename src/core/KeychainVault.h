#pragma once

#include <platform/SecretStore.h>

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quorvanta {

class SettingsStore;

// The one store of every secret the application keeps: one item of the system keyring per account, all under
// the service "in.quorvanta.core.vault", with a read cache in front. Every operation may be called from any
// thread; the vault holds nothing but its store and the cache, so a call made on the keyring's thread needs no
// more than the vault itself (shared with the call) to stay valid. The paused-key list lives in the user
// defaults, which the caller reads on its own thread and hands over. What only reads is const (the read cache it
// fills is no stored secret), so a call handed the vault as const can read and cannot write or remove.
class KeychainVault
{
public:
    static constexpr auto service = "in.quorvanta.core.vault";

    // The market-data providers, in order.
    enum class DataProvider { indianAPI, genka };
    static const QList<DataProvider> &dataProviders();
    static QString id(DataProvider provider);
    // The provider key's name in the core's settings.
    static QString settingName(DataProvider provider);
    // "provider." + id: the provider's entry in the paused-key list.
    static QString enablementId(DataProvider provider);

    // Account names.
    static QString llmAccount(const QString &providerId);
    static QString providerAccount(DataProvider provider);
    static QString kiteAccount(const QString &fieldKey);
    static constexpr auto kiteEnablementId = "venue.zerodhaKite";
    static constexpr auto pausedKeysSetting = "quorvanta.keys.disabled";

    // Pairs of (setting name, value) in a fixed order.
    using Environment = QList<std::pair<QString, QString>>;

    explicit KeychainVault(std::shared_ptr<SecretStore> store);

    // The stored string, or no value when the item does not exist.
    std::expected<std::optional<QString>, SecretStoreError> read(const QString &account) const;
    // Stores the string under the account, replacing any earlier value.
    std::expected<void, SecretStoreError> write(const QString &value, const QString &account);
    // Removes the item: true when one was removed, false when there was none.
    std::expected<bool, SecretStoreError> remove(const QString &account);
    // How many calls the keyring has answered so far (reads, writes and removals that did not fail): a failure
    // seen at one count may be worth asking again at a later one.
    quint64 keyringAnswers() const { return m_answers.load(); }
    // What the read cache knows of the account, without asking the keyring: no value when the keyring has not
    // answered for it yet, else the answer a read would give (a string, or no value for an absent item).
    std::optional<std::optional<QString>> cachedRead(const QString &account) const;

    // LLM provider keys (provider: its catalogue id).
    std::expected<void, SecretStoreError> saveLLMKey(const QString &key, const QString &provider);
    std::optional<QString> llmKey(const QString &provider) const;
    bool hasLLMKey(const QString &provider) const;
    QStringList providersWithLLMKeys() const;

    // Market-data provider keys.
    std::expected<void, SecretStoreError> saveProviderKey(const QString &key, DataProvider provider);
    std::optional<QString> providerKey(DataProvider provider) const;
    bool hasProviderKey(DataProvider provider) const;
    std::expected<bool, SecretStoreError> deleteProviderKey(DataProvider provider);
    std::optional<QString> maskedProviderKey(DataProvider provider) const;
    // The paused-key list in the user defaults, and a key paused (enabled false) or resumed there.
    static QStringList pausedKeys(const SettingsStore &defaults);
    static void setProviderEnabled(SettingsStore &defaults, bool enabled, const QString &enablementId);
    // The stored market-data keys by setting name, leaving out those in `paused`.
    Environment providerEnvironment(const QStringList &paused) const;

    // Broker credentials.
    bool kiteCredentialsComplete() const;
    QSet<QString> storedKiteFields() const;
    // storedKiteFields from the read cache alone: no value while any field has not been read from the keyring.
    std::optional<QSet<QString>> cachedKiteFields() const;
    QMap<QString, QString> kiteShareableValues() const;
    Environment kiteCoreEnvironment() const;
    std::expected<void, SecretStoreError> deleteKiteCredentials();
    std::optional<QString> maskedKiteKey() const;
    QString kiteRevealText() const;

    // Every non-empty value held under the accounts the application uses, for scrubbing them from reports.
    QStringList storedSecrets() const;
    // The non-empty values the read cache holds (every secret read or written in this process), and those it
    // held before they were replaced or removed (an old key may still turn up in a later line). Never asks the
    // keyring, so it answers at once on any thread; for scrubbing them from each log line.
    QStringList cachedSecrets() const;

    // The masked form of a stored key.
    static QString mask(const QString &key);

private:
    std::optional<QString> presentValue(const QString &account) const;
    // Remembers the account's cached value, unless it is `replacement`, among the former secrets. Under m_lock.
    void keepFormerSecret(const QString &account, const QString &replacement);

    std::shared_ptr<SecretStore> m_store;

    // The read cache: an entry with a value is the stored string, an entry without one a known-absent item.
    // `m_generation` counts the writes and deletes of each account, so that a read that raced one of them does
    // not put its older answer into the cache. The lock is never held across a keyring call.
    mutable std::mutex m_lock;
    mutable QHash<QString, std::optional<QString>> m_cache;
    mutable QHash<QString, quint64> m_generation;
    QSet<QString> m_formerSecrets; // values the cache held before a write or delete replaced them
    mutable std::atomic<quint64> m_answers = 0;
};

} // namespace quorvanta
