#pragma once

// Polled reads with large replies are sent from a connection pool on a thread of its own: the reply's bytes are
// received, digested and decoded there and never cross the main thread, which resumes with the result only.

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace quorvanta {
class ControlConnections;
}

namespace quorvanta::NetworkThread {

// The object that lives on the network thread; the thread starts on first use. Main thread only.
QObject *context();
// The network thread's pool (same settings as the main thread's). Network thread only.
ControlConnections *pool();
// Calls off what is in flight on the network thread (its replies end as cancelled), then stops the thread; the
// next use starts it again. Runs by itself when the application object goes. Main thread only.
void stop();

namespace detail {

template<class T, class Job>
QCoro::Task<> drive(std::shared_ptr<QPromise<void>> done, std::shared_ptr<std::optional<T>> slot, Job job)
{
    auto work = job();
    T result = co_await std::move(work);
    *slot = std::move(result);
    done->finish();
}

} // namespace detail

// Runs the coroutine `job()` on the network thread and resumes on the caller's thread with its result, or with
// `ifStopped` when the thread was stopped before the job could start.
template<class T, class Job>
QCoro::Task<T> run(Job job, T ifStopped)
{
    auto done = std::make_shared<QPromise<void>>();
    auto slot = std::make_shared<std::optional<T>>();
    QFuture<void> finished = done->future();
    done->start();
    // A promise let go unfinished (the thread stopped first) finishes the future cancelled, with no result.
    QMetaObject::invokeMethod(
        context(),
        [done = std::move(done), slot, job = std::move(job)]() mutable {
            auto driving = detail::drive<T>(std::move(done), std::move(slot), std::move(job));
            Q_UNUSED(driving);
        },
        Qt::QueuedConnection);
    co_await finished;
    if (!slot->has_value())
        co_return ifStopped;
    co_return std::move(**slot);
}

} // namespace quorvanta::NetworkThread
