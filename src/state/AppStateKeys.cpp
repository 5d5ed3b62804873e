#include "state/AppState.h"

namespace quorvanta {

QCoro::Task<> AppState::pushKeysToCore()
{
    co_return;
}

QCoro::Task<> AppState::resendKeys(QStringList dropFromFundamentals)
{
    Q_UNUSED(dropFromFundamentals);
    co_return;
}

QCoro::Task<> AppState::setFundamentalsKeyEnabled(bool enabled, KeychainVault::DataProvider provider)
{
    Q_UNUSED(enabled);
    Q_UNUSED(provider);
    co_return;
}

QCoro::Task<> AppState::setVenueEnabled(bool enabled)
{
    Q_UNUSED(enabled);
    co_return;
}

QCoro::Task<bool> AppState::saveFundamentalsKey(QString key, KeychainVault::DataProvider provider)
{
    Q_UNUSED(key);
    Q_UNUSED(provider);
    co_return false;
}

QCoro::Task<bool> AppState::removeFundamentalsKey(KeychainVault::DataProvider provider)
{
    Q_UNUSED(provider);
    co_return false;
}

} // namespace quorvanta
