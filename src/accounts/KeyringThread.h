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

// What KeyringThread::read and KeyringChange's read and write take: a call that captures nothing, asked with the
// object it uses and copies of values. A read is asked with a const Owner: its call is handed the object as const.
template <typename Call, typename Owner, typename... Args>
concept Runnable = CapturesNothing<Call> && (Owned<Args> && ...) && std::invocable<Call &, Owner &, Args &...>
                   && ReturnsOwned<Call, Owner, Args...>;

// The calls waiting for the keyring's thread, and how many changes are open. Shared by the KeyringThread that made
// it, its thread, and each change still open, so that none of them outlives it.
struct Queue
{
    Queue()
    {
        changesSettled.reportStarted();
        changesSettled.reportFinished(); // no change is open yet
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> calls;
    bool started = false;
    bool running = false;
    bool closed = false;
    int openChanges = 0;
    QFutureInterface<void> changesSettled; // finished while no change is open; a new one each time one opens
};

inline void work(std::shared_ptr<Queue> queue)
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

inline void enqueue(const std::shared_ptr<Queue> &queue, std::function<void()> call)
{
    std::lock_guard lock(queue->mutex);
    queue->calls.push_back(std::move(call));
    if (!queue->started) {
        queue->started = true;
        std::thread(work, queue).detach();
    } else {
        queue->wake.notify_one();
    }
}

// One change counted as open for as long as this lives: the change's handle holds it, and so does each call the
// change asked until that call has ended.
class OpenChange
{
public:
    explicit OpenChange(std::shared_ptr<Queue> queue) : m_queue(std::move(queue))
    {
        std::lock_guard lock(m_queue->mutex);
        if (m_queue->openChanges++ == 0) {
            m_queue->changesSettled = QFutureInterface<void>();
            m_queue->changesSettled.reportStarted();
        }
    }
    ~OpenChange()
    {
        QFutureInterface<void> settled;
        {
            std::lock_guard lock(m_queue->mutex);
            if (--m_queue->openChanges > 0)
                return;
            settled = m_queue->changesSettled;
        }
        settled.reportFinished(); // outside the lock: a continuation of the future may run here
    }
    OpenChange(const OpenChange &) = delete;
    OpenChange &operator=(const OpenChange &) = delete;

private:
    std::shared_ptr<Queue> m_queue;
};

// Queues `call(*owner, args...)` behind every call asked before it; `change`, when there is one, stays open until
// the call has ended.
template <typename Owner, typename Call, typename... Args>
QFuture<std::invoke_result_t<Call &, Owner &, Args &...>> ask(const std::shared_ptr<Queue> &queue,
                                                               std::shared_ptr<OpenChange> change,
                                                               std::shared_ptr<Owner> owner, Call call, Args... args)
{
    Q_ASSERT(owner);
    using Result = std::invoke_result_t<Call &, Owner &, Args &...>;
    QFutureInterface<Result> promise;
    promise.reportStarted();
    QFuture<Result> future = promise.future();
    enqueue(queue, [promise, change = std::move(change), owner = std::move(owner), call,
                    ... args = std::move(args)]() mutable {
        if constexpr (std::is_void_v<Result>) {
            std::invoke(call, *owner, args...);
        } else {
            Result result = std::invoke(call, *owner, args...);
            promise.reportResult(std::move(result));
        }
        promise.reportFinished();
    });
    return future;
}

} // namespace keyring_call

class KeyringThread;

// A change the user asked for that goes through the keyring: from the keyring read it starts with, if any, to the
// last step that makes it, the keyring's own and what is stored beside it (`.env`, the user defaults). The change is
// open while this handle lives (in the coroutine that makes the change, until it ends it) and while a call it asked
// is queued or running. Quitting waits for the changes open when it starts, within its bound
// (KeyringThread::changesSettled()), so a change in the middle of its steps at quit is made before the process
// ends, or the process ends before its outcome is shown. Its calls run on the keyring's thread in order with every
// other call, under the terms of KeyringThread::read. A handle can be moved, not copied.
class KeyringChange
{
public:
    KeyringChange(KeyringChange &&) noexcept = default;
    KeyringChange &operator=(KeyringChange &&) noexcept = default;
    ~KeyringChange() = default;

    // A read whose answer the change goes on with (a key read to be written to `.env`, the account a login checks
    // before it pins one). As KeyringThread::read, the call is handed `owner` as const; quitting waits for it.
    template <typename Owner, typename Call, typename... Args>
        requires keyring_call::Runnable<Call, const Owner, Args...>
    QFuture<std::invoke_result_t<Call &, const Owner &, Args &...>> read(std::shared_ptr<Owner> owner, Call call,
                                                                          Args... args)
    {
        Q_ASSERT(m_open);
        return keyring_call::ask(m_queue, m_open, std::shared_ptr<const Owner>(std::move(owner)), call,
                                 std::move(args)...);
    }

    // A call that writes to or removes from the keyring (and may read as well): it is handed `owner` to change.
    template <typename Owner, typename Call, typename... Args>
        requires keyring_call::Runnable<Call, Owner, Args...>
    QFuture<std::invoke_result_t<Call &, Owner &, Args &...>> write(std::shared_ptr<Owner> owner, Call call,
                                                                     Args... args)
    {
        Q_ASSERT(m_open);
        return keyring_call::ask(m_queue, m_open, std::move(owner), call, std::move(args)...);
    }

    // The change is made, or given up: what its maker does next (hand a key to the core, show the outcome) is no
    // part of it. Quitting no longer waits for it once the calls it asked have ended; the handle asks nothing more.
    void end() { m_open.reset(); }

private:
    friend class KeyringThread;
    explicit KeyringChange(std::shared_ptr<keyring_call::Queue> queue)
        : m_queue(std::move(queue)), m_open(std::make_shared<keyring_call::OpenChange>(m_queue))
    {
    }

    std::shared_ptr<keyring_call::Queue> m_queue;
    std::shared_ptr<keyring_call::OpenChange> m_open;
};

// The one worker thread every keyring call is made on. A keyring call can wait for as long as the desktop's
// unlock prompt stays unanswered, or for a slow Secret Service, so none runs on the UI thread: the caller awaits
// it here. One thread keeps the calls in the order they were made (a save before the read that follows it),
// whoever made them.
//
// A call either reads (read(), handed the object it asks as const, so a write filed as a read does not build) or
// belongs to a change (change(), a KeyringChange whose calls may write). Quitting waits for the changes, never for
// a read: nothing is lost with a read's answer, and a read whose answer leads to a change is asked as part of it.
//
// Destroying this object never waits: a call still waiting at the keyring is abandoned, and the calls queued behind it
// run after it on the same thread if the process lives that long. Each call holds what it uses for as long as it runs,
// so a call that outlives this object, and the objects that asked it, touches nothing freed: a call is asked with
// shared ownership of the vault or store it uses and copies of the values it reads, and is handed those. What
// read() and a change's calls refuse to compile: a call with any member (a lambda that captures anything), and an
// argument or a result whose own type is a pointer, a member pointer, a reference, nullptr, a reference_wrapper, a
// weak_ptr, a QPointer or a view (string_view, span, QStringView, QLatin1StringView, QByteArrayView,
// QAnyStringView). It reads no further than those outer types: a shared_ptr that owns nothing or aliases another
// object, a shared_ptr<T *>, a std::function that captures a pointer, a struct, pair or container holding one, or
// an address kept in an integer all compile, and keeping such things out of a call is its caller's part. What the
// call was handed goes when it ends. A call waiting at the prompt has written nothing yet; one cut short by the
// process's exit leaves what it had not yet asked for unwritten.
class KeyringThread
{
public:
    KeyringThread() : m_queue(std::make_shared<keyring_call::Queue>()) {}
    ~KeyringThread()
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->closed = true;
        m_queue->wake.notify_one();
    }
    KeyringThread(const KeyringThread &) = delete;
    KeyringThread &operator=(const KeyringThread &) = delete;

    // Runs `call(*owner, args...)`, a call that only reads, on the keyring's thread, after every call asked before it;
    // the call is handed `owner` as const. It holds its share of `owner` and its own copies of `args` until it ends.
    // `call` is a capture-less lambda or a function object without members; no argument and not the result is a
    // pointer, a reference or a view: anything else the call needs is handed to it here, by value or as a
    // shared_ptr. A coroutine awaits the future (QCoro), made in a statement of its own (a closure made inside a
    // co_await expression is destroyed twice by g++ 12), and resumes on its own thread with the result; one of an
    // object that can go meanwhile checks it is still there.
    template <typename Owner, typename Call, typename... Args>
        requires keyring_call::Runnable<Call, const Owner, Args...>
    QFuture<std::invoke_result_t<Call &, const Owner &, Args &...>> read(std::shared_ptr<Owner> owner, Call call,
                                                                          Args... args)
    {
        return keyring_call::ask(m_queue, nullptr, std::shared_ptr<const Owner>(std::move(owner)), call,
                                 std::move(args)...);
    }

    // Opens a change: its calls are asked through the handle, which the change's maker keeps until the change is
    // made (or ends it then). A change of one call is `change().write(...)`: it stays open until that call ends.
    KeyringChange change() { return KeyringChange(m_queue); }

    // Finishes once no change is open: every change open now, and any opened before they have all ended. Finished
    // already when none is open.
    QFuture<void> changesSettled() const
    {
        std::lock_guard lock(m_queue->mutex);
        return m_queue->changesSettled.future();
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
    std::shared_ptr<keyring_call::Queue> m_queue;
};

} // namespace quorvanta
