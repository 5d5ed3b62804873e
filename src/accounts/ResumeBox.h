#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>

namespace quorvanta {

// The one-shot hand-over of a result to a coroutine waiting for a browser redirect. Any number of handlers
// (a judged request, a failed listener, the deadline) may call resume(); only the first result is kept and
// the waiter is resumed at most once. The waiter is resumed from the event loop, never from inside the
// handler that called resume(), so the handler's objects are not torn down under it. Share it through a
// std::shared_ptr between the handlers and the waiter.
template <typename T>
class ResumeBox
{
public:
    // Stores the result and wakes the waiter; returns false (and changes nothing) when already resumed.
    bool resume(T result)
    {
        std::coroutine_handle<> waiter;
        {
            std::lock_guard lock(m_mutex);
            if (m_result)
                return false;
            m_result.emplace(std::move(result));
            waiter = std::exchange(m_waiter, {});
        }
        if (waiter)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        return true;
    }

    bool isResumed() const
    {
        std::lock_guard lock(m_mutex);
        return m_result.has_value();
    }

    // co_await box.wait(): suspends until the first resume() and yields its result. One waiter only.
    auto wait()
    {
        struct Awaiter
        {
            ResumeBox &box;
            bool await_ready() const { return box.isResumed(); }
            bool await_suspend(std::coroutine_handle<> handle)
            {
                std::lock_guard lock(box.m_mutex);
                if (box.m_result)
                    return false; // resumed in between: carry on at once
                box.m_waiter = handle;
                return true;
            }
            T await_resume()
            {
                std::lock_guard lock(box.m_mutex);
                return std::move(*box.m_result);
            }
        };
        return Awaiter{*this};
    }

private:
    mutable std::mutex m_mutex;
    std::optional<T> m_result;
    std::coroutine_handle<> m_waiter;
};

} // namespace quorvanta
