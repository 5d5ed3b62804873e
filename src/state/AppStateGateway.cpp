#include "state/AppState.h"

namespace quorvanta {

QCoro::Task<bool> AppState::reloadGateway()
{
    co_return false;
}

QCoro::Task<bool> AppState::saveGatewaySettings(QMap<QString, QString> values)
{
    Q_UNUSED(values);
    co_return false;
}

QCoro::Task<bool> AppState::saveProfile(FinancialProfile profile)
{
    Q_UNUSED(profile);
    co_return false;
}

QCoro::Task<bool> AppState::deleteProfile()
{
    co_return false;
}

} // namespace quorvanta
