#pragma once

#include "control/ControlError.h"
#include "core/CoreSupervisor.h"

#include <QString>

#include <expected>

namespace quorvanta {

// The shutdown request a stopping supervisor sends its core, on the supervisor's own thread: a blocking
// HTTP/1.1 POST over a plain socket (no event loop there), built like every other control request and bounded
// by the timeout as a whole.
class ControlShutdown
{
public:
    // The reply's "ok", or why there is none. The supervisor ignores both.
    static std::expected<bool, ControlError> send(const QString &token, CorePort port, double timeoutSeconds);

    static CoreSupervisor::ShutdownRequest hook();
    // What the application state calls once, before it starts the supervisor.
    static void install(CoreSupervisor &supervisor) { supervisor.setShutdownRequest(hook()); }
};

} // namespace quorvanta
