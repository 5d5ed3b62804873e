#include "control/ControlSession.h"

#include "control/ReplyDecoder.h"
#include "platform/TransferError.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotimer.h>
#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace quorvanta {

namespace {

double g_timerScale = 1.0;

QNetworkAccessManager *makePool()
{
    // Owned by the application object, so the pools go before Qt's network internals do at exit.
    return ControlSession::newPool(QCoreApplication::instance());
}

struct CallState
{
    bool timedOut = false;
    bool cancelled = false;
    QByteArray body; // what has come so far
};

// Moves what the reply holds now to the end of `body`. Read as it arrives, a large reply is copied a piece at a
// time into one buffer sized from its Content-Length, not all at once when it finishes.
void drainInto(QNetworkReply &reply, QByteArray &body)
{
    const qint64 available = reply.bytesAvailable();
    if (available <= 0)
        return;
    if (body.isEmpty()) {
        bool known = false;
        const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length >= available && length < (qint64(1) << 31))
            body = ReplyDecoder::receiveBuffer(qsizetype(length));
    }
    const qsizetype at = body.size();
    body.resize(at + qsizetype(available));
    const qint64 got = reply.read(body.data() + at, available);
    body.resize(at + qsizetype(std::max<qint64>(got, 0)));
}

// Qt closes a connection whose reply does not begin with an HTTP status line and reports it exactly as a peer
// that closed without answering. After such a failure the port is asked once more, without the token, for a
// harmless GET /health: true when the first bytes that come back are not HTTP.
QCoro::Task<bool> answersWithoutHttp(QUrl url, std::chrono::milliseconds limit, CancelToken cancel)
{
    if (cancel.isCancelled())
        co_return false;
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    // One wake-up for whatever comes first: the connection, bytes, the socket closing or failing, the deadline,
    // or the call being called off (a cancelled probe ends at once instead of holding its socket to the limit).
    QTimer wake;
    wake.setSingleShot(true);
    const auto poke = [&wake] { wake.start(0); };
    QObject::connect(&socket, &QAbstractSocket::connected, &wake, poke);
    QObject::connect(&socket, &QIODevice::readyRead, &wake, poke);
    QObject::connect(&socket, &QAbstractSocket::disconnected, &wake, poke);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &wake, poke);
    if (CancelSignal *signal = cancel.signal())
        QObject::connect(signal, &CancelSignal::cancelled, &wake, poke);

    const QDeadlineTimer deadline(limit);
    socket.connectToHost(url.host(), static_cast<quint16>(url.port()));
    const QByteArray http("HTTP/");
    QByteArray head;
    bool asked = false;
    while (!cancel.isCancelled() && !deadline.hasExpired()) {
        if (!asked && socket.state() == QAbstractSocket::ConnectedState) {
            socket.write("GET /health HTTP/1.1\r\nHost: " + url.host().toLatin1() + "\r\nConnection: close\r\n\r\n");
            asked = true;
        }
        if (socket.bytesAvailable() > 0)
            head += socket.read(http.size() - head.size());
        if (head.size() >= http.size() || socket.state() == QAbstractSocket::UnconnectedState)
            break;
        wake.start(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        co_await wake;
    }
    co_return !cancel.isCancelled() && !head.isEmpty() && !http.startsWith(head);
}

} // namespace

QNetworkAccessManager *ControlSession::newPool(QObject *parent)
{
    auto *nam = new QNetworkAccessManager(parent);
    nam->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    nam->setAutoDeleteReplies(false);
    return nam;
}

QNetworkAccessManager *ControlSession::pool(bool longCalls)
{
    Q_ASSERT(QCoreApplication::instance());
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    static QPointer<QNetworkAccessManager> shortPool;
    static QPointer<QNetworkAccessManager> longPool;
    QPointer<QNetworkAccessManager> &slot = longCalls ? longPool : shortPool;
    if (!slot)
        slot = makePool();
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
    QNetworkAccessManager *nam = pool(request.operation.isLong());
    return perform(std::move(request), nam);
}

QCoro::Task<std::expected<RawReply, ControlError>> ControlSession::perform(ControlRequest request,
                                                                           QNetworkAccessManager *nam)
{
    if (request.cancel.isCancelled())
        co_return std::unexpected(PlatformError{PlatformError::Kind::cancelled, QNetworkReply::OperationCanceledError,
                                                QStringLiteral("Request cancelled.")});

    QNetworkRequest netRequest = request.request;
    netRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    netRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    netRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    const QByteArray verb = request.method.text().toString().toLatin1();
    QNetworkReply *reply = request.body ? nam->sendCustomRequest(netRequest, verb, *request.body)
                                        : nam->sendCustomRequest(netRequest, verb);
    QPointer<QNetworkReply> guard(reply);
    auto state = std::make_shared<CallState>();

    // Our own idle timer: the call fails when nothing has come from the core for the timeout. The abort is
    // queued so that the reply never finishes inside the timer's own signal.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    const double ms = std::max(1.0, std::floor(request.timeout * 1000.0 * g_timerScale));
    timer->setInterval(static_cast<int>(std::min(ms, 2.0e9)));
    QObject::connect(timer, &QTimer::timeout, reply, [state, reply] {
        state->timedOut = true;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, qOverload<>(&QTimer::start));
    QObject::connect(reply, &QIODevice::readyRead, timer, qOverload<>(&QTimer::start));
    QObject::connect(reply, &QIODevice::readyRead, reply, [state, reply] { drainInto(*reply, state->body); });
    // The overall deadline: a reply that keeps dripping restarts the idle timer for ever, so the whole call is
    // bounded as well, at a few times the operation's timeout.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    deadline->setInterval(static_cast<int>(std::min(ms * overallDeadlineFactor, 2.0e9)));
    QObject::connect(deadline, &QTimer::timeout, reply, [state, reply] {
        state->timedOut = true;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    QMetaObject::Connection cancelled;
    if (CancelSignal *signal = request.cancel.signal()) {
        cancelled = QObject::connect(signal, &CancelSignal::cancelled, reply, [state, reply] {
            state->cancelled = true;
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        });
    }
    timer->start();
    deadline->start();

    if (!reply->isFinished())
        co_await reply;

    if (!guard) // the pool went away with the application
        co_return std::unexpected(PlatformError{PlatformError::Kind::cancelled, QNetworkReply::OperationCanceledError,
                                                QStringLiteral("Request cancelled.")});
    timer->stop();
    deadline->stop();
    QObject::disconnect(cancelled);
    reply->deleteLater();

    const QNetworkReply::NetworkError error = reply->error();
    if (state->timedOut && !state->cancelled && error != QNetworkReply::NoError)
        co_return std::unexpected(PlatformError{PlatformError::Kind::timedOut, QNetworkReply::TimeoutError,
                                                QStringLiteral("Operation timed out")});
    if (error == QNetworkReply::OperationCanceledError || (state->cancelled && error != QNetworkReply::NoError))
        co_return std::unexpected(PlatformError{PlatformError::Kind::cancelled, QNetworkReply::OperationCanceledError,
                                                QStringLiteral("Request cancelled.")});
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransferError(error)) {
        const PlatformError failure{PlatformError::Kind::network, static_cast<int>(error), reply->errorString()};
        if (error != QNetworkReply::RemoteHostClosedError || status.isValid())
            co_return std::unexpected(failure);
        // The reply is deleted later: nothing of it is read after this point.
        const QUrl url = reply->url();
        const auto limit = std::chrono::milliseconds(static_cast<qint64>(std::min(ms, 2000.0)));
        if (co_await answersWithoutHttp(url, limit, request.cancel))
            co_return std::unexpected(BridgeError::transport(QStringLiteral("non-HTTP response")));
        co_return std::unexpected(failure);
    }

    if (!status.isValid()) {
        if (error != QNetworkReply::NoError) // the peer spoke something that is not HTTP
            co_return std::unexpected(PlatformError{PlatformError::Kind::network, static_cast<int>(error), reply->errorString()});
        co_return std::unexpected(BridgeError::transport(QStringLiteral("non-HTTP response")));
    }
    drainInto(*reply, state->body);
    QByteArray received = std::move(state->body);
    if (isCutShort(*reply, received.size()))
        co_return std::unexpected(PlatformError{PlatformError::Kind::network, QNetworkReply::RemoteHostClosedError,
                                                cutShortText()});
    co_return RawReply{status.toInt(), std::move(received)};
}

} // namespace quorvanta

#include "moc_CancelToken.cpp"
