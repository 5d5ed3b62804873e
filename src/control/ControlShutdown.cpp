/*
 * Sends the core one shutdown request and turns the answer into a flag or an error, blocking the
 * calling thread throughout. The request is encoded, built and put into wire form before a socket
 * exists, so a failure there opens no connection. A loop then alternates between advancing the
 * exchange and waiting on the socket, until there is an outcome or the deadline passes.
 */
#include "control/ControlShutdown.h"

#include "control/BridgeClient.h"
#include "control/ControlExchange.h"
#include "control/ControlSession.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>

namespace quorvanta {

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

    // The exchange every call goes through, moved on by blocking waits: there is no event loop here.
    const QDeadlineTimer deadline(static_cast<qint64>(timeoutSeconds * 1000.0));
    // Declared before the exchange that works on it, so that it is destroyed after it.
    const std::unique_ptr<QTcpSocket> socket(ControlExchange::newSocket());
    ControlExchange::connect(*socket, request->port);
    ControlExchange exchange(*socket, *message, false, false);
    std::optional<ControlExchange::Outcome> outcome;
    while (!(outcome = exchange.advance())) {
        if (deadline.hasExpired())
            return std::unexpected(BridgeError::timedOut(timeoutSeconds));
        // The upper bound keeps the value within an int; the lower one keeps out -1, which Qt's
        // wait functions take as no time limit. With 0 ms left it still waits 1 ms.
        const int wait = static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, 2'000'000'000));
        // What the waits return is ignored: the next advance() decides whether the exchange has
        // ended, and the deadline is checked again before each wait.
        if (socket->state() != QAbstractSocket::ConnectedState)
            socket->waitForConnected(wait);
        else if (socket->bytesToWrite() > 0)
            socket->waitForBytesWritten(wait);
        else
            socket->waitForReadyRead(wait);
    }
    if (!*outcome) {
        // A connect that waited out the deadline ends as the socket's own timeout: the timeout of every call.
        if (socket->error() == QAbstractSocket::SocketTimeoutError)
            return std::unexpected(BridgeError::timedOut(timeoutSeconds));
        return std::unexpected(outcome->error());
    }
    if ((*outcome)->status != 200)
        return std::unexpected(
            ControlError(BridgeError::fromStatus((*outcome)->status, BridgeClient::errorDetail((*outcome)->body))));
    auto resp = BridgeClient::decode<Resp>((*outcome)->body);
    if (!resp)
        return std::unexpected(ControlError(resp.error()));
    return resp->ok;
}

CoreSupervisor::ShutdownRequest ControlShutdown::hook()
{
    return [](const QString &token, CorePort port, double timeoutSeconds) { (void)send(token, port, timeoutSeconds); };
}

} // namespace quorvanta
