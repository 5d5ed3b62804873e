#pragma once

// Timings in milliseconds for an AppState over the fake core: the state suites and the shell's end-to-end
// tests run the same supervisor and loops, only faster.

#include <state/AppState.h>

#include <chrono>

namespace quorvanta::test {

inline CoreSupervisor::Timing fastSupervisorTiming()
{
    CoreSupervisor::Timing t = AppState::defaultSupervisorTiming();
    t.checkpointTimeoutSeconds = 2;
    t.shutdownGraceSeconds = 2;
    t.backoffBaseSeconds = 0.05;
    t.stableRunSeconds = 0.5;
    t.crashPollSeconds = 0.05;
    t.pipeDrainSeconds = 1;
    return t;
}

inline AppState::Timing fastStateTiming()
{
    using namespace std::chrono_literals;
    return {.pollInterval = 20ms, .staleAfter = 6000ms, .batchEvery = 5, .newsInterval = 50ms, .runBusyPause = 20ms};
}

} // namespace quorvanta::test
