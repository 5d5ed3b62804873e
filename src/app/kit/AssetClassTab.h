#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quorvanta {

// The three tabs of the portfolio page, in their order.
enum class AssetClassTab { equities, cash, activity };

namespace AssetClassTabs {

const QList<AssetClassTab> &all();
// "Equities", "Cash", "Activity": the identity and the title.
QString rawValue(AssetClassTab tab);
// The tab of an exact raw value (case-sensitive); none otherwise.
std::optional<AssetClassTab> fromRawValue(const QString &text);
// The tab's symbol name.
QString icon(AssetClassTab tab);

} // namespace AssetClassTabs

} // namespace quorvanta
