#pragma once

// The state's fields of the connection to the core (AppState::conn()).

#include "model/StatePayload.h"
#include "state/StateField.h"
#include "state/TaskHandle.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvanta {

struct ConnectionFields
{
    StateConn connection = StateConn::disconnected;
    // The last launch failed for good: disconnected, and no core comes until the next start or restart.
    bool launchGaveUp = false;
    std::optional<QDateTime> lastStateOK;
    bool bridgeStale = false;
    QString coreStderrTail;
    std::optional<TaskHandle> pollTask;
    std::optional<TaskHandle> newsAutoTask;
    int portfolioResearchPollTicks = 0;
    std::optional<StatePayload> state;
    std::optional<QString> researchConcern;
    QStringList concernHistory;
    std::optional<QString> lastError;
};

} // namespace quorvanta
