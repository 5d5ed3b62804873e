/*
 * Maps the settings panes to fixed texts and back; fromRaw walks all() and compares against
 * rawValue, so the two directions share one table of names.
 */
#include "model/SettingsPane.h"

namespace quorvanta::SettingsPanes {

const QList<SettingsPane> &all()
{
    // Built on the first call and then shared, so the returned reference stays valid. A pane left
    // out of this list cannot be found by fromRaw.
    static const QList<SettingsPane> panes = {SettingsPane::account,     SettingsPane::models,
                                              SettingsPane::keys,        SettingsPane::connections,
                                              SettingsPane::preferences, SettingsPane::support};
    return panes;
}

QString rawValue(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::account:
        return QStringLiteral("account");
    case SettingsPane::models:
        return QStringLiteral("models");
    case SettingsPane::keys:
        return QStringLiteral("keys");
    case SettingsPane::connections:
        return QStringLiteral("connections");
    case SettingsPane::preferences:
        return QStringLiteral("preferences");
    case SettingsPane::support:
        return QStringLiteral("support");
    }
    // Reached only by a value outside the enumerators, for example from a cast.
    return {};
}

std::optional<SettingsPane> fromRaw(const QString &raw)
{
    for (SettingsPane pane : all()) {
        // The match is exact and case-sensitive: "keys" is found, "Keys" gives nullopt.
        if (rawValue(pane) == raw)
            return pane;
    }
    return std::nullopt;
}

} // namespace quorvanta::SettingsPanes
