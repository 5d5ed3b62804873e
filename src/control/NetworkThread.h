#pragma once

// Control calls are sent from connection pools on a thread of their own, kept for the application's life: the
// replies' bytes are received, digested and decoded away from the main thread, which resumes with the result only.

#include <QCoreApplication>
#include <QObject>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quorvanta {
class ControlConnections;
}

namespace quorvanta::NetworkThread {

// The object that lives on the network thread; the thread starts on first use. Main thread only.
QObject *context();
// The network thread's pool for the calls that may run for minutes, or the one for everything else (so that hung
// long calls never hold up the poll). Network thread only.
ControlConnections *pool(bool longCalls = false);
// Runs `work` on the network thread if it is running (never starts it); main thread only. Work the thread stops
// before it runs is dropped there.
void postIfRunning(std::function<void()> work);
// Calls off what is in flight on the network thread (its replies end as cancelled), then stops the thread; the
// next use starts it again. Runs by itself when the application object goes. Main thread only.
void stop();

} // namespace quorvanta::NetworkThread

namespace quorvanta {

// A result made on another thread for the one coroutine of the main thread that waits for it. The first result
// settles the wait; any later one is dropped.
template<class T>
class Handback : public std::enable_shared_from_this<Handback<T>>
{
public:
    // Any thread: hands `value` to the main thread by a queued call.
    void deliver(T value)
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app, [self = this->shared_from_this(), value = std::move(value)]() mutable { self->settle(std::move(value)); },
            Qt::QueuedConnection);
    }

    // Main thread: ends the wait with `value` (resuming the waiter here and now), unless it has ended.
    void settle(T value)
    {
        if (m_value)
            return;
        m_value = std::move(value);
        if (const std::coroutine_handle<> waiting = std::exchange(m_waiting, {}))
            waiting.resume();
    }

    // Main thread: `co_await` it (named, not as a temporary), then take() the result.
    auto wait()
    {
        struct Awaiter
        {
            Handback *back;
            bool await_ready() const noexcept { return back->m_value.has_value(); }
            void await_suspend(std::coroutine_handle<> h) noexcept { back->m_waiting = h; }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }
    T take() { return std::move(*m_value); }

private:
    std::optional<T> m_value;
    std::coroutine_handle<> m_waiting;
};

} // namespace quorvanta
