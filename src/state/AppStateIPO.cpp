#include "state/AppState.h"

namespace quorvanta {

QCoro::Task<> AppState::loadCurrentIPOs()
{
    co_return;
}

QCoro::Task<> AppState::searchIPOs(QString query)
{
    Q_UNUSED(query);
    co_return;
}

QCoro::Task<> AppState::openIPO(QString query, std::optional<IPOCandidate> candidate)
{
    Q_UNUSED(query);
    Q_UNUSED(candidate);
    co_return;
}

QCoro::Task<> AppState::loadIPOState(QString offeringId, bool showBusy)
{
    Q_UNUSED(offeringId);
    Q_UNUSED(showBusy);
    co_return;
}

QCoro::Task<bool> AppState::refreshIPOSources(QString offeringId)
{
    Q_UNUSED(offeringId);
    co_return false;
}

QCoro::Task<bool> AppState::restartIPODossier(QString offeringId)
{
    Q_UNUSED(offeringId);
    co_return false;
}

QCoro::Task<> AppState::runIPOAnalysis(QString offeringId, QString displayName, int turnLimit)
{
    Q_UNUSED(offeringId);
    Q_UNUSED(displayName);
    Q_UNUSED(turnLimit);
    co_return;
}

QCoro::Task<bool> AppState::sendIPORunTurn(QString offeringId, QString displayName, qint64 ticket)
{
    Q_UNUSED(offeringId);
    Q_UNUSED(displayName);
    Q_UNUSED(ticket);
    co_return false;
}

void AppState::stopIPORun()
{
}

} // namespace quorvanta
