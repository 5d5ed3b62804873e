#include "state/AppState.h"

namespace quorvanta {

QCoro::Task<std::expected<ResearchInputResolution, ControlError>> AppState::submitResearchInput(ResearchInputSubmit input)
{
    Q_UNUSED(input);
    co_return {};
}

QCoro::Task<std::expected<StatementsIngestResult, ControlError>> AppState::ingestStatements(StatementsIngestRequest request)
{
    Q_UNUSED(request);
    co_return {};
}

QCoro::Task<std::expected<MacroSheetResult, ControlError>> AppState::submitMacroSheet(MacroSheetRequest request)
{
    Q_UNUSED(request);
    co_return {};
}

QCoro::Task<std::expected<PlanningResult, ControlError>> AppState::computePlanning(QString op, QJsonObject fields)
{
    Q_UNUSED(op);
    Q_UNUSED(fields);
    co_return {};
}

} // namespace quorvanta
