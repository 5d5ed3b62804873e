#pragma once

// What the four status tiles of the settings page say, from the account session, the core and the keyring.

#include "app/kit/Theme.h"
#include "state/StateField.h"

#include <QSet>
#include <QString>

namespace quorvanta {

class KeychainVault;
struct LLMConnection;

// A tile's value text and the colour of its dot.
struct TileStatus
{
    QString value;
    ThemeColor tone = ThemeColor::inkMuted;
    bool operator==(const TileStatus &) const = default;
};

// Which stored keys are active and which paused (data providers and the broker).
struct StoredKeyCount
{
    int active = 0;
    int paused = 0;
    bool anyStored = false; // a data-provider key or the broker's three credentials are stored
    bool operator==(const StoredKeyCount &) const = default;
};

namespace SettingsTiles {

// Signed in: the display name, green; otherwise "signed out", tertiary.
TileStatus account(bool signedIn, const QString &displayName);
// No key set at the core: "none", red; else the model, or the provider when the model is empty, green.
TileStatus model(const LLMConnection &llm);
// offline / starting… / running / restart needed.
TileStatus core(StateConn connection);
// "none stored", "<n> active" or "<n> active · <m> paused".
QString keysSummary(int active, int paused);
// Green while any key is stored (paused or not), else tertiary.
TileStatus keys(const StoredKeyCount &count);

// Reads the keyring (a failed read counts as absent) and the paused list.
StoredKeyCount countStoredKeys(KeychainVault &vault, const QSet<QString> &paused);
// Whether all three broker credentials are stored, reading them in order and stopping at the first missing.
bool brokerKeysStored(KeychainVault &vault);

} // namespace SettingsTiles

} // namespace quorvanta
