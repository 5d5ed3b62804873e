/*
 * Gives supervisor tests a thread-safe event log and a set of short timings. The callback from
 * handler() appends under the mutex and wakes waitFor(); the test then reads copies through the
 * other accessors. The callback keeps a bare pointer to the recorder, so the recorder must outlive
 * the supervisor's use of it.
 */
#pragma once

#include "core/CoreSupervisor.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace quorvanta::test {

// Collects a supervisor's events, as they arrive on its thread, with the time of each.
class EventRecorder
{
public:
    using Kind = CoreSupervisor::Event::Kind;

    CoreSupervisor::EventHandler handler()
    {
        return [this](const CoreSupervisor::Event &event) {
            {
                std::lock_guard lock(m_lock);
                m_events.push_back(event);
                m_times.push_back(std::chrono::steady_clock::now());
            }
            // Notifying after the lock is released lets a woken waiter take the mutex at once.
            m_arrived.notify_all();
        };
    }

    // Waits until the n-th event of this kind has arrived; false after the timeout.
    bool waitFor(Kind kind, int occurrence = 1, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_lock);
        // Counts from the start of the log, so events that came before the call count too. To wait
        // for a second event of a kind, pass 2, not 1 again.
        return m_arrived.wait_for(lock, timeout, [&] { return countLocked(kind) >= occurrence; });
    }

    std::vector<CoreSupervisor::Event> events() const
    {
        std::lock_guard lock(m_lock);
        return m_events;
    }

    std::vector<Kind> kinds() const
    {
        std::lock_guard lock(m_lock);
        std::vector<Kind> kinds;
        for (const auto &event : m_events)
            kinds.push_back(event.kind);
        return kinds;
    }

    std::vector<std::chrono::steady_clock::time_point> times(Kind kind) const
    {
        std::lock_guard lock(m_lock);
        std::vector<std::chrono::steady_clock::time_point> result;
        for (size_t i = 0; i < m_events.size(); ++i) {
            if (m_events[i].kind == kind)
                result.push_back(m_times[i]);
        }
        return result;
    }

    // Searches from the back and returns a copy, which stays valid while the log grows; nullopt
    // means no such event yet.
    std::optional<CoreSupervisor::Event> last(Kind kind) const
    {
        std::lock_guard lock(m_lock);
        for (auto it = m_events.rbegin(); it != m_events.rend(); ++it) {
            if (it->kind == kind)
                return *it;
        }
        return std::nullopt;
    }

private:
    // The caller must hold m_lock. Locking here again would deadlock, since std::mutex is not
    // recursive.
    int countLocked(Kind kind) const
    {
        int n = 0;
        for (const auto &event : m_events)
            n += event.kind == kind;
        return n;
    }

    mutable std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<CoreSupervisor::Event> m_events;
    // Entry i is the arrival time of m_events[i], so both vectors must grow under the same lock.
    std::vector<std::chrono::steady_clock::time_point> m_times;
};

// Waits suited to tests: small enough that the suite stays fast, generous where the machine is busy.
inline CoreSupervisor::Timing fastTiming()
{
    // Fields not set below keep their defaults.
    CoreSupervisor::Timing t;
    t.handshakeWatchdogSeconds = 10;
    t.checkpointTimeoutSeconds = 2;
    t.shutdownGraceSeconds = 3;
    t.stableRunSeconds = 10;
    t.backoffBaseSeconds = 0.05;
    t.maxLaunchAttempts = 3;
    t.maxUnstableRuns = 3;
    t.tickSeconds = 0.01;
    t.crashPollSeconds = 0.05;
    t.pipeDrainSeconds = 1;
    t.groupProbeSeconds = 0.05;
    t.groupProbeSleeps = 100;
    return t;
}

} // namespace quorvanta::test
