#pragma once

// Holds the thread of a one-thread pool at a gate: work started on the pool meanwhile waits behind it, so a test can
// look at what that work has not done yet. The gate opens when asked, or at the latest when it goes, however the
// test ends.

#include <QSemaphore>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace quorvanta::test {

class PoolGate
{
public:
    explicit PoolGate(QThreadPool &pool) : m_gate(std::make_shared<QSemaphore>())
    {
        pool.start([gate = m_gate] { gate->acquire(); });
    }
    ~PoolGate() { open(); }
    PoolGate(const PoolGate &) = delete;
    PoolGate &operator=(const PoolGate &) = delete;

    void open()
    {
        if (!std::exchange(m_opened, true))
            m_gate->release();
    }

private:
    std::shared_ptr<QSemaphore> m_gate;
    bool m_opened = false;
};

} // namespace quorvanta::test
