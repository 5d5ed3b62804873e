#include "state/AppState.h"

namespace quorvanta {

QCoro::Task<> AppState::refreshNews(QString market, bool background)
{
    Q_UNUSED(market);
    Q_UNUSED(background);
    co_return;
}

QCoro::Task<> AppState::loadNewsState()
{
    co_return;
}

std::optional<NewsGatherResult> AppState::newsResult(const QString &market) const
{
    Q_UNUSED(market);
    return {};
}

QCoro::Task<> AppState::selectNewsMarket(QString market)
{
    Q_UNUSED(market);
    co_return;
}

void AppState::startNewsAutoRefresh()
{
}

void AppState::stopNewsAutoRefresh()
{
}

QCoro::Task<bool> AppState::setNewsFeedEnabled(QString url, bool enabled)
{
    Q_UNUSED(url);
    Q_UNUSED(enabled);
    co_return false;
}

} // namespace quorvanta
