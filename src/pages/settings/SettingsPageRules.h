#pragma once

// What the four status tiles of the settings page say, from the account session, the core and the keyring.

#include "app/kit/Theme.h"
#include "state/StateField.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace quorvanta {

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
// Green while any key is stored (paused or not), else tertiary; "…" while the keyring is asked.
TileStatus keys(const std::optional<StoredKeyCount> &count);

// Whether the keyring holds a non-empty value under an account (a failed read counts as absent); no answer while
// the keyring is still asked.
using StoredLookup = std::function<std::optional<bool>(const QString &account)>;
// The data-provider keys and the broker's credentials with the paused list; no count while any answer is missing.
std::optional<StoredKeyCount> countStoredKeys(const StoredLookup &stored, const QSet<QString> &paused);
// Whether all three broker credentials are stored, looking them up in order and stopping at the first missing.
std::optional<bool> brokerKeysStored(const StoredLookup &stored);

} // namespace SettingsTiles

} // namespace quorvanta
