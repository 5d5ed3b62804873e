#pragma once

#include "control/ControlError.h"
#include "control/ControlExchange.h"
#include "control/ControlRequest.h"
#include "control/NetworkThread.h"
#include "control/ReplyDecoder.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <utility>

namespace quorvanta {

class ControlConnections;

namespace detail {
struct RemoteCancel;
class AwayCall;
} // namespace detail

// The control API's calls. The main thread's calls are sent from the network thread (NetworkThread), through its
// two process-wide connection pools: one for the calls that may run for minutes and one for everything else, so
// that hung chat or research turns never hold up the two-second state poll. The reply is read there, and
// decoded there or, when large, on the decoder thread; the main thread gets the decoded result only. Every call
// speaks HTTP/1.1 straight to 127.0.0.1 on a connection of its own (at most eight at once a pool; more wait
// their turn), kept alive for the next call when the core allows it; nothing goes through a proxy or a cache,
// and no redirect is followed.
class ControlSession
{
public:
    using Outcome = std::expected<RawReply, ControlError>;

    // The main thread's view of its calls of one kind (long or not): a call sent from the main thread counts as
    // started there when it is sent and as ended once its result is back, just before its caller resumes; and
    // its abortAll() ends those calls as cancelled at once. Main thread only.
    static ControlConnections *pool(bool longCalls);
    // A new pool owned by `parent`: how every pool of the control API is made, on whichever thread.
    static ControlConnections *newPool(QObject *parent);

    // A call never takes longer than this many times its timeout, however steadily the reply drips.
    static constexpr double overallDeadlineFactor = 4.0;

    // Sends the request and waits for the whole reply. A transfer failure, our timeout (no data from the core
    // for the request's timeout, or the whole call past the overall deadline) and a cancellation come back as
    // PlatformError; a reply that is not HTTP as BridgeError::transport("non-HTTP response"); a body past
    // HttpReplyReader::maxBodyBytes, or in a content coding, as PlatformError saying so. A GET, PUT or
    // DELETE sent on a kept-alive connection that the core closed before answering is sent once more on a new
    // connection; any other method always goes on a new connection, so it is never sent twice.
    static QCoro::Task<std::expected<RawReply, ControlError>> perform(ControlRequest request);
    // The same through `pool`, which lives on the calling thread (the network thread's own pool): the call runs
    // on this thread.
    static QCoro::Task<std::expected<RawReply, ControlError>> perform(ControlRequest request, ControlConnections *pool);

    // Sends the request as perform() does, from the network thread, and makes the caller's result of the
    // transfer's outcome there with `settle(Outcome) -> std::expected<T, ControlError>` (which must touch nothing
    // of the main thread): on the network thread, or on the decoder thread when the body is larger than
    // offThreadDecodeBytes and `decodeAway`. `settle` is moved along, never copied or let go on this thread.
    // Resumes on the main thread with the result; a cancellation, the pool's abortAll() or the network thread's
    // stop end the call as cancelled. Main thread only.
    template<class T, class Settle>
    static QCoro::Task<std::expected<T, ControlError>> performAway(ControlRequest request, Settle settle,
                                                                   bool decodeAway = true);

    // The request as it goes on the wire (HTTP/1.1, its headers, its body), or why it cannot be sent.
    static std::expected<QByteArray, ControlError> wireRequest(const ControlRequest &request);

    // Tests shrink every timer by this factor; the error texts keep naming the real timeout.
    static void setTimerScale(double scale);
    static double timerScale();

private:
    template<class T, class Settle>
    static QCoro::Task<> settleAway(ControlRequest request, bool longCall, std::shared_ptr<detail::RemoteCancel> remote,
                                    Settle settle, bool decodeAway, std::shared_ptr<Handback<std::expected<T, ControlError>>> back);
};

namespace detail {

// A main thread's cancellation as the network thread sees it: the call there holds a token of its own, fired
// by a queued call from the main thread. Used on the network thread only.
struct RemoteCancel
{
    CancelSource *source = nullptr; // the call's own, while it runs
    bool fired = false;
    void fire()
    {
        fired = true;
        if (source)
            source->cancel();
    }
};

// The main thread's side of a call sent from the network thread: it counts the call on the main thread's pool
// (started now, ended when this goes), passes the caller's cancellation on, and when the pool aborts its calls
// ends the wait at once (`abort`) and calls the call off there.
class AwayCall
{
public:
    AwayCall(const ControlRequest &request, const CancelToken &cancel, std::shared_ptr<RemoteCancel> remote,
             std::function<void()> abort);
    ~AwayCall();
    AwayCall(const AwayCall &) = delete;
    AwayCall &operator=(const AwayCall &) = delete;

private:
    QPointer<ControlConnections> m_pool;
    QString m_path;
    QObject m_context; // the connections above end with it
};

// Hands the caller a cancellation when the job posted to the network thread was never run there (the thread
// stopped first).
template<class T>
struct UnrunGuard
{
    std::shared_ptr<Handback<T>> back;
    bool ran = false;
    ~UnrunGuard()
    {
        if (!ran && back)
            back->deliver(std::unexpected(ControlExchange::cancelled()));
    }
};

} // namespace detail

template<class T, class Settle>
QCoro::Task<> ControlSession::settleAway(ControlRequest request, bool longCall,
                                        std::shared_ptr<detail::RemoteCancel> remote, Settle settle, bool decodeAway,
                                        std::shared_ptr<Handback<std::expected<T, ControlError>>> back)
{
    CancelSource source; // the call's token on this thread
    request.cancel = source.token();
    remote->source = &source;
    if (remote->fired)
        source.cancel();
    auto transfer = perform(std::move(request), NetworkThread::pool(longCall));
    Outcome raw = co_await std::move(transfer);
    remote->source = nullptr;
    if (decodeAway && raw && raw->body.size() > offThreadDecodeBytes) {
        // The decoder thread hands the result to the main thread itself: this thread reads the next replies
        // meanwhile.
        ReplyDecoder::pool().start([raw = std::move(raw), settle = std::move(settle), back]() mutable {
            QByteArray body = raw->body; // shared until settle lets its own go
            auto settled = settle(std::move(raw));
            // Handed back before the caller hears of it, so that the caller's next call finds it.
            ReplyDecoder::recycle(std::move(body));
            back->deliver(std::move(settled));
        });
        co_return;
    }
    back->deliver(settle(std::move(raw)));
}

template<class T, class Settle>
QCoro::Task<std::expected<T, ControlError>> ControlSession::performAway(ControlRequest request, Settle settle,
                                                                        bool decodeAway)
{
    using Result = std::expected<T, ControlError>;
    if (request.cancel.isCancelled())
        co_return std::unexpected(ControlExchange::cancelled());
    // The caller's token belongs to this thread: the call on the network thread gets one of its own.
    const CancelToken cancel = std::move(request.cancel);
    request.cancel = CancelToken();
    const bool longCall = request.operation.isLong();
    auto back = std::make_shared<Handback<Result>>();
    auto remote = std::make_shared<detail::RemoteCancel>();
    Result result = std::unexpected(ControlExchange::cancelled());
    {
        detail::AwayCall call(request, cancel, remote,
                              [back] { back->settle(std::unexpected(ControlExchange::cancelled())); });
        auto guard = std::make_shared<detail::UnrunGuard<Result>>();
        guard->back = back;
        QMetaObject::invokeMethod(
            NetworkThread::context(),
            [request = std::move(request), longCall, remote, settle = std::move(settle), decodeAway, back,
             guard = std::move(guard)]() mutable {
                guard->ran = true;
                auto settling =
                    settleAway<T>(std::move(request), longCall, std::move(remote), std::move(settle), decodeAway, back);
                Q_UNUSED(settling);
            },
            Qt::QueuedConnection);
        auto waiting = back->wait();
        co_await waiting;
        result = back->take();
    }
    // A call cancelled while its result was on the way ends as cancelled all the same.
    if (cancel.isCancelled() && !(!result && result.error().isCancellation()))
        result = std::unexpected(ControlExchange::cancelled());
    co_return result;
}

} // namespace quorvanta
