/*
 * Awaits the given stop or, without one, the current state's shutdown, and calls quit last; a null
 * state goes straight to quit.
 */
#include "app/shell/Termination.h"

#include "state/AppState.h"

#include <QPointer>

namespace quorvanta {

QCoro::Task<> shutDownThenQuit(std::function<void()> quit, std::function<QCoro::Task<>()> shutdown)
{
    if (shutdown) {
        co_await shutdown();
    } else {
        QPointer<AppState> state = currentAppState();
        if (state)
            co_await state->shutdown();
    }
    quit();
}

} // namespace quorvanta
