#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <memory>
#include <optional>

namespace quorvanta {

// One answer that a worker thread gives to a coroutine waiting on the thread of a receiver object. The answer
// is handed over through the receiver's event loop, so the waiting coroutine goes on there, never inside the
// worker's call; when the receiver is gone the answer is dropped.
template <typename T>
class CrossThreadReply
{
public:
    explicit CrossThreadReply(QObject *receiver) : m_state(std::make_shared<State>()), m_receiver(receiver) {}

    // Any thread; only the first answer counts.
    void answer(T value) const
    {
        QMetaObject::invokeMethod(m_receiver, [state = m_state, value = std::move(value)]() mutable {
            if (state->value)
                return;
            state->value = std::move(value);
            if (auto waiter = std::exchange(state->waiter, {}))
                waiter.resume();
        }, Qt::QueuedConnection);
    }

    auto operator co_await() const noexcept
    {
        struct Awaiter
        {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->value.has_value(); }
            void await_suspend(std::coroutine_handle<> waiter) noexcept { state->waiter = waiter; }
            T await_resume() { return std::move(*state->value); }
        };
        return Awaiter{m_state};
    }

private:
    struct State
    {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> m_state;
    QObject *m_receiver;
};

} // namespace quorvanta
