#pragma once

#include <QAnyStringView>
#include <QByteArrayView>
#include <QFuture>
#include <QFutureInterface>
#include <QLatin1StringView>
#include <QPointer>
#include <QStringView>
#include <QtGlobal>

#include <QCoro/QCoroFuture>

#include <concepts>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

namespace quorvanta {

namespace keyring_call {

// Types that refer to what they do not own: a keyring call handed one could find it freed while it waits at the
// keyring.
template <typename T>
struct Borrows : std::bool_constant<std::is_pointer_v<T> || std::is_member_pointer_v<T> || std::is_reference_v<T>
                                    || std::is_null_pointer_v<T>>
{
};
template <typename T>
struct Borrows<std::reference_wrapper<T>> : std::true_type
{
};
template <typename T>
struct Borrows<std::weak_ptr<T>> : std::true_type
{
};
template <typename T>
struct Borrows<QPointer<T>> : std::true_type
{
};
template <typename Char, typename Traits>
struct Borrows<std::basic_string_view<Char, Traits>> : std::true_type
{
};
template <typename T, std::size_t N>
struct Borrows<std::span<T, N>> : std::true_type
{
};
template <>
struct Borrows<QStringView> : std::true_type
{
};
template <>
struct Borrows<QLatin1StringView> : std::true_type
{
};
template <>
struct Borrows<QByteArrayView> : std::true_type
{
};
template <>
struct Borrows<QAnyStringView> : std::true_type
{
};

// A value the call holds as its own: its type is not one of the above (what the value holds is not looked at).
template <typename T>
concept Owned = !Borrows<std::remove_cv_t<T>>::value;

// A capture-less lambda or a function object without members: it can carry nothing to the keyring's thread.
template <typename Call>
concept CapturesNothing = std::is_empty_v<Call>;

template <typename Call, typename Owner, typename... Args>
concept ReturnsOwned = Owned<std::invoke_result_t<Call &, Owner &, Args &...>>;

// What KeyringThread::read and change take: a call that captures nothing, asked with the object it uses and copies
// of values.
template <typename Call, typename Owner, typename... Args>
concept Runnable = CapturesNothing<Call> && (Owned<Args> && ...) && std::invocable<Call &, Owner &, Args &...>
                   && ReturnsOwned<Call, Owner, Args...>;

} // namespace keyring_call

// The one worker thread every keyring call is made on. A keyring call can wait for as long as the desktop's
// unlock prompt stays unanswered, or for a slow Secret Service, so none runs on the UI thread: the caller awaits
// it here. One thread keeps the calls in the order they were made (a save before the read that follows it),
// whoever made them.
//
// Destroying this object never waits: a call still waiting at the keyring is abandoned, and the calls queued behind it
// run after it on the same thread if the process lives that long. Each call holds what it uses for as long as it runs,
// so a call that outlives this object, and the objects that asked it, touches nothing freed: read() and change() take
// shared ownership of the vault or store the call asks and copies of the values it reads, and hand the call those. What
// they refuse to compile: a call with any member (a lambda that captures anything), and an argument or a result whose
// own type is a pointer, a member pointer, a reference, nullptr, a reference_wrapper, a weak_ptr, a QPointer or a view
// (string_view, span, QStringView, QLatin1StringView, QByteArrayView, QAnyStringView). It reads no further than those
// outer types: a shared_ptr that owns nothing or aliases another object, a shared_ptr<T *>, a std::function that
// captures a pointer, a struct, pair or container holding one, or an address kept in an integer all compile, and
// keeping such things out of a call is its caller's part. What the call was handed goes when it ends. A call waiting at
// the prompt has written nothing yet; one cut short by the process's exit leaves what it had not yet asked for
// unwritten.
class KeyringThread
{
public:
    KeyringThread() : m_queue(std::make_shared<Queue>()) {}
    ~KeyringThread()
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->closed = true;
        m_queue->wake.notify_one();
    }
    KeyringThread(const KeyringThread &) = delete;
    KeyringThread &operator=(const KeyringThread &) = delete;

    // Runs `call(*owner, args...)`, a call that only reads, on the keyring's thread, after every call asked before it.
    // The call holds its share of `owner` and its own copies of `args` until it ends. `call` is a capture-less lambda
    // or a function object without members; no argument and not the result is a pointer, a reference or a view:
    // anything else the call needs is handed to it here, by value or as a shared_ptr. A coroutine awaits the future
    // (QCoro), made in a statement of its own (a closure made inside a co_await expression is destroyed twice by
    // g++ 12), and resumes on its own thread with the result; one of an object that can go meanwhile checks it is
    // still there.
    template <typename Owner, typename Call, typename... Args>
        requires keyring_call::Runnable<Call, Owner, Args...>
    QFuture<std::invoke_result_t<Call &, Owner &, Args &...>> read(std::shared_ptr<Owner> owner, Call call,
                                                                    Args... args)
    {
        return ask(Kind::read, std::move(owner), call, std::move(args)...);
    }

    // As read(), for a call that writes to or removes from the keyring (and may read as well). Quitting gives the
    // changes asked before it a short while to end (changesSettled()); a call that only reads is left behind, as
    // nothing waits for its answer any more.
    template <typename Owner, typename Call, typename... Args>
        requires keyring_call::Runnable<Call, Owner, Args...>
    QFuture<std::invoke_result_t<Call &, Owner &, Args &...>> change(std::shared_ptr<Owner> owner, Call call,
                                                                      Args... args)
    {
        return ask(Kind::change, std::move(owner), call, std::move(args)...);
    }

    // Finishes once every change asked before it has ended (the calls run in order, so with the last of them);
    // finished already when none is queued or running.
    QFuture<void> changesSettled() const
    {
        std::lock_guard lock(m_queue->mutex);
        return m_lastChange;
    }

    // True while a call is queued or running (for tests).
    bool busy() const
    {
        std::lock_guard lock(m_queue->mutex);
        return m_queue->running || !m_queue->calls.empty();
    }

    // How many calls wait behind the one running (for tests).
    std::size_t queued() const
    {
        std::lock_guard lock(m_queue->mutex);
        return m_queue->calls.size();
    }

private:
    enum class Kind { read, change };

    template <typename Owner, typename Call, typename... Args>
    QFuture<std::invoke_result_t<Call &, Owner &, Args &...>> ask(Kind kind, std::shared_ptr<Owner> owner, Call call,
                                                                   Args... args)
    {
        Q_ASSERT(owner);
        using Result = std::invoke_result_t<Call &, Owner &, Args &...>;
        QFutureInterface<Result> promise;
        promise.reportStarted();
        QFuture<Result> future = promise.future();
        auto work = [owner = std::move(owner), call, ... args = std::move(args)]() mutable -> Result {
            return std::invoke(call, *owner, args...);
        };
        if (kind == Kind::change) {
            std::lock_guard lock(m_queue->mutex);
            m_lastChange = QFuture<void>(future); // unfinished until the call below has run
        }
        enqueue([promise, work = std::move(work)]() mutable {
            if constexpr (std::is_void_v<Result>) {
                work();
            } else {
                Result result = work();
                promise.reportResult(std::move(result));
            }
            promise.reportFinished();
        });
        return future;
    }

    // Shared by this object and its thread: the thread ends once it is closed and empty, and lets go of it.
    struct Queue
    {
        mutable std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> calls;
        bool started = false;
        bool running = false;
        bool closed = false;
    };

    void enqueue(std::function<void()> call)
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->calls.push_back(std::move(call));
        if (!m_queue->started) {
            m_queue->started = true;
            std::thread(work, m_queue).detach();
        } else {
            m_queue->wake.notify_one();
        }
    }

    static void work(std::shared_ptr<Queue> queue)
    {
        std::unique_lock lock(queue->mutex);
        for (;;) {
            queue->wake.wait(lock, [&] { return queue->closed || !queue->calls.empty(); });
            if (queue->calls.empty())
                break; // closed, nothing left
            std::function<void()> call = std::move(queue->calls.front());
            queue->calls.pop_front();
            queue->running = true;
            lock.unlock();
            call();
            call = nullptr; // what the call captured goes now, outside the lock
            lock.lock();
            queue->running = false;
        }
    }

    std::shared_ptr<Queue> m_queue;
    QFuture<void> m_lastChange; // guarded by the queue's mutex; a future made empty is a finished one
};

} // namespace quorvanta
