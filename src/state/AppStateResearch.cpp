#include "state/AppState.h"

namespace quorvanta {

QCoro::Task<> AppState::searchSymbols(QString query)
{
    Q_UNUSED(query);
    co_return;
}

QCoro::Task<> AppState::openDossier(QString subject, QString exchange)
{
    Q_UNUSED(subject);
    Q_UNUSED(exchange);
    co_return;
}

QCoro::Task<QList<FalsifierCandidate>> AppState::suggestFalsifiers(QString subject)
{
    Q_UNUSED(subject);
    co_return {};
}

QCoro::Task<std::optional<bool>> AppState::fileBrief(QString subject, QString edgeSentence, QStringList falsifiers, bool overrideBrief)
{
    Q_UNUSED(subject);
    Q_UNUSED(edgeSentence);
    Q_UNUSED(falsifiers);
    Q_UNUSED(overrideBrief);
    co_return {};
}

QCoro::Task<bool> AppState::redoStage(QString subject, QString stageKey)
{
    Q_UNUSED(subject);
    Q_UNUSED(stageKey);
    co_return false;
}

QCoro::Task<bool> AppState::restartDossier(QString subject)
{
    Q_UNUSED(subject);
    co_return false;
}

QCoro::Task<std::optional<ResearchReportResponse>> AppState::buildReport(QString subject, bool deliver)
{
    Q_UNUSED(subject);
    Q_UNUSED(deliver);
    co_return {};
}

QCoro::Task<std::optional<ResearchAuditResponse>> AppState::runAudit(QString subject)
{
    Q_UNUSED(subject);
    co_return {};
}

QCoro::Task<> AppState::runResearch(QString subject, int turnLimit)
{
    Q_UNUSED(subject);
    Q_UNUSED(turnLimit);
    co_return;
}

QCoro::Task<std::optional<ResearchAdvanceResponse>> AppState::advanceResearchTurn(QString subject, qint64 ticket)
{
    Q_UNUSED(subject);
    Q_UNUSED(ticket);
    co_return {};
}

void AppState::stopResearchRun()
{
}

} // namespace quorvanta
