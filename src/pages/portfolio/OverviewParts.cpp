#include "pages/portfolio/OverviewParts.h"

#include "state/AppState.h"

namespace quorvanta {

OverviewParts OverviewParts::derive(const PortfolioOverview &overview, const QList<EnrichedHolding> &previous,
                                    AssetClassTab tab)
{
    OverviewParts parts;
    parts.tab = tab;
    parts.source = overview.holdings;
    parts.subtitle = PortfolioRules::subtitle(overview);
    parts.counts = PortfolioRules::tabCounts(overview.holdings);
    parts.holdings = PortfolioRules::tabHoldings(overview.holdings, tab);
    parts.equities = tab == AssetClassTab::equities ? parts.holdings : overview.equityHoldings();
    parts.totals = PortfolioOverview::currencyTotals(parts.equities);
    parts.valued = PortfolioRules::valuedText(parts.equities);
    for (const PortfolioRules::BarGroup &g : PortfolioRules::allocationBars(parts.holdings))
        if (!g.slices.isEmpty())
            parts.bars.append(g);
    parts.performance = PortfolioRules::performance(parts.holdings);
    parts.unclassified = overview.unclassifiedHoldings();
    parts.prices = PortfolioRules::priceSources(overview.holdings);
    // The table holds the replaced overview's own list when every holding was of the tab's class (the usual
    // portfolio); a filtered list it holds is one of its own, which no list made here can be.
    QList<EnrichedHolding> before = PortfolioRules::tabHoldings(previous, tab);
    if (!before.isEmpty() && before.constData() == previous.constData()) {
        parts.previous = std::move(before);
        parts.rows = HoldingsModel::compare(parts.previous, parts.holdings);
    }
    // Only rows that changed can move a column's width.
    if (!parts.rows || parts.rows->changed > 0)
        parts.widest = HoldingsTable::widestFigures(parts.holdings);
    return parts;
}

const OverviewParts *OverviewParts::announced(const AppState &app, const std::optional<PortfolioOverview> &overview,
                                              AssetClassTab tab)
{
    const auto *held = std::any_cast<std::shared_ptr<const OverviewParts>>(&app.portfolio().overviewDerived);
    if (!held || !*held || !overview || overview->holdings.isEmpty())
        return nullptr;
    const OverviewParts &parts = **held;
    // Made from this very list (kept alive by the parts, so its identity cannot be another's).
    if (parts.tab != tab || parts.source.constData() != overview->holdings.constData()
        || parts.source.size() != overview->holdings.size())
        return nullptr;
    return &parts;
}

void OverviewParts::deriveFor(AppState &app, const QObject *owner, AssetClassTab tab)
{
    app.setOverviewDerivation(owner, [tab](const PortfolioOverview &next, const QList<EnrichedHolding> &previous) {
        return std::any(std::make_shared<const OverviewParts>(derive(next, previous, tab)));
    });
}

} // namespace quorvanta
