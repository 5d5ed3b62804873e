#include "control/ControlShutdown.h"

#include "control/BridgeClient.h"
#include "control/ControlSession.h"
#include "control/HttpReplyReader.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <limits>

namespace quorvanta {

namespace {

struct HttpReply
{
    int status = 0;
    QByteArray body;
};

enum class ReadFailure { timedOut, closed, malformed };

// Waits for the whole reply, blocking: the supervisor asks for the shutdown from its own thread.
std::expected<HttpReply, ReadFailure> readReply(QTcpSocket &socket, const QDeadlineTimer &deadline)
{
    HttpReplyReader reader;
    while (true) {
        if (socket.bytesAvailable() > 0) {
            switch (reader.feed(socket.readAll())) {
            case HttpReplyReader::Progress::done:
                return HttpReply{reader.status(), reader.takeBody()};
            case HttpReplyReader::Progress::notHttp:
            case HttpReplyReader::Progress::malformed:
                return std::unexpected(ReadFailure::malformed);
            case HttpReplyReader::Progress::more:
                break;
            }
        }
        if (socket.state() != QAbstractSocket::ConnectedState) {
            switch (reader.closed()) {
            case HttpReplyReader::Ending::complete:
                return HttpReply{reader.status(), reader.takeBody()};
            case HttpReplyReader::Ending::notHttp:
            case HttpReplyReader::Ending::malformed:
                return std::unexpected(ReadFailure::malformed);
            case HttpReplyReader::Ending::nothing:
            case HttpReplyReader::Ending::cutShort:
                return std::unexpected(ReadFailure::closed);
            }
        }
        if (deadline.hasExpired())
            return std::unexpected(ReadFailure::timedOut);
        socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
}

} // namespace

std::expected<bool, ControlError> ControlShutdown::send(const QString &token, CorePort port, double timeoutSeconds)
{
    const BridgeClient client(token, port);
    auto bytes = encodeJson(Bodyless{});
    if (!bytes)
        return std::unexpected(ControlError(bytes.error()));
    auto request = client.makeRequest(ControlOperation::shutdownRequest, {}, *bytes, timeoutSeconds);
    if (!request)
        return std::unexpected(ControlError(request.error()));

    const std::expected<QByteArray, ControlError> message = ControlSession::wireRequest(*request);
    if (!message)
        return std::unexpected(message.error());
    const QUrl url = request->request.url();

    const QDeadlineTimer deadline(static_cast<qint64>(timeoutSeconds * 1000.0));
    const ControlError timedOut = BridgeError::timedOut(timeoutSeconds);
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(url.host(), static_cast<quint16>(url.port()));
    if (!socket.waitForConnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
        if (deadline.hasExpired() || socket.error() == QAbstractSocket::SocketTimeoutError)
            return std::unexpected(timedOut);
        return std::unexpected(ControlError(PlatformError{PlatformError::Kind::network, socket.error(), socket.errorString()}));
    }
    socket.write(*message);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired())
            return std::unexpected(timedOut);
        if (!socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
            break;
    }

    auto reply = readReply(socket, deadline);
    if (!reply) {
        switch (reply.error()) {
        case ReadFailure::timedOut:
            return std::unexpected(timedOut);
        case ReadFailure::malformed:
            return std::unexpected(ControlError(BridgeError::transport(QStringLiteral("non-HTTP response"))));
        case ReadFailure::closed:
            break;
        }
        return std::unexpected(ControlError(PlatformError{PlatformError::Kind::network, socket.error(), socket.errorString()}));
    }
    if (reply->status != 200)
        return std::unexpected(ControlError(BridgeError::fromStatus(reply->status, BridgeClient::errorDetail(reply->body))));
    auto resp = BridgeClient::decode<Resp>(reply->body);
    if (!resp)
        return std::unexpected(ControlError(resp.error()));
    return resp->ok;
}

CoreSupervisor::ShutdownRequest ControlShutdown::hook()
{
    return [](const QString &token, CorePort port, double timeoutSeconds) { (void)send(token, port, timeoutSeconds); };
}

} // namespace quorvanta
