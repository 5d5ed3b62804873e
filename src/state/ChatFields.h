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
    // The running core's stored conversation has been asked for and the answer is in (or the request failed), or
    // the conversation was cleared there: until then an empty transcript is not known to be an empty conversation.
    bool historyRead = false;
    bool chatBusy = false;
};

} // namespace quorvanta
