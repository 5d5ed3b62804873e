#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quorvanta {

// The six panes of the settings page, in order.
enum class SettingsPane { account, models, keys, connections, preferences, support };

namespace SettingsPanes {

const QList<SettingsPane> &all();
QString rawValue(SettingsPane pane);
std::optional<SettingsPane> fromRaw(const QString &raw);

} // namespace SettingsPanes

} // namespace quorvanta
