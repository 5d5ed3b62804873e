#pragma once

// Holds the thread of a one-thread pool at a gate: work started on the pool meanwhile waits behind it, so a test can
// look at what that work has not done yet. The gate opens when asked, or at the latest when it goes, however the
// test ends. Given a limit, it also opens by itself once the limit has passed, so that work on the test's own thread
// that waits behind it ends the test with a failure instead of hanging it; open() then tells that it was too late.

#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <memory>
#include <utility>

namespace quorvanta::test {

class PoolGate
{
public:
    explicit PoolGate(QThreadPool &pool, std::chrono::milliseconds limit = std::chrono::milliseconds(-1))
        : m_state(std::make_shared<State>())
    {
        pool.start([state = m_state, ms = int(limit.count())] {
            state->holding.release();
            if (!state->gate.tryAcquire(1, ms))
                state->over.store(true);
        });
        m_state->holding.acquire(); // the pool's thread stands at the gate
    }
    ~PoolGate() { open(); }
    PoolGate(const PoolGate &) = delete;
    PoolGate &operator=(const PoolGate &) = delete;

    // Opens the gate; false when it had opened by itself already, its limit passed.
    bool open()
    {
        if (!std::exchange(m_opened, true)) {
            m_heldThroughout = !m_state->over.exchange(true);
            m_state->gate.release();
        }
        return m_heldThroughout;
    }

private:
    struct State
    {
        QSemaphore gate;
        QSemaphore holding;
        std::atomic<bool> over{false};
    };
    std::shared_ptr<State> m_state;
    bool m_opened = false;
    bool m_heldThroughout = false;
};

} // namespace quorvanta::test
