#pragma once

#include "control/CancelToken.h"

#include <QtGlobal>

namespace quorvanta {

// A task the state runs and can cancel: a loop (poll, news) or the chat turn in flight. Cancelling fires
// the token, which calls off its requests, and the loop ends at its next check.
struct TaskHandle
{
    quint64 id = 0;
    CancelSource cancel;
    bool operator==(const TaskHandle &other) const { return id == other.id; }
};

} // namespace quorvanta
