#pragma once

// The state's chat fields (AppState::chat()).

#include "state/ChatTurn.h"
#include "state/TaskHandle.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvanta {

struct ChatFields
{
    QList<ChatTurn> transcript;
    std::optional<QString> lastReply;
    bool isThinking = false;
    std::optional<TaskHandle> chatTask;
    qint64 chatGeneration = 0;
    qint64 historyLimit = 200;
    bool hasMoreHistory = false;
    bool hydratingHistory = false;
    bool chatBusy = false;
};

} // namespace quorvanta
