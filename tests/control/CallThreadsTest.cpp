// Where a control call's work is done: the main thread sends it and gets the decoded value back, the network
// thread reads the reply and decodes it (the decoder thread, when it is large), and those threads live on from call
// to call. Calling off, timing out, the pool's abort and the network thread's stop still end a call there.
#include "LiveCore.h"
#include "support/Eventually.h"

#include "control/BridgeClient.h"
#include "control/ControlConnections.h"
#include "control/ControlSession.h"
#include "control/NetworkThread.h"
#include "support/ControlCalls.h"
#include "support/RequestHead.h"

#include <QDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

std::atomic<pid_t> g_decodedOn = 0;

// A reply whose decode says on which thread it ran.
struct Padded
{
    qsizetype padding = 0;
    static Padded fromJson(const JsonReader &r)
    {
        g_decodedOn = ::gettid();
        return {r.object().required<QString>(QLatin1StringView("pad")).size()};
    }
};

QByteArray paddedBody(qsizetype bytes)
{
    const QByteArray start = R"({"pad": ")";
    const QByteArray end = R"("})";
    return start + QByteArray(bytes - start.size() - end.size(), 'x') + end;
}

// A loopback peer on a thread of its own. Every request on every connection it accepts is answered with the body
// for its path (kept alive), or never answered when the path has none; it records the connections the client
// closed.
class AnsweringPeer
{
public:
    explicit AnsweringPeer(QHash<QString, QByteArray> bodies) : m_bodies(std::move(bodies))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr *>(&address), size), 0);
        EXPECT_EQ(::listen(m_listener, 16), 0);
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_accepting = std::thread([this] {
            int fd;
            while ((fd = ::accept(m_listener, nullptr, nullptr)) >= 0) {
                std::lock_guard lock(m_lock);
                m_fds.push_back(fd);
                m_serving.emplace_back([this, fd] { serve(fd); });
            }
        });
    }
    ~AnsweringPeer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_accepting.join();
        {
            std::lock_guard lock(m_lock);
            for (const int fd : m_fds)
                ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread &serving : m_serving)
            serving.join();
        for (const int fd : m_fds)
            ::close(fd);
        ::close(m_listener);
    }

    CorePort port() const { return *CorePort::from(m_port); }
    int accepted() const
    {
        std::lock_guard lock(m_lock);
        return int(m_fds.size());
    }
    int closedByClient() const { return m_closed; }

private:
    void serve(int fd)
    {
        QByteArray head;
        while (!(head = readRequestHead(fd)).isEmpty()) {
            const QByteArray target = head.split(' ').value(1);
            const QString path = QString::fromLatin1(target.split('?').value(0));
            if (!m_bodies.contains(path))
                continue; // never answered: the client's wait ends it
            const QByteArray body = m_bodies.value(path);
            const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                     + QByteArray::number(body.size()) + "\r\n\r\n" + body;
            for (qsizetype sent = 0; sent < reply.size();) {
                const ssize_t n = ::write(fd, reply.constData() + sent, size_t(reply.size() - sent));
                if (n <= 0)
                    return;
                sent += n;
            }
        }
        ++m_closed; // the client closed it (or the peer is going)
    }

    QHash<QString, QByteArray> m_bodies;
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_accepting;
    mutable std::mutex m_lock;
    std::vector<int> m_fds;
    std::vector<std::thread> m_serving;
    std::atomic<int> m_closed = 0;
};

// The threads the process has now.
std::set<pid_t> processThreads()
{
    std::set<pid_t> out;
    for (const QString &name : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        out.insert(pid_t(name.toInt()));
    return out;
}

// Records on which thread the network thread's pools end their calls: the thread the reply was read on.
class ReadThreads
{
public:
    ReadThreads()
    {
        // The pools are made on the network thread: asked for there, watched from here as they signal there.
        NetworkThread::context(); // started
        auto pools = std::make_shared<std::array<std::atomic<ControlConnections *>, 2>>();
        NetworkThread::postIfRunning([pools] {
            for (const bool longCalls : {false, true})
                (*pools)[longCalls] = NetworkThread::pool(longCalls);
        });
        EXPECT_TRUE(test::eventually([&pools] { return (*pools)[0] && (*pools)[1]; }));
        for (std::atomic<ControlConnections *> &made : *pools) {
            if (ControlConnections *pool = made) {
                m_connections.push_back(QObject::connect(
                    pool, &ControlConnections::ended, pool,
                    [this](const QString &) {
                        std::lock_guard lock(m_lock);
                        m_threads.insert(::gettid());
                    },
                    Qt::DirectConnection));
            }
        }
    }
    ~ReadThreads()
    {
        for (const QMetaObject::Connection &connection : m_connections)
            QObject::disconnect(connection);
    }
    std::set<pid_t> threads() const
    {
        std::lock_guard lock(m_lock);
        return m_threads;
    }

private:
    mutable std::mutex m_lock;
    std::set<pid_t> m_threads;
    std::vector<QMetaObject::Connection> m_connections;
};

constexpr qsizetype kSmall = 2 * 1024;
constexpr qsizetype kLarge = 17 * 1024 * 1024;

constexpr qsizetype kMedium = 256 * 1024; // decoded on the decoder thread too

const QString kSmallPath = QStringLiteral("/state");
const QString kLargePath = QStringLiteral("/portfolio/overview");
const QString kMediumPath = QStringLiteral("/news/state");

BridgeClient::Result<Padded> sendPadded(const BridgeClient &client, ControlOperation operation)
{
    auto request = client.makeRequest(operation);
    if (!request)
        return BridgeClient::fail<Padded>(ControlError(request.error()));
    return BridgeClient::send<Padded>(std::move(*request));
}

// Runs the call as the application does, with nothing waiting on it in a nested loop: its result is set when the
// main thread has it.
QCoro::Task<> keepResult(BridgeClient::Result<Padded> call, std::optional<std::expected<Padded, ControlError>> &into)
{
    into = co_await std::move(call);
}

} // namespace

class CallThreads : public ::testing::Test
{
protected:
    AnsweringPeer peer{
        {{kSmallPath, paddedBody(kSmall)}, {kLargePath, paddedBody(kLarge)}, {kMediumPath, paddedBody(kMedium)}}};
    BridgeClient client{QStringLiteral("t"), peer.port()};
};

TEST_F(CallThreads, TheReplyIsReadAndDecodedAwayFromTheCallingThreadWhichGetsTheValue)
{
    const pid_t mainThread = ::gettid();
    ReadThreads reads;
    struct Case
    {
        const char *name;
        ControlOperation operation;
        QString path;
        qsizetype size;
    };
    const Case cases[] = {
        {"2 KB", ControlOperation::stateGet, kSmallPath, kSmall},
        {"17 MB", ControlOperation::portfolioOverview, kLargePath, kLarge},
    };
    std::set<pid_t> decoders;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_decodedOn = 0;
        ControlCalls calls;
        std::optional<std::expected<Padded, ControlError>> result;
        auto running = keepResult(sendPadded(client, c.operation), result);
        EXPECT_EQ(calls.started(c.path), 1) << "counted as begun on the calling thread";
        ASSERT_TRUE(calls.awaitEnded(c.path, 1));
        ASSERT_TRUE(result.has_value()) << "the watch's end comes with the result";
        ASSERT_TRUE(*result) << result->error().message().toStdString();
        EXPECT_EQ((*result)->padding, c.size - 11);
        EXPECT_NE(g_decodedOn.load(), 0);
        EXPECT_NE(g_decodedOn.load(), mainThread) << "decoded on the calling thread";
        decoders.insert(g_decodedOn);
        EXPECT_EQ(reads.threads().size(), 1u);
        EXPECT_FALSE(reads.threads().contains(mainThread)) << "read on the calling thread";
    }
    EXPECT_EQ(decoders.size(), 2u) << "a large reply is decoded on a thread of its own, so that the reading goes on";
}

TEST_F(CallThreads, ManyCallsStartNoThread)
{
    ReadThreads reads;
    std::set<pid_t> decoders;
    const auto call = [&](ControlOperation operation) {
        g_decodedOn = 0;
        const auto result = await(sendPadded(client, operation));
        EXPECT_TRUE(result) << result.error().message().toStdString();
        decoders.insert(g_decodedOn);
    };
    // The first calls start what lives on: the network thread and the decoder thread.
    call(ControlOperation::stateGet);
    call(ControlOperation::portfolioOverview);
    const std::set<pid_t> before = processThreads();
    std::set<pid_t> seen = before;
    for (int i = 0; i < 24; ++i) {
        call(i % 2 == 0 ? ControlOperation::newsState : ControlOperation::stateGet);
        const std::set<pid_t> now = processThreads();
        seen.insert(now.begin(), now.end());
    }
    EXPECT_EQ(seen, before) << "a thread was started while the calls ran";
    EXPECT_EQ(reads.threads().size(), 1u) << "every reply is read on the same thread";
    EXPECT_EQ(decoders.size(), 2u) << "every reply is decoded on the network thread or the one decoder thread";
    EXPECT_EQ(peer.accepted(), 1) << "every call went on the one kept connection";
}

// The ways a call ends without its reply: each ends it as its caller expects, closes its connection, and is seen
// to end by the main thread's watch.
TEST_F(CallThreads, CancelledTimedOutAbortedOrStoppedCallsEndAndLetTheirConnectionGo)
{
    const TimerScale fast(0.02); // the 12 s timeout of /state becomes 240 ms
    enum class End { cancelFirst, cancelInFlight, timeout, abortInFlight, stopQueued, stopInFlight };
    struct Case
    {
        const char *name;
        End end;
        bool cancellation; // ends as a cancellation, else as a timeout
    };
    const Case cases[] = {
        {"cancelled before it was sent", End::cancelFirst, true},
        {"cancelled while it waits for its reply", End::cancelInFlight, true},
        {"no reply within its timeout", End::timeout, false},
        {"the main thread's pool aborts its calls", End::abortInFlight, true},
        {"the network thread stops as the call is sent", End::stopQueued, true},
        {"the network thread stops while the call waits", End::stopInFlight, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AnsweringPeer silent({}); // never answers
        CancelSource source;
        const BridgeClient calling = BridgeClient(QStringLiteral("t"), silent.port()).withCancel(source.token());
        if (c.end == End::cancelFirst)
            source.cancel();
        ControlCalls calls;
        std::optional<std::expected<Padded, ControlError>> result;
        auto running = keepResult(sendPadded(calling, ControlOperation::stateGet), result);
        if (c.end == End::stopQueued)
            NetworkThread::stop();
        if (c.end == End::cancelInFlight || c.end == End::abortInFlight || c.end == End::stopInFlight) {
            ASSERT_TRUE(test::eventually([&] { return silent.accepted() == 1; }));
            if (c.end == End::cancelInFlight)
                source.cancel();
            else if (c.end == End::abortInFlight)
                ControlSession::pool(false)->abortAll();
            else
                NetworkThread::stop();
        }
        ASSERT_TRUE(test::eventually([&] { return result.has_value(); })) << "the call never ended";
        ASSERT_FALSE(*result);
        const ControlError &error = result->error();
        if (c.cancellation) {
            EXPECT_TRUE(error.isCancellation()) << error.message().toStdString();
        } else {
            const BridgeError *bridge = error.bridge();
            ASSERT_TRUE(bridge) << error.message().toStdString();
            EXPECT_EQ(bridge->kind(), BridgeError::Kind::timeout) << error.message().toStdString();
        }
        if (c.end != End::cancelFirst) {
            EXPECT_EQ(calls.ended(kSmallPath), calls.started(kSmallPath));
            EXPECT_EQ(calls.started(kSmallPath), 1);
        }
        EXPECT_TRUE(test::eventually([&] { return silent.closedByClient() == silent.accepted(); }))
            << "a connection was left open";
        if (c.end == End::cancelFirst) {
            EXPECT_EQ(silent.accepted(), 0) << "the call was sent all the same";
        }
    }
}
