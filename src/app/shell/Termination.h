#pragma once

#include <QCoro/QCoroTask>

#include <functional>

namespace quorvanta {

// How the application ends: the core is stopped first (the state bounds that wait), and only then `quit` ends
// the event loop. `shutdown` is the stop to await; empty: AppState::shutdown of the state that last started
// the core, or nothing when no state did.
QCoro::Task<> shutDownThenQuit(std::function<void()> quit, std::function<QCoro::Task<>()> shutdown = {});

} // namespace quorvanta
