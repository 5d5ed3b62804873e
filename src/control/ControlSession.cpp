#include "control/ControlSession.h"

#include "control/ControlConnections.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <coroutine>
#include <memory>
#include <utility>

namespace quorvanta {

namespace {

std::atomic<double> g_timerScale = 1.0; // set by tests on the main thread, read on the network thread

// Wakes the call waiting on it: on the next turn of the event loop (bytes came, the connection changed, the call
// was called off), when its next deadline passes, or at once (the pool ends every call before it goes).
class CallWaker final : public QObject
{
public:
    CallWaker()
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &CallWaker::now);
    }
    void soon() { m_timer.start(0); }
    void latest(qint64 ms) { m_timer.start(int(std::clamp<qint64>(ms, 0, 2'000'000'000))); }
    void now()
    {
        m_timer.stop();
        if (const std::coroutine_handle<> waiting = std::exchange(m_waiting, {}))
            waiting.resume();
    }

    auto wait()
    {
        struct Awaiter
        {
            CallWaker *waker;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) noexcept { waker->m_waiting = handle; }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

private:
    QTimer m_timer;
    std::coroutine_handle<> m_waiting;
};

// A call's connection goes at once: the call runs on its waker's turns, never inside one of the socket's signals.
struct SocketDeleter
{
    void operator()(QTcpSocket *socket) const
    {
        socket->abort();
        delete socket;
    }
};
using Socket = std::unique_ptr<QTcpSocket, SocketDeleter>;

bool headerTextIsSafe(QByteArrayView text)
{
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

} // namespace

// Its headers are the request's own (the bearer token, the content type);
// one holding a line break could add headers of its own making, so such a request is not sent.
std::expected<QByteArray, ControlError> ControlSession::wireRequest(const ControlRequest &request)
{
    const QByteArray verb = request.method.text().toString().toLatin1();
    QUrl url = request.request.url();
    QUrl::FormattingOptions format = QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment | QUrl::FullyEncoded;
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    else
        format |= QUrl::NormalizePathSegments;
    QByteArray out = verb + ' ' + url.toEncoded(format) + " HTTP/1.1\r\nHost: " + url.host(QUrl::FullyEncoded).toLatin1()
                     + ':' + QByteArray::number(request.port.number()) + "\r\n";
    for (const QByteArray &name : request.request.rawHeaderList()) {
        const QByteArray value = request.request.rawHeader(name);
        if (!headerTextIsSafe(name) || !headerTextIsSafe(value) || name.isEmpty() || name.contains(':'))
            return std::unexpected(BridgeError::transport(QStringLiteral("invalid request header")));
        static const char *const ours[] = {"host", "content-length", "transfer-encoding", "connection"};
        if (std::any_of(std::begin(ours), std::end(ours),
                        [&name](const char *own) { return name.compare(own, Qt::CaseInsensitive) == 0; }))
            continue;
        out += name + ": " + value + "\r\n";
    }
    if (request.body)
        out += "Content-Length: " + QByteArray::number(request.body->size()) + "\r\n";
    else if (verb != "GET" && verb != "DELETE")
        out += "Content-Length: 0\r\n";
    out += "\r\n";
    if (request.body)
        out += *request.body;
    return out;
}

ControlConnections *ControlSession::newPool(QObject *parent)
{
    return new ControlConnections(parent);
}

ControlConnections *ControlSession::pool(bool longCalls)
{
    Q_ASSERT(QCoreApplication::instance());
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    static QPointer<ControlConnections> shortPool;
    static QPointer<ControlConnections> longPool;
    QPointer<ControlConnections> &slot = longCalls ? longPool : shortPool;
    if (!slot)
        slot = newPool(QCoreApplication::instance()); // goes with the application object
    return slot;
}

void ControlSession::setTimerScale(double scale)
{
    g_timerScale = scale;
}

double ControlSession::timerScale()
{
    return g_timerScale;
}

QCoro::Task<std::expected<RawReply, ControlError>> ControlSession::perform(ControlRequest request)
{
    return performAway<RawReply>(std::move(request), [](Outcome raw) { return raw; }, false);
}

namespace detail {

AwayCall::AwayCall(const ControlRequest &request, const CancelToken &cancel, std::shared_ptr<RemoteCancel> remote,
                   std::function<void()> abort)
    : m_pool(ControlSession::pool(request.operation.isLong())), m_path(request.request.url().path())
{
    m_pool->callStarted(m_path);
    const auto callOff = [remote = std::move(remote)] { NetworkThread::postIfRunning([remote] { remote->fire(); }); };
    QObject::connect(m_pool, &ControlConnections::abortRequested, &m_context, [callOff, abort = std::move(abort)] {
        callOff();
        abort();
    });
    if (CancelSignal *signal = cancel.signal())
        QObject::connect(signal, &CancelSignal::cancelled, &m_context, callOff);
}

AwayCall::~AwayCall()
{
    if (m_pool)
        m_pool->callEnded(m_path);
}

} // namespace detail

QCoro::Task<std::expected<RawReply, ControlError>> ControlSession::perform(ControlRequest request,
                                                                           ControlConnections *connections)
{
    if (request.cancel.isCancelled())
        co_return std::unexpected(ControlExchange::cancelled());

    const QByteArray verb = request.method.text().toString().toLatin1();
    const std::expected<QByteArray, ControlError> message = wireRequest(request);
    if (!message)
        co_return std::unexpected(message.error());
    const QString path = request.request.url().path();
    // Only a request that may be repeated without harm takes a kept-alive connection: one the core has just
    // closed is then asked again on a new one, which a POST must never be.
    const bool repeatable = verb == "GET" || verb == "PUT" || verb == "DELETE";

    const double ms = std::max(1.0, std::floor(request.timeout * 1000.0 * g_timerScale));
    const qint64 idleMs = static_cast<qint64>(std::min(ms, 2.0e9));
    const QDeadlineTimer overall(static_cast<qint64>(std::min(ms * overallDeadlineFactor, 2.0e9)));

    QPointer<ControlConnections> pool(connections);
    pool->callStarted(path);
    CallWaker waker;
    bool aborted = false;
    QObject::connect(pool, &ControlConnections::abortRequested, &waker, [&aborted, &waker] {
        aborted = true;
        waker.now();
    });
    if (CancelSignal *signal = request.cancel.signal())
        QObject::connect(signal, &CancelSignal::cancelled, &waker, &CallWaker::soon);

    QObject::connect(pool, &ControlConnections::connectionFreed, &waker, &CallWaker::soon);

    std::expected<RawReply, ControlError> result = std::unexpected(ControlExchange::cancelled());
    // A call waits for its turn when the pool's connections are all taken; the wait counts towards its timeout,
    // as nothing comes from the core meanwhile.
    bool holding = false;
    const QDeadlineTimer queued(idleMs);
    while (!(holding = pool->tryHold())) {
        if (aborted || request.cancel.isCancelled())
            break;
        if (queued.hasExpired() || overall.hasExpired()) {
            result = std::unexpected(ControlExchange::timedOut());
            break;
        }
        waker.latest(std::min(queued.remainingTime(), overall.remainingTime()));
        co_await waker.wait();
    }
    Socket socket;
    for (int attempt = 0; holding && attempt < 2; ++attempt) {
        bool reused = false;
        if (repeatable && attempt == 0) {
            socket.reset(pool->takeIdle(request.port));
            reused = socket != nullptr;
        }
        if (!socket)
            socket.reset(ControlExchange::newSocket());
        for (const auto signal : {&QAbstractSocket::connected, &QAbstractSocket::disconnected})
            QObject::connect(socket.get(), signal, &waker, &CallWaker::soon);
        QObject::connect(socket.get(), &QIODevice::readyRead, &waker, &CallWaker::soon);
        QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, &waker, &CallWaker::soon);
        if (!reused)
            ControlExchange::connect(*socket, request.port);

        ControlExchange exchange(*socket, *message, verb == "HEAD", reused);
        QDeadlineTimer idle(idleMs);
        qint64 heard = 0;
        while (true) {
            if (aborted || request.cancel.isCancelled()) {
                result = std::unexpected(ControlExchange::cancelled());
                break;
            }
            if (std::optional<ControlExchange::Outcome> outcome = exchange.advance()) {
                result = std::move(*outcome);
                if (result && exchange.keepable() && pool) {
                    QObject::disconnect(socket.get(), nullptr, &waker, nullptr);
                    pool->keep(socket.release(), request.port);
                }
                break;
            }
            if (exchange.received() != heard) {
                heard = exchange.received();
                idle.setRemainingTime(idleMs);
            }
            if (idle.hasExpired() || overall.hasExpired()) {
                result = std::unexpected(ControlExchange::timedOut());
                break;
            }
            waker.latest(std::min(idle.remainingTime(), overall.remainingTime()));
            co_await waker.wait();
        }
        if (socket)
            QObject::disconnect(socket.get(), nullptr, &waker, nullptr);
        socket.reset();
        // A kept-alive connection that ends before any answer was closed by the core as the request went out:
        // the core never saw it, and it goes again on a new connection.
        if (!(exchange.closedUnanswered() && attempt == 0))
            break;
    }
    if (pool) {
        if (holding)
            pool->letGo();
        pool->callEnded(path);
    }
    co_return result;
}

} // namespace quorvanta

#include "moc_CancelToken.cpp"
