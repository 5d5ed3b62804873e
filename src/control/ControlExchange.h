#pragma once

#include "control/ControlError.h"
#include "control/HttpReplyReader.h"
#include "core/CorePort.h"

#include <QByteArray>

#include <expected>
#include <optional>

class QTcpSocket;

namespace quorvanta {

// The whole reply of an HTTP exchange, whatever its status.
struct RawReply
{
    int status = 0;
    QByteArray body;
};

// One request and its reply on one connection to the core, moved on by whoever waits for the connection: a call's
// coroutine on its thread's event loop, or the shutdown request's blocking waits on the supervisor's thread. It
// sends the request once the connection is up, reads what has come (a body of declared length straight into the
// buffer made for it), and tells the outcome once there is one, in the transport's errors.
class ControlExchange
{
public:
    using Outcome = std::expected<RawReply, ControlError>;

    // A connection of the control API, not yet connected: unbuffered (the reply's bytes go from the system into
    // the reader's buffers, never through a buffer of the socket's), with no proxy.
    static QTcpSocket *newSocket();
    // Connects a socket from newSocket() to the core's loopback port.
    static void connect(QTcpSocket &socket, CorePort port);

    // `message`: the request as it goes on the wire. `kept`: the connection carried an earlier reply.
    ControlExchange(QTcpSocket &socket, const QByteArray &message, bool headRequest, bool kept);

    // Sends and reads what can be sent and read now. The outcome once the reply is whole or the exchange failed;
    // none while it waits for the connection (call again when the socket has news).
    std::optional<Outcome> advance();
    // Bytes of the reply received so far (for a waiter's idle timer).
    qint64 received() const { return m_received; }
    // Whether the connection may carry the next request: the reply is whole, allows it, and nothing followed it.
    bool keepable() const;
    // A kept connection that ended before any answer: the core closed it as the request went out, and never
    // saw the request.
    bool closedUnanswered() const { return m_closedUnanswered; }

    // The errors of a call the exchange does not end by itself.
    static PlatformError cancelled();
    static PlatformError timedOut();

private:
    std::optional<Outcome> endedByPeer();

    QTcpSocket &m_socket;
    const QByteArray &m_message;
    HttpReplyReader m_reader;
    bool m_kept = false;
    bool m_sent = false;
    bool m_closedUnanswered = false;
    qint64 m_received = 0;
};

} // namespace quorvanta
