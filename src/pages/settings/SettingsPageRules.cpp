/*
 * Turns the account session, the chosen model, the core's connection and the keyring's answers
 * into the short text and dot colour of the settings tiles. The functions keep no state, so
 * SettingsView::refreshTiles can call them on any change. For the Keys tile, countStoredKeys asks
 * the lookup about each account, brokerKeysStored folds the three broker fields into one answer,
 * and keys() words the result. An answer still pending travels up as an empty optional.
 */
#include "pages/settings/SettingsPageRules.h"

#include "accounts/BrokerConnection.h"
#include "core/KeychainVault.h"

namespace quorvanta::SettingsTiles {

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
    // Reached just by a value outside the enumerators: an empty text in the muted tone.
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

TileStatus keys(const std::optional<StoredKeyCount> &count)
{
    if (!count)
        return {QStringLiteral("\u2026"), ThemeColor::inkMuted};
    // With 0 active and 1 paused this reads "0 active · 1 paused" and is still green, since the
    // tone follows anyStored.
    return {keysSummary(count->active, count->paused), count->anyStored ? ThemeColor::ok : ThemeColor::inkMuted};
}

std::optional<bool> brokerKeysStored(const StoredLookup &stored)
{
    bool known = true;
    for (const char *field : {"api_key", "api_secret", "access_token"}) {
        const std::optional<bool> present = stored(KeychainVault::kiteAccount(QString::fromLatin1(field)));
        // An empty optional does not equal false, so a pending answer goes on to the next field,
        // while a definite absence settles the result.
        if (present == false)
            return false;
        known = known && present;
    }
    return known ? std::optional<bool>(true) : std::nullopt;
}

std::optional<StoredKeyCount> countStoredKeys(const StoredLookup &stored, const QSet<QString> &paused)
{
    StoredKeyCount count;
    bool known = true;
    const auto tally = [&](std::optional<bool> present, const QString &enablementId) {
        // Tests whether there is an answer, not what it says: one pending lookup voids the whole
        // count.
        known = known && present;
        if (!present.value_or(false))
            return;
        count.anyStored = true;
        if (paused.contains(enablementId))
            ++count.paused;
        else
            ++count.active;
    };
    for (KeychainVault::DataProvider provider : KeychainVault::dataProviders())
        tally(stored(KeychainVault::providerAccount(provider)), KeychainVault::enablementId(provider));
    tally(brokerKeysStored(stored), QString::fromLatin1(KeychainVault::kiteEnablementId));
    return known ? std::optional<StoredKeyCount>(count) : std::nullopt;
}

} // namespace quorvanta::SettingsTiles
