#pragma once

// What the state hands the core through "portfolio.credentials": the scopes, and the stored keys as the core
// gets them.

#include "core/KeychainVault.h"

#include <QMap>
#include <QString>

namespace quorvanta::CoreCredentials {

inline const QString portfolioScope = QStringLiteral("portfolio");
inline const QString fundamentalsScope = QStringLiteral("fundamentals");

// The name and value pairs as the request's map. Values are trimmed the way every save trims them, so the
// core never holds a key that differs from the stored one; a value that trims to nothing is left out.
inline QMap<QString, QString> fromEnvironment(const KeychainVault::Environment &environment)
{
    QMap<QString, QString> credentials;
    for (const auto &[name, value] : environment) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty())
            credentials.insert(name, trimmed);
    }
    return credentials;
}

// True while the user has paused the broker: its keys stay in the keyring and never reach the core.
inline bool kitePaused(const SettingsStore &defaults)
{
    return KeychainVault::pausedKeys(defaults).contains(QString::fromLatin1(KeychainVault::kiteEnablementId));
}

inline bool providerPaused(const SettingsStore &defaults, KeychainVault::DataProvider provider)
{
    return KeychainVault::pausedKeys(defaults).contains(KeychainVault::enablementId(provider));
}

} // namespace quorvanta::CoreCredentials
