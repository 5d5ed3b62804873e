#pragma once

#include "control/ControlError.h"
#include "core/CoreSupervisor.h"

#include <QString>

#include <expected>

namespace quorvanta {

// The shutdown request a stopping supervisor sends its core, on the supervisor's own thread: a blocking
// HTTP/1.1 POST (no event loop there), built, sent and read by the same exchange as every other control call,
// failing with the same errors, and bounded by the timeout as a whole.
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
