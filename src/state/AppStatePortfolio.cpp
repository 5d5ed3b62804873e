#include "state/AppState.h"

namespace quorvanta {

QCoro::Task<> AppState::loadPortfolioOverview(bool background)
{
    Q_UNUSED(background);
    co_return;
}

QCoro::Task<std::optional<ChartPayload>> AppState::loadMarketChart(ChartSubject subject, int rangeDays)
{
    Q_UNUSED(subject);
    Q_UNUSED(rangeDays);
    co_return {};
}

QCoro::Task<std::optional<PriceLevels>> AppState::loadPriceLevels(EnrichedHolding holding, int recentDays)
{
    Q_UNUSED(holding);
    Q_UNUSED(recentDays);
    co_return {};
}

QCoro::Task<std::optional<ActivityResponse>> AppState::loadActivityPage(int limit, int offset)
{
    Q_UNUSED(limit);
    Q_UNUSED(offset);
    co_return {};
}

QCoro::Task<> AppState::syncActivity()
{
    co_return;
}

QCoro::Task<> AppState::importHoldingsCSV(QString csv, QString label)
{
    Q_UNUSED(csv);
    Q_UNUSED(label);
    co_return;
}

QCoro::Task<bool> AppState::dropRuntimeKeys(QStringList keys)
{
    Q_UNUSED(keys);
    co_return false;
}

} // namespace quorvanta
