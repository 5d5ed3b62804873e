/*
 * Ties each portfolio tab to its place in the order, its text and its symbol name. The text lookup
 * walks the same list and compares the same strings, so tab and text convert both ways without a
 * second table.
 */
#include "app/kit/AssetClassTab.h"

namespace quorvanta::AssetClassTabs {

const QList<AssetClassTab> &all()
{
    static const QList<AssetClassTab> tabs{AssetClassTab::equities, AssetClassTab::cash, AssetClassTab::activity};
    return tabs;
}

QString rawValue(AssetClassTab tab)
{
    switch (tab) {
    case AssetClassTab::equities:
        return QStringLiteral("Equities");
    case AssetClassTab::cash:
        return QStringLiteral("Cash");
    case AssetClassTab::activity:
        return QStringLiteral("Activity");
    }
    // Reached only by a value outside the three enumerators, which gives an empty string.
    return {};
}

std::optional<AssetClassTab> fromRawValue(const QString &text)
{
    // Only tabs listed in all() can be found here.
    for (AssetClassTab tab : all())
        if (rawValue(tab) == text)
            return tab;
    return std::nullopt;
}

QString icon(AssetClassTab tab)
{
    switch (tab) {
    case AssetClassTab::equities:
        return QStringLiteral("chart.line.uptrend.xyaxis");
    case AssetClassTab::cash:
        return QStringLiteral("banknote");
    case AssetClassTab::activity:
        return QStringLiteral("clock.arrow.circlepath");
    }
    return {};
}

} // namespace quorvanta::AssetClassTabs
