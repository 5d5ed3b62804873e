#pragma once

// What the portfolio page shows of one overview on one tab, worked out from the overview alone: made where a
// polled overview is decoded (off the main thread), so applying a poll only hands the results to the widgets.

#include "pages/portfolio/HoldingsModel.h"
#include "pages/portfolio/HoldingsTable.h"
#include "pages/portfolio/PortfolioRules.h"

#include <memory>

namespace quorvanta {

class AppState;

struct OverviewParts
{
    AssetClassTab tab = AssetClassTab::equities;
    QList<EnrichedHolding> source;   // the overview's holdings these were made from
    QList<EnrichedHolding> previous; // the replaced overview's tab holdings (what `rows` was compared against)
    QString subtitle;
    QMap<AssetClassTab, int> counts;
    QList<EnrichedHolding> holdings; // the tab's
    QList<EnrichedHolding> equities;
    QList<CurrencyTotal> totals; // of the equities
    QString valued;              // how many of the equities have a value, of how many
    QList<PortfolioRules::BarGroup> bars; // of the tab's holdings, groups with slices only
    PortfolioRules::Performance performance;
    QList<EnrichedHolding> unclassified;
    PortfolioRules::PriceSources prices; // of all the overview's holdings, for the status line
    std::optional<HoldingsModel::RowChanges> rows; // from `previous` to `holdings`
    std::shared_ptr<const HoldingsTable::WidestFigures> widest; // of `holdings`; none when no row changed

    static OverviewParts derive(const PortfolioOverview &overview, const QList<EnrichedHolding> &previous,
                                AssetClassTab tab);
    // The parts the state holds for the overview it is announcing, when they were made from `overview` for `tab`.
    static const OverviewParts *announced(const AppState &app, const std::optional<PortfolioOverview> &overview,
                                          AssetClassTab tab);
    // Has the state derive the parts of `tab` from every polled overview, for `owner` (until cleared).
    static void deriveFor(AppState &app, const QObject *owner, AssetClassTab tab);
};

} // namespace quorvanta
