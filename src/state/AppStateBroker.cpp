#include "state/AppState.h"

namespace quorvanta {

QCoro::Task<> AppState::beginKiteLogin()
{
    co_return;
}

QCoro::Task<> AppState::submitKiteRequestToken(QString requestToken)
{
    Q_UNUSED(requestToken);
    co_return;
}

std::optional<std::pair<QString, QString>> AppState::readKiteAppCredentials()
{
    return {};
}

QString AppState::readKiteField(const QString &field)
{
    Q_UNUSED(field);
    return {};
}

QCoro::Task<std::expected<void, QString>> AppState::bindKiteToken(QString requestToken, QString apiKey, QString apiSecret)
{
    Q_UNUSED(requestToken);
    Q_UNUSED(apiKey);
    Q_UNUSED(apiSecret);
    co_return {};
}

QCoro::Task<> AppState::revokeKite()
{
    co_return;
}

QCoro::Task<> AppState::saveKiteCredentials()
{
    co_return;
}

QCoro::Task<BrokerVerification> AppState::resyncKiteCredentials()
{
    co_return {};
}

} // namespace quorvanta
