/*
 * Sends one HTTP request over a non-blocking loopback socket and collects the answer. Connecting,
 * sending and receiving each wait in poll against one shared deadline, so the timeout bounds the
 * whole exchange and not each step. The reply keeps its initial status until a status line has
 * been parsed, so an early exit returns it as it was constructed.
 */
#include "support/LoopbackShutdown.h"

#include <QList>

#include <cerrno>
#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvanta::test {

namespace {

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline)
{
    // The cast drops fractions, so 0.9 ms left counts as 0. A passed deadline must also give 0,
    // because poll takes a negative timeout as no limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, millisecondsLeft(deadline));
        // A signal only interrupts the wait; the next round computes the time left anew, so
        // interruptions do not extend the deadline.
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

} // namespace

LoopbackShutdown::Reply LoopbackShutdown::post(const QString &token, qint64 port, double timeoutSeconds)
{
    Reply reply;
    if (port <= 0 || port > 65535)
        return reply;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return reply;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    // Once the socket exists, every return goes through here, which keeps the descriptor from
    // leaking.
    const auto finish = [&] {
        ::close(fd);
        return reply;
    };
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        // A non-blocking connect usually reports EINPROGRESS. Writability only says that the
        // attempt has ended; SO_ERROR tells whether it succeeded.
        if (errno != EINPROGRESS || !waitFor(fd, POLLOUT, deadline))
            return finish();
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return finish();
    }

    const QByteArray body = "{}";
    const QByteArray request = "POST /shutdown HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                               "\r\nAuthorization: Bearer " + token.toUtf8() +
                               "\r\nContent-Type: application/json\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    qsizetype sent = 0;
    while (sent < request.size()) {
        // Without MSG_NOSIGNAL, a peer that has closed the connection could end the process with
        // SIGPIPE. A short send advances the offset, and the loop sends the rest.
        const ssize_t n = ::send(fd, request.constData() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(fd, POLLOUT, deadline))
                return finish();
        } else {
            return finish();
        }
    }

    QByteArray received;
    char buffer[4096];
    for (;;) {
        const qsizetype headerEnd = received.indexOf("\r\n\r\n");
        if (headerEnd >= 0) {
            const QByteArray head = received.left(headerEnd).toLower();
            const qsizetype at = head.indexOf("content-length:");
            if (at >= 0) {
                const qsizetype lineEnd = head.indexOf("\r\n", at);
                // 15 is the length of "content-length:". The head excludes its final line break,
                // so a last header has no line end and -1 takes the rest.
                const qsizetype length = head.mid(at + 15, lineEnd < 0 ? -1 : lineEnd - at - 15).trimmed().toLongLong();
                if (received.size() - headerEnd - 4 >= length)
                    break;
            }
        }
        // Running out of time here discards even a partly received answer, whereas a close by the
        // peer goes on to parsing.
        if (!waitFor(fd, POLLIN, deadline))
            return finish();
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0)
            received.append(buffer, n);
        else if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        else
            break;
    }
    const QList<QByteArray> statusLine = received.left(received.indexOf("\r\n")).split(' ');
    if (statusLine.size() >= 2 && statusLine[0].startsWith("HTTP/")) {
        bool ok = false;
        const int status = statusLine[1].toInt(&ok);
        if (ok) {
            reply.status = status;
            const qsizetype headerEnd = received.indexOf("\r\n\r\n");
            reply.body = headerEnd >= 0 ? received.mid(headerEnd + 4) : QByteArray();
        }
    }
    return finish();
}

} // namespace quorvanta::test
