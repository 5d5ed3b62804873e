// The transport against loopback peers that misbehave: bytes sent on a kept connection nobody asked for, replies
// framed two ways, compressed or too large, idle connections left for minutes, and the shutdown request's errors.
#include "LiveCore.h"
#include "support/Eventually.h"

#include "control/ControlConnections.h"
#include "control/ControlExchange.h"
#include "control/ControlSession.h"
#include "control/HttpReplyReader.h"
#include "support/RequestHead.h"

#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

using Raw = std::expected<RawReply, ControlError>;

QByteArray okReply(QByteArrayView body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\n\r\n" + body.toByteArray();
}

// A listening socket on a free loopback port; `address` is where it listens.
int listenOnLoopback(int backlog, sockaddr_in &address)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), size), 0);
    EXPECT_EQ(::listen(listener, backlog), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size);
    return listener;
}

// A peer on a thread of its own, so that it writes while the test's thread turns no event loop. The n-th
// connection it accepts is handed to the n-th script, which reads and writes on the blocking descriptor; the
// connections stay open until the peer goes.
class ThreadPeer
{
public:
    using Script = std::function<void(int fd)>;

    explicit ThreadPeer(std::vector<Script> scripts) : m_scripts(std::move(scripts))
    {
        sockaddr_in address{};
        m_listener = listenOnLoopback(8, address);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            for (const Script &script : m_scripts) {
                const int fd = ::accept(m_listener, nullptr, nullptr);
                if (fd < 0)
                    return;
                m_open.push_back(fd);
                ++m_accepted;
                script(fd);
            }
        });
    }
    ~ThreadPeer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
        for (const int fd : m_open)
            ::close(fd);
    }

    CorePort port() const { return *CorePort::from(m_port); }
    int accepted() const { return m_accepted; }

    static void write(int fd, QByteArrayView bytes) { EXPECT_EQ(::write(fd, bytes.data(), size_t(bytes.size())), bytes.size()); }

private:
    std::vector<Script> m_scripts;
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::vector<int> m_open;
    std::atomic<int> m_accepted = 0;
};

// A loopback peer that answers every request on every connection with the same bytes, and counts its
// connections and the ones that were closed.
class SameAnswerServer : public QObject
{
public:
    explicit SameAnswerServer(QByteArray answer)
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this, answer] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                connect(socket, &QTcpSocket::disconnected, this, [this] { ++m_closed; });
                connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
                    const QByteArray request = socket->readAll();
                    for (qsizetype at = 0; (at = request.indexOf("\r\n\r\n", at)) >= 0; at += 4)
                        socket->write(answer);
                });
            }
        });
    }
    CorePort port() const { return *CorePort::from(m_server.serverPort()); }
    int connections() const { return m_connections; }
    int closed() const { return m_closed; }

private:
    QTcpServer m_server;
    int m_connections = 0;
    int m_closed = 0;
};

Raw get(CorePort port, ControlConnections *pool = nullptr)
{
    auto request = BridgeClient(QStringLiteral("t"), port).makeRequest(ControlOperation::stateGet);
    EXPECT_TRUE(request);
    return await(pool ? ControlSession::perform(std::move(*request), pool) : ControlSession::perform(std::move(*request)));
}

std::string described(const Raw &r)
{
    return (r ? QStringLiteral("%1 %2").arg(r->status).arg(QString::fromUtf8(r->body)) : r.error().message()).toStdString();
}

// An error with what tells it apart: its kind of error, its code, its text.
std::string described(const ControlError &e)
{
    if (const PlatformError *p = e.platform())
        return QStringLiteral("platform %1 %2: %3").arg(int(p->kind)).arg(p->code).arg(p->text).toStdString();
    if (const BridgeError *b = e.bridge())
        return QStringLiteral("bridge %1: %2").arg(int(b->kind())).arg(b->message()).toStdString();
    return e.message().toStdString();
}

} // namespace

TEST(KeptConnections, AReplyNobodyAskedForIsNeverReadAsTheNextOnesAnswer)
{
    // The peer answers the first GET, then, once the connection is kept, sends a second reply nobody asked for. The next GET goes
    // out with no turn of the event loop between (as a poll's batch sends its requests): the connection must
    // be seen to hold bytes, and the GET go on a new one.
    std::atomic<bool> kept = false;
    std::atomic<bool> strayWritten = false;
    ThreadPeer peer({
        [&](int fd) {
            readRequestHead(fd);
            ThreadPeer::write(fd, okReply(R"({"answer":1})"));
            // Once the pool holds the connection (however slow the machine), the stray reply.
            for (int waited = 0; !kept && waited < 10000; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ThreadPeer::write(fd, okReply(R"({"stale":true})"));
            strayWritten = true;
        },
        [](int fd) {
            readRequestHead(fd);
            ThreadPeer::write(fd, okReply(R"({"answer":2})"));
        },
    });
    ControlConnections *pool = ControlSession::newPool(nullptr);
    const Raw first = get(peer.port(), pool);
    EXPECT_EQ(described(first), R"(200 {"answer":1})");
    EXPECT_EQ(pool->idleCount(), 1);
    kept = true;
    while (!strayWritten) // no event loop: the stray reply reaches the system, not the socket's signals
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const Raw second = get(peer.port(), pool);
    EXPECT_EQ(described(second), R"(200 {"answer":2})");
    EXPECT_EQ(peer.accepted(), 2);
    delete pool;
}

TEST(KeptConnections, AConnectionTheCoreResetBeforeTheRequestEndsTheCallAtOnce)
{
    // The core resets the connection (it stopped, or crashed) before the request goes out. The unbuffered socket
    // learns of it only from the failed write, with no signal: the exchange must end there, not wait out its
    // timeout. A kept connection ended that way never carried the request, so its call may go again.
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept" : "new");
        sockaddr_in address{};
        const int listener = listenOnLoopback(1, address);
        std::thread peer([listener] {
            const int fd = ::accept(listener, nullptr, nullptr);
            const linger reset{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(fd);
        });
        std::unique_ptr<QTcpSocket> socket(ControlExchange::newSocket());
        ControlExchange::connect(*socket, *CorePort::from(ntohs(address.sin_port)));
        ASSERT_TRUE(socket->waitForConnected(5000));
        peer.join();
        ::close(listener);
        // The reset has reached the system; no event loop has run, so the socket's signals know nothing of it.
        pollfd waiting{int(socket->socketDescriptor()), POLLIN, 0};
        ASSERT_EQ(::poll(&waiting, 1, 5000), 1);

        const QByteArray request = "GET /state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        ControlExchange exchange(*socket, request, false, kept);
        const std::optional<ControlExchange::Outcome> outcome = exchange.advance();
        ASSERT_TRUE(outcome.has_value()) << "the call waits for its timeout";
        ASSERT_FALSE(*outcome);
        ASSERT_TRUE(outcome->error().platform()) << described(outcome->error());
        EXPECT_EQ(outcome->error().platform()->code, QNetworkReply::RemoteHostClosedError) << described(outcome->error());
        EXPECT_EQ(exchange.closedUnanswered(), kept);
        EXPECT_NE(socket->state(), QAbstractSocket::ConnectedState);
    }
}

TEST(KeptConnections, AReplyFramedTwoWaysEndsItsConnection)
{
    // Content-Length beside chunked: the chunks are the body, and the connection is not used again.
    SameAnswerServer server("HTTP/1.1 200 OK\r\nContent-Length: 40\r\nTransfer-Encoding: chunked\r\n\r\n"
                            "3\r\nabc\r\n0\r\n\r\n");
    for (int call = 1; call <= 2; ++call) {
        EXPECT_EQ(described(get(server.port())), "200 abc");
        EXPECT_EQ(server.connections(), call);
    }
}

TEST(KeptConnections, AnIdleConnectionIsClosedAfterItsLifetime)
{
    SameAnswerServer server(okReply("{}"));
    std::unique_ptr<ControlConnections> pool(ControlSession::newPool(nullptr));
    ASSERT_TRUE(get(server.port(), pool.get()));
    ASSERT_TRUE(get(server.port(), pool.get()));
    EXPECT_EQ(server.connections(), 1) << "kept while young";
    // Kept once more, now for a short while.
    pool->setIdleLifetime(std::chrono::milliseconds(60));
    ASSERT_TRUE(get(server.port(), pool.get()));
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(pool->idleCount(), 1);

    EXPECT_TRUE(test::eventually([&] { return pool->idleCount() == 0; })) << "the pool let it go";
    EXPECT_TRUE(test::eventually([&] { return server.closed() == 1; })) << "the core sees it closed";
    ASSERT_TRUE(get(server.port(), pool.get()));
    EXPECT_EQ(server.connections(), 2);
}

TEST(ReplyLimits, AReplyTooLargeOrCompressedFailsWithItsReason)
{
    const QString tooLarge = QStringLiteral("The core's reply is larger than %1 MB.").arg(HttpReplyReader::maxBodyBytes >> 20);
    const QString encoded = QStringLiteral("The core's reply came in a coding this build does not read.");
    struct Case
    {
        const char *what;
        QByteArray answer;
        QString error;
    };
    const Case cases[] = {
        {"a declared length past the bound",
         "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(HttpReplyReader::maxBodyBytes + 1) + "\r\n\r\n{",
         tooLarge},
        {"a chunk past the bound",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray::number(HttpReplyReader::maxBodyBytes + 1, 16)
             + "\r\n{",
         tooLarge},
        {"gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 2\r\n\r\n{}", encoded},
        {"identity, then br", "HTTP/1.1 200 OK\r\nContent-Encoding: identity, br\r\nContent-Length: 2\r\n\r\n{}", encoded},
        {"gzip in transfer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", encoded},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SameAnswerServer server(c.answer);
        const Raw r = get(server.port());
        ASSERT_FALSE(r);
        ASSERT_TRUE(r.error().platform()) << r.error().message().toStdString();
        EXPECT_EQ(r.error().platform()->kind, PlatformError::Kind::network);
        EXPECT_EQ(r.error().platform()->code, QNetworkReply::ProtocolFailure);
        EXPECT_EQ(r.error().message().toStdString(), c.error.toStdString());
    }
    // Identity is no coding at all.
    SameAnswerServer identity("HTTP/1.1 200 OK\r\nContent-Encoding: identity\r\nContent-Length: 2\r\n\r\n{}");
    EXPECT_EQ(described(get(identity.port())), "200 {}");
}

TEST(ShutdownErrors, TheShutdownRequestFailsAsEveryOtherCallDoes)
{
    // Nothing listening: the same error, code and text as a control call's.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const CorePort freePort = *CorePort::from(probe.serverPort());
    probe.close();
    const auto refused = ControlShutdown::send(QStringLiteral("t"), freePort, 2);
    ASSERT_FALSE(refused);
    const Raw call = get(freePort);
    ASSERT_FALSE(call);
    ASSERT_TRUE(refused.error().platform());
    EXPECT_EQ(refused.error().platform()->code, QNetworkReply::ConnectionRefusedError);
    EXPECT_EQ(described(refused.error()), described(call.error()));

    // A core whose backlog is full never takes the connection up: the deadline ends it as a call's timeout.
    {
        sockaddr_in address{};
        const int listener = listenOnLoopback(0, address);
        std::vector<int> queued; // fill the backlog: later connects wait for room that never comes
        for (int i = 0; i < 4; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
            queued.push_back(fd);
        }
        const auto late = ControlShutdown::send(QStringLiteral("t"), *CorePort::from(ntohs(address.sin_port)), 1);
        ASSERT_FALSE(late);
        EXPECT_EQ(described(late.error()), described(ControlError(BridgeError::timedOut(1))));
        for (const int fd : queued)
            ::close(fd);
        ::close(listener);
    }

    // Closed without an answer, cut short, not HTTP, too large: as a call's.
    const QByteArray answers[] = {
        "",
        "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n{\"ok\"",
        "SSH-2.0-OpenSSH_9.2\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(HttpReplyReader::maxBodyBytes + 1) + "\r\n\r\n",
    };
    for (const QByteArray &answer : answers) {
        SCOPED_TRACE(answer.toStdString());
        const auto closeAfter = [answer](int fd) {
            readRequestHead(fd);
            if (!answer.isEmpty())
                ThreadPeer::write(fd, answer);
            ::shutdown(fd, SHUT_RDWR);
        };
        ThreadPeer peer({closeAfter, closeAfter});
        const auto shutdown = ControlShutdown::send(QStringLiteral("t"), peer.port(), 4);
        const Raw failed = get(peer.port());
        ASSERT_FALSE(shutdown);
        ASSERT_FALSE(failed);
        EXPECT_EQ(described(shutdown.error()), described(failed.error()));
    }
}
