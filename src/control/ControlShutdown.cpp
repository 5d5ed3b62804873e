#include "control/ControlShutdown.h"

#include "control/BridgeClient.h"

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

// Reads more from the socket until `done` holds; false when the deadline passes or the peer goes away.
template<class Done>
std::expected<void, ReadFailure> readUntil(QTcpSocket &socket, QByteArray &buffer, const QDeadlineTimer &deadline,
                                           Done done)
{
    while (!done()) {
        if (deadline.hasExpired())
            return std::unexpected(ReadFailure::timedOut);
        if (!socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            if (socket.state() != QAbstractSocket::ConnectedState || socket.error() != QAbstractSocket::SocketTimeoutError) {
                buffer += socket.readAll();
                if (done())
                    return {};
                return std::unexpected(deadline.hasExpired() ? ReadFailure::timedOut : ReadFailure::closed);
            }
            continue;
        }
        buffer += socket.readAll();
    }
    return {};
}

std::optional<QByteArray> dechunk(const QByteArray &data)
{
    QByteArray out;
    qsizetype pos = 0;
    while (true) {
        const qsizetype lineEnd = data.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return std::nullopt;
        bool ok = false;
        const qint64 size = data.mid(pos, lineEnd - pos).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return std::nullopt;
        if (size == 0)
            return out;
        const qsizetype start = lineEnd + 2;
        if (data.size() < start + size + 2)
            return std::nullopt;
        out += data.mid(start, size);
        pos = start + size + 2;
    }
}

std::expected<HttpReply, ReadFailure> readReply(QTcpSocket &socket, const QDeadlineTimer &deadline)
{
    QByteArray buffer;
    if (auto r = readUntil(socket, buffer, deadline, [&] { return buffer.contains("\r\n\r\n"); }); !r)
        return std::unexpected(r.error());
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    bool ok = false;
    HttpReply reply;
    reply.status = statusLine.size() >= 2 && statusLine.first().startsWith("HTTP/") ? statusLine.at(1).toInt(&ok) : 0;
    if (!ok)
        return std::unexpected(ReadFailure::malformed);

    std::optional<qint64> length;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines.at(i).left(colon).trimmed().toLower();
        const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
        if (name == "content-length")
            length = value.toLongLong();
        else if (name == "transfer-encoding" && value.toLower().contains("chunked"))
            chunked = true;
    }
    const qsizetype bodyStart = headEnd + 4;
    if (chunked) {
        auto r = readUntil(socket, buffer, deadline, [&] { return dechunk(buffer.mid(bodyStart)).has_value(); });
        if (!r)
            return std::unexpected(r.error());
        reply.body = *dechunk(buffer.mid(bodyStart));
    } else if (length) {
        auto r = readUntil(socket, buffer, deadline, [&] { return buffer.size() - bodyStart >= *length; });
        if (!r)
            return std::unexpected(r.error());
        reply.body = buffer.mid(bodyStart, *length);
    } else {
        // No length: the body runs to the end of the connection.
        while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            if (socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
                buffer += socket.readAll();
        }
        buffer += socket.readAll();
        if (socket.state() == QAbstractSocket::ConnectedState)
            return std::unexpected(ReadFailure::timedOut);
        reply.body = buffer.mid(bodyStart);
    }
    return reply;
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

    const QUrl url = request->request.url();
    QByteArray head = request->method.text().toString().toLatin1() + ' ' + url.path(QUrl::FullyEncoded).toLatin1()
                      + " HTTP/1.1\r\nHost: " + url.host().toLatin1() + ':' + QByteArray::number(url.port()) + "\r\n";
    for (const QByteArray &name : request->request.rawHeaderList())
        head += name + ": " + request->request.rawHeader(name) + "\r\n";
    head += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(request->body->size())
            + "\r\nConnection: close\r\n\r\n";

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
    socket.write(head + *request->body);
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
