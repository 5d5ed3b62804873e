#include "pages/settings/SettingsPageRules.h"

#include "accounts/BrokerConnection.h"
#include "core/KeychainVault.h"

namespace quorvanta::SettingsTiles {

namespace {

bool storedNonEmpty(KeychainVault &vault, const QString &account)
{
    const auto value = vault.read(account);
    return value && *value && !(*value)->isEmpty();
}

} // namespace

TileStatus account(bool signedIn, const QString &displayName)
{
    if (signedIn)
        return {displayName, ThemeColor::ok};
    return {QStringLiteral("signed out"), ThemeColor::inkMuted};
}

TileStatus model(const LLMConnection &llm)
{
    if (!llm.keySet)
        return {QStringLiteral("none"), ThemeColor::danger};
    return {llm.model.isEmpty() ? llm.providerName : llm.model, ThemeColor::ok};
}

TileStatus core(StateConn connection)
{
    switch (connection) {
    case StateConn::disconnected: return {QStringLiteral("offline"), ThemeColor::danger};
    case StateConn::connecting: return {QStringLiteral("starting\u2026"), ThemeColor::warn};
    case StateConn::connected: return {QStringLiteral("running"), ThemeColor::ok};
    case StateConn::exhausted: return {QStringLiteral("restart needed"), ThemeColor::danger};
    }
    return {};
}

QString keysSummary(int active, int paused)
{
    if (active + paused <= 0)
        return QStringLiteral("none stored");
    QString text = QString::number(active) + QStringLiteral(" active");
    if (paused >= 1)
        text += QStringLiteral(" \u00b7 ") + QString::number(paused) + QStringLiteral(" paused");
    return text;
}

TileStatus keys(const StoredKeyCount &count)
{
    return {keysSummary(count.active, count.paused), count.anyStored ? ThemeColor::ok : ThemeColor::inkMuted};
}

bool brokerKeysStored(KeychainVault &vault)
{
    for (const char *field : {"api_key", "api_secret", "access_token"}) {
        if (!storedNonEmpty(vault, KeychainVault::kiteAccount(QString::fromLatin1(field))))
            return false;
    }
    return true;
}

StoredKeyCount countStoredKeys(KeychainVault &vault, const QSet<QString> &paused)
{
    StoredKeyCount count;
    const auto tally = [&](bool stored, const QString &enablementId) {
        if (!stored)
            return;
        count.anyStored = true;
        if (paused.contains(enablementId))
            ++count.paused;
        else
            ++count.active;
    };
    for (KeychainVault::DataProvider provider : KeychainVault::dataProviders())
        tally(storedNonEmpty(vault, KeychainVault::providerAccount(provider)), KeychainVault::enablementId(provider));
    tally(brokerKeysStored(vault), QString::fromLatin1(KeychainVault::kiteEnablementId));
    return count;
}

} // namespace quorvanta::SettingsTiles
