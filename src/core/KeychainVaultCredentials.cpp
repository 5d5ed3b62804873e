// The named credential operations of the vault: account names, masks, the paused-key list and the settings
// handed to the core.
#include "core/CredentialField.h"
#include "core/KeychainVault.h"
#include "core/LlmProviderCatalog.h"
#include "core/SettingsStore.h"

#include <algorithm>

namespace quorvanta {

namespace {

const QString bullet = QString(QChar(0x2022));

// Drops whitespace at both ends, line breaks included, so a key pasted with a trailing line feed
// is stored without it.
QString trimmedKey(const QString &key)
{
    return key.trimmed();
}

// Maps a credential field to the name of its setting in the core. No value means the field is not
// handed over, and kiteCoreEnvironment() leaves it out.
std::optional<QString> kiteSettingName(const QString &fieldKey)
{
    if (fieldKey == QLatin1String("api_key"))
        return QStringLiteral("PORTFOLIO_KITE_API_KEY");
    if (fieldKey == QLatin1String("access_token"))
        return QStringLiteral("PORTFOLIO_KITE_ACCESS_TOKEN");
    return std::nullopt;
}

} // namespace

// providerEnvironment() and storedSecrets() walk this list, so a new enumerator must be added here
// as well as to the switches in id() and settingName().
const QList<KeychainVault::DataProvider> &KeychainVault::dataProviders()
{
    static const QList<DataProvider> list{DataProvider::indianAPI, DataProvider::genka};
    return list;
}

// The id is part of the keyring account name and of the paused-key entry. Changing one would leave
// keys already stored under the old name unfound.
QString KeychainVault::id(DataProvider provider)
{
    switch (provider) {
    case DataProvider::indianAPI:
        return QStringLiteral("indianAPI");
    case DataProvider::genka:
        return QStringLiteral("genka");
    }
    return {};
}

QString KeychainVault::settingName(DataProvider provider)
{
    switch (provider) {
    case DataProvider::indianAPI:
        return QStringLiteral("FUNDAMENTALS_INDIANAPI_API_KEY");
    case DataProvider::genka:
        return QStringLiteral("FUNDAMENTALS_GENKA_API_KEY");
    }
    return {};
}

// For genka this gives "provider.genka", the string that setProviderEnabled() stores and
// providerEnvironment() looks for.
QString KeychainVault::enablementId(DataProvider provider)
{
    return QStringLiteral("provider.") + id(provider);
}

QString KeychainVault::llmAccount(const QString &providerId)
{
    return QStringLiteral("llm.") + providerId + QStringLiteral(".api_key");
}

QString KeychainVault::providerAccount(DataProvider provider)
{
    return QStringLiteral("provider.") + id(provider) + QStringLiteral(".api_key");
}

// The field api_key gives "venue.zerodhaKite.api_key". The enablement id doubles as the prefix, so
// changing it also moves the accounts.
QString KeychainVault::kiteAccount(const QString &fieldKey)
{
    return QString::fromLatin1(kiteEnablementId) + u'.' + fieldKey;
}

// The number of bullets is fixed, so the mask does not tell the key's length: a key of 20
// characters shows its first 3 and last 4, with 12 bullets standing for the 13 between.
QString KeychainVault::mask(const QString &key)
{
    // Short keys would give most of themselves away; only long ones show their two ends.
    if (key.size() < 16)
        return bullet.repeated(4);
    return key.left(3) + bullet.repeated(12) + key.right(4);
}

// Folds a failed read, an absent item and an empty string into "no value". Callers that must tell
// a keyring failure from a missing key need read() instead.
std::optional<QString> KeychainVault::presentValue(const QString &account) const
{
    const auto value = read(account);
    if (!value || !value->has_value() || (*value)->isEmpty())
        return std::nullopt;
    return **value;
}

// Blank input counts as success and writes nothing, so an earlier key stays in place. Clearing a
// key takes remove(), not an empty save.
std::expected<void, SecretStoreError> KeychainVault::saveLLMKey(const QString &key, const QString &provider)
{
    const QString trimmed = trimmedKey(key);
    if (trimmed.isEmpty())
        return {};
    return write(trimmed, llmAccount(provider));
}

std::optional<QString> KeychainVault::llmKey(const QString &provider) const
{
    return presentValue(llmAccount(provider));
}

bool KeychainVault::hasLLMKey(const QString &provider) const
{
    return presentValue(llmAccount(provider)).has_value();
}

// Follows the catalogue's order. A provider whose account is not cached yet costs a keyring call.
QStringList KeychainVault::providersWithLLMKeys() const
{
    QStringList result;
    for (const QString &provider : LlmProviderCatalog::ids()) {
        if (hasLLMKey(provider))
            result.append(provider);
    }
    return result;
}

// As with saveLLMKey(), blank input succeeds without touching the stored key; deleteProviderKey()
// is the way to clear it.
std::expected<void, SecretStoreError> KeychainVault::saveProviderKey(const QString &key,
                                                                              DataProvider provider)
{
    const QString trimmed = trimmedKey(key);
    if (trimmed.isEmpty())
        return {};
    return write(trimmed, providerAccount(provider));
}

std::optional<QString> KeychainVault::providerKey(DataProvider provider) const
{
    return presentValue(providerAccount(provider));
}

bool KeychainVault::hasProviderKey(DataProvider provider) const
{
    return presentValue(providerAccount(provider)).has_value();
}

std::expected<bool, SecretStoreError> KeychainVault::deleteProviderKey(DataProvider provider)
{
    return remove(providerAccount(provider));
}

std::optional<QString> KeychainVault::maskedProviderKey(DataProvider provider) const
{
    const auto value = read(providerAccount(provider));
    if (!value || !value->has_value())
        return std::nullopt;
    return mask(**value);
}

QStringList KeychainVault::pausedKeys(const SettingsStore &defaults)
{
    return defaults.value(QString::fromLatin1(pausedKeysSetting)).toStringList();
}

// The list names the paused entries, so enabling removes an id and pausing adds it. Going through
// a set makes repeated calls harmless and drops duplicates.
void KeychainVault::setProviderEnabled(SettingsStore &defaults, bool enabled, const QString &enablementId)
{
    const QStringList current = pausedKeys(defaults);
    QSet<QString> set(current.cbegin(), current.cend());
    if (enabled)
        set.remove(enablementId);
    else
        set.insert(enablementId);
    QStringList sorted(set.cbegin(), set.cend());
    // A QSet has no defined order; sorting stores the same list for the same set of ids.
    std::sort(sorted.begin(), sorted.end());
    defaults.setValue(QString::fromLatin1(pausedKeysSetting), sorted);
}

// The caller passes in the paused list, so the vault needs no access to the settings here. The
// pairs follow the order of dataProviders().
KeychainVault::Environment KeychainVault::providerEnvironment(const QStringList &paused) const
{
    Environment environment;
    for (const DataProvider provider : dataProviders()) {
        // Tested before the key is read, so a paused provider causes no keyring call here.
        if (paused.contains(enablementId(provider)))
            continue;
        if (const auto key = providerKey(provider))
            environment.append({settingName(provider), *key});
    }
    return environment;
}

// Stops at the first field without a usable value; a field whose read fails counts as missing.
bool KeychainVault::kiteCredentialsComplete() const
{
    for (const CredentialField &field : CredentialField::zerodhaKite()) {
        if (!presentValue(kiteAccount(field.key)))
            return false;
    }
    return true;
}

QSet<QString> KeychainVault::storedKiteFields() const
{
    QSet<QString> stored;
    for (const CredentialField &field : CredentialField::zerodhaKite()) {
        if (presentValue(kiteAccount(field.key)))
            stored.insert(field.key);
    }
    return stored;
}

// One field the cache does not know makes the whole answer unknown, since a partial set would look
// like missing credentials. remove() drops the cache entry, so after a deletion this gives no
// value until the fields have been read again.
std::optional<QSet<QString>> KeychainVault::cachedKiteFields() const
{
    QSet<QString> stored;
    for (const CredentialField &field : CredentialField::zerodhaKite()) {
        const auto known = cachedRead(kiteAccount(field.key));
        if (!known)
            return std::nullopt;
        // A known-absent or empty field is an answer too: it is left out of the set without making
        // the result unknown.
        if (known->has_value() && !(*known)->isEmpty())
            stored.insert(field.key);
    }
    return stored;
}

QMap<QString, QString> KeychainVault::kiteShareableValues() const
{
    QMap<QString, QString> values;
    for (const CredentialField &field : CredentialField::zerodhaKite()) {
        // Skipped before the read, so a secret field is not even fetched for this map.
        if (field.isSecret)
            continue;
        if (const auto value = presentValue(kiteAccount(field.key)))
            values.insert(field.key, *value);
    }
    return values;
}

KeychainVault::Environment KeychainVault::kiteCoreEnvironment() const
{
    Environment environment;
    for (const CredentialField &field : CredentialField::zerodhaKite()) {
        const auto name = kiteSettingName(field.key);
        if (!name)
            continue;
        if (const auto value = presentValue(kiteAccount(field.key)))
            environment.append({*name, *value});
    }
    return environment;
}

// Stops at the first failure, with the fields before it already removed. Calling again is fine,
// because removing an absent item is reported as false and not as an error.
std::expected<void, SecretStoreError> KeychainVault::deleteKiteCredentials()
{
    for (const CredentialField &field : CredentialField::zerodhaKite()) {
        if (const auto removed = remove(kiteAccount(field.key)); !removed)
            return std::unexpected(removed.error());
    }
    return {};
}

std::optional<QString> KeychainVault::maskedKiteKey() const
{
    if (const auto key = presentValue(kiteAccount(QStringLiteral("api_key"))))
        return mask(*key);
    if (kiteCredentialsComplete())
        return bullet.repeated(4);
    return std::nullopt;
}

// Returns the values unmasked, secret fields included, one line per field. A field without a
// usable value reads like "api_key = (not stored)", also when its read failed.
QString KeychainVault::kiteRevealText() const
{
    QStringList lines;
    for (const CredentialField &field : CredentialField::zerodhaKite()) {
        const auto value = presentValue(kiteAccount(field.key));
        lines.append(field.key + (value ? QStringLiteral(" = ") + *value : QStringLiteral(" = (not stored)")));
    }
    return lines.join(u'\n');
}

// Builds the account list first, then collects the values. An account kept under a new name must
// be added here, or its value will be missing from the result. Unlike cachedSecrets(), this may
// call the keyring, and accounts that cannot be read are passed over.
QStringList KeychainVault::storedSecrets() const
{
    QStringList accounts;
    for (const QString &provider : LlmProviderCatalog::ids())
        accounts.append(llmAccount(provider));
    for (const DataProvider provider : dataProviders())
        accounts.append(providerAccount(provider));
    for (const CredentialField &field : CredentialField::zerodhaKite())
        accounts.append(kiteAccount(field.key));
    accounts.append(kiteAccount(QStringLiteral("pinned_user_id")));
    // These accounts come from no catalogue or field list, so they are named one by one.
    accounts.append({QStringLiteral("auth.session"), QStringLiteral("auth.refresh"), QStringLiteral("auth.access")});

    QStringList secrets;
    for (const QString &account : std::as_const(accounts)) {
        if (const auto value = presentValue(account))
            secrets.append(*value);
    }
    return secrets;
}

} // namespace quorvanta
