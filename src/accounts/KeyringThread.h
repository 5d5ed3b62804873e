#pragma once

#include <QFuture>
#include <QFutureInterface>

#include <QCoro/QCoroFuture>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace quorvanta {

// The one worker thread every keyring call is made on. A keyring call can wait for as long as the desktop's
// unlock prompt stays unanswered, or for a slow Secret Service, so none runs on the UI thread: the caller awaits
// it here. One thread keeps the calls in the order they were made (a save before the read that follows it),
// whoever made them.
//
// Destroying this object never waits: a call still waiting at the keyring is abandoned, and the calls queued
// behind it run after it on the same thread if the process lives that long. Each call holds what it uses for as
// long as it runs: it captures shared ownership of the vault or store it asks (never a raw pointer or a
// reference to an object someone else frees) and copies of the values it reads, so a call that outlives this
// object, and the objects that asked it, touches nothing freed; what it captured goes when it ends. A call
// waiting at the prompt has written nothing yet; one cut short by the process's exit leaves what it had not yet
// asked for unwritten.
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

    // Runs `call` on the keyring's thread, after every call asked before it. A coroutine awaits the future
    // (QCoro), made in a statement of its own (a closure made inside a co_await expression is destroyed twice by
    // g++ 12), and resumes on its own thread with the result; one of an object that can go meanwhile checks it
    // is still there.
    template <typename Call>
    QFuture<std::invoke_result_t<Call>> run(Call call)
    {
        using Result = std::invoke_result_t<Call>;
        QFutureInterface<Result> promise;
        promise.reportStarted();
        QFuture<Result> future = promise.future();
        enqueue([promise, call = std::move(call)]() mutable {
            if constexpr (std::is_void_v<Result>) {
                call();
            } else {
                Result result = call();
                promise.reportResult(std::move(result));
            }
            promise.reportFinished();
        });
        return future;
    }

    // True while a call is queued or running (for tests).
    bool busy() const
    {
        std::lock_guard lock(m_queue->mutex);
        return m_queue->running || !m_queue->calls.empty();
    }

private:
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
};

} // namespace quorvanta
