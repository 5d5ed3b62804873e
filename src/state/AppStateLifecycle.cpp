#include "state/AppState.h"

namespace quorvanta {

QCoro::Task<> AppState::startCore()
{
    co_return;
}

void AppState::handleSupervisorEvent(const CoreSupervisor::Event &event)
{
    Q_UNUSED(event);
}

QCoro::Task<> AppState::afterCoreReady()
{
    co_return;
}

QCoro::Task<bool> AppState::signOutDrain()
{
    co_return false;
}

QCoro::Task<> AppState::shutdown()
{
    co_return;
}

QCoro::Task<> AppState::restartCore()
{
    co_return;
}

} // namespace quorvanta
