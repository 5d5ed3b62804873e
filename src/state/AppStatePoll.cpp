#include "state/AppState.h"

namespace quorvanta {

void AppState::startPolling()
{
}

QCoro::Task<> AppState::refresh()
{
    co_return;
}

bool AppState::stateDiffers(const StatePayload &fresh) const
{
    Q_UNUSED(fresh);
    return false;
}

void AppState::syncLLMConnection()
{
}

QCoro::Task<> AppState::syncCoreStderrTail()
{
    co_return;
}

QCoro::Task<> AppState::loadGatewayState(std::optional<BridgeClient> client)
{
    Q_UNUSED(client);
    co_return;
}

QCoro::Task<> AppState::loadPortfolioState()
{
    co_return;
}

QCoro::Task<> AppState::loadResearch(std::optional<QString> subject)
{
    Q_UNUSED(subject);
    co_return;
}

QCoro::Task<> AppState::loadProfile()
{
    co_return;
}

QCoro::Task<QList<ResearchInput>> AppState::loadPendingInputs(std::optional<QString> subject)
{
    Q_UNUSED(subject);
    co_return {};
}

QCoro::Task<> AppState::loadCapability(bool force)
{
    Q_UNUSED(force);
    co_return;
}

QCoro::Task<> AppState::loadIPOList()
{
    co_return;
}

} // namespace quorvanta
