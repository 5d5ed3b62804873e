// Per-call overhead of the control client: BridgeClient::state() against the fake core, from the call to the
// decoded StatePayload. Uses the core named by QUORVANTA_BENCH_PORT / QUORVANTA_BENCH_TOKEN when set (so that
// control_vs_curl.sh can time curl against the same one), else starts its own under the supervisor.
// bench-links: quorvanta_control quorvanta_core
#include "control/BridgeClient.h"
#include "control/ControlConnections.h"
#include "control/ControlSession.h"
#include "control/ControlShutdown.h"
#include "core/CoreSupervisor.h"
#include "../tests/support/RequestHead.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

using namespace quorvanta;

namespace {

// The fake core of the test tree, started once for the whole run.
class BenchCore
{
public:
    BenchCore()
    {
        const QByteArray port = qgetenv("QUORVANTA_BENCH_PORT");
        if (!port.isEmpty()) {
            if (const auto corePort = CorePort::from(port.toLongLong()))
                m_connection = CoreSupervisor::Connection{QString::fromUtf8(qgetenv("QUORVANTA_BENCH_TOKEN")), *corePort, {}};
            return;
        }
        QString python = QStringLiteral("/usr/bin/python3");
        if (!QFileInfo::exists(python))
            python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        QDir dir(m_root.path());
        if (!dir.mkpath(".venv/bin") || !QFile::link(python, dir.filePath(".venv/bin/python"))
            || !QFile::link(QStringLiteral(QUORVANTA_FAKE_CORE_DIR "/quorvanta"), dir.filePath("quorvanta")))
            return;
        m_supervisor = std::make_unique<CoreSupervisor>(
            CoreSupervisor::Timing{}, QStringLiteral("bench"),
            [this] {
                return CoreSupervisor::makeSpawnSpec(QStringLiteral("bench"), m_root.path(), m_data.path(),
                                                     m_root.filePath(".venv/bin/python"),
                                                     QProcessEnvironment::systemEnvironment());
            },
            [this](const CoreSupervisor::Event &event) {
                if (event.kind != CoreSupervisor::Event::Kind::Ready)
                    return;
                std::lock_guard guard(m_lock);
                m_connection = event.connection;
                m_changed.notify_all();
            });
        ControlShutdown::install(*m_supervisor);
        m_supervisor->start();
        std::unique_lock guard(m_lock);
        m_changed.wait_for(guard, std::chrono::seconds(20), [this] { return m_connection.has_value(); });
    }

    std::optional<BridgeClient> client()
    {
        std::lock_guard guard(m_lock);
        if (!m_connection)
            return std::nullopt;
        return BridgeClient(m_connection->token, m_connection->port);
    }

private:
    QTemporaryDir m_root;
    QTemporaryDir m_data;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::optional<CoreSupervisor::Connection> m_connection;
    std::unique_ptr<CoreSupervisor> m_supervisor;
};

BenchCore *g_core = nullptr;

void BM_StateCall(benchmark::State &state)
{
    const auto client = g_core->client();
    if (!client) {
        state.SkipWithError("the fake core did not start");
        return;
    }
    for (auto _ : state) {
        auto reply = QCoro::waitFor(client->state());
        if (!reply) {
            state.SkipWithError(reply.error().message().toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_StateCall)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The same GET /state with nothing of ours: one QNetworkAccessManager, the bearer header, the whole body read
// and parsed as JSON. What BM_StateCall takes beyond this is the client's own overhead.
void BM_PlainNetworkState(benchmark::State &state)
{
    const auto client = g_core->client();
    if (!client) {
        state.SkipWithError("the fake core did not start");
        return;
    }
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/state").arg(client->port().number())));
    request.setRawHeader("Authorization", "Bearer " + client->token().toUtf8());
    for (auto _ : state) {
        QNetworkReply *reply = network.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        const QByteArray body = reply->readAll();
        const bool ok = reply->error() == QNetworkReply::NoError;
        delete reply; // outside its signals: the loop has returned
        if (!ok) {
            state.SkipWithError("the plain request failed");
            return;
        }
        benchmark::DoNotOptimize(QJsonDocument::fromJson(body));
    }
}
BENCHMARK(BM_PlainNetworkState)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// A peer on a thread of its own that answers every GET on a connection with the same large reply, kept alive.
class LargeReplyPeer
{
public:
    explicit LargeReplyPeer(qsizetype bodyBytes) : LargeReplyPeer(blankBody(bodyBytes)) {}
    explicit LargeReplyPeer(const QByteArray &body)
    {
        const qsizetype bodyBytes = body.size();
        m_reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(bodyBytes)
                  + "\r\n\r\n" + body;
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), size);
        ::listen(m_listener, 8);
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            int fd;
            while ((fd = ::accept(m_listener, nullptr, nullptr)) >= 0) {
                m_connection = fd;
                while (!test::readRequestHead(fd).isEmpty()) {
                    for (qsizetype sent = 0; sent < m_reply.size();) {
                        const ssize_t n = ::write(fd, m_reply.constData() + sent, size_t(m_reply.size() - sent));
                        if (n <= 0)
                            break;
                        sent += n;
                    }
                }
                ::close(fd);
            }
        });
    }
    ~LargeReplyPeer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        ::shutdown(m_connection, SHUT_RDWR); // the client's pool keeps it open
        m_thread.join();
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    static QByteArray blankBody(qsizetype bodyBytes)
    {
        QByteArray body(bodyBytes, ' ');
        body[0] = '{';
        body[bodyBytes - 1] = '}';
        return body;
    }

    QByteArray m_reply;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<int> m_connection = -1;
    std::thread m_thread;
};

long threadFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// A one-off large reply (a chart, an overview at 20,000 holdings), each into a new body: the page faults of the
// calling thread a call (the bytes are received on the network thread; the peer writes from its own), and the time.
void BM_LargeReply(benchmark::State &state)
{
    LargeReplyPeer peer(qsizetype(state.range(0)) * 1024 * 1024);
    const BridgeClient client(QStringLiteral("t"), *CorePort::from(peer.port()));
    long faults = 0;
    for (auto _ : state) {
        auto request = client.makeRequest(ControlOperation::stateGet);
        const long before = threadFaults();
        auto reply = QCoro::waitFor(ControlSession::perform(std::move(*request)));
        if (!reply || reply->body.size() != state.range(0) * 1024 * 1024) {
            state.SkipWithError("the large reply did not come whole");
            return;
        }
        reply->body = QByteArray(); // let go before the count, as a decoded reply is
        faults += threadFaults() - before;
    }
    state.counters["faults_per_call"] = benchmark::Counter(double(faults) / double(state.iterations()));
}
BENCHMARK(BM_LargeReply)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A peer like LargeReplyPeer whose body is a JSON document of `bodyBytes` that decodes as an acknowledgement: rows
// of numbers (as a chart's are) after "ok".
QByteArray rowsBody(qsizetype bodyBytes)
{
    QByteArray body = R"({"ok": true, "rows": [)";
    const QByteArray row = R"({"t": 1700000000, "c": 1234.5678},)";
    const QByteArray end = R"({"t": 0, "c": 0}]})";
    while (body.size() + row.size() + end.size() <= bodyBytes)
        body += row;
    body += end;
    body += QByteArray(bodyBytes - body.size(), ' ');
    return body;
}

double threadCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// The calling (UI) thread's processor time for one call from the call to the decoded value in hand, for a 2 KB
// and a 17 MB reply: BridgeClient::send, which reads and decodes on the network and decoder threads. The wall
// time includes the hops between the threads.
void BM_CallerCpuPerCall(benchmark::State &state)
{
    LargeReplyPeer peer(rowsBody(state.range(0)));
    const BridgeClient client(QStringLiteral("t"), *CorePort::from(peer.port()));
    double cpu = 0;
    for (auto _ : state) {
        auto request = client.makeRequest(ControlOperation::stateGet);
        const double before = threadCpuMicroseconds();
        auto reply = QCoro::waitFor(BridgeClient::send<Resp>(std::move(*request)));
        cpu += threadCpuMicroseconds() - before;
        if (!reply || !reply->ok) {
            state.SkipWithError("the reply did not come whole");
            return;
        }
    }
    state.counters["caller_cpu_us"] = benchmark::Counter(cpu / double(state.iterations()));
}
BENCHMARK(BM_CallerCpuPerCall)->Arg(2 * 1024)->Arg(17 * 1024 * 1024)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same with the reply read on the calling thread (a pool of its own) and decoded there when small, on the
// decoder thread when large: the client's work before the calls went to the network thread, for comparison.
void BM_CallerCpuPerCallReadHere(benchmark::State &state)
{
    LargeReplyPeer peer(rowsBody(state.range(0)));
    const BridgeClient client(QStringLiteral("t"), *CorePort::from(peer.port()));
    std::unique_ptr<ControlConnections> pool(ControlSession::newPool(nullptr));
    double cpu = 0;
    for (auto _ : state) {
        auto request = client.makeRequest(ControlOperation::stateGet);
        const double before = threadCpuMicroseconds();
        auto raw = QCoro::waitFor(ControlSession::perform(std::move(*request), pool.get()));
        if (!raw || raw->status != 200) {
            state.SkipWithError("the reply did not come whole");
            return;
        }
        auto reply = QCoro::waitFor(BridgeClient::decodeReply<Resp>(std::move(raw->body)));
        cpu += threadCpuMicroseconds() - before;
        if (!reply || !reply->ok) {
            state.SkipWithError("the reply did not decode");
            return;
        }
    }
    state.counters["caller_cpu_us"] = benchmark::Counter(cpu / double(state.iterations()));
}
BENCHMARK(BM_CallerCpuPerCallReadHere)
    ->Arg(2 * 1024)
    ->Arg(17 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void BM_MakeRequest(benchmark::State &state)
{
    const BridgeClient client(QStringLiteral("token"), 8123);
    const BridgeClient::Query query{{QStringLiteral("q"), QStringLiteral("M&M + B")}};
    for (auto _ : state)
        benchmark::DoNotOptimize(client.makeRequest(ControlOperation::marketSearch, query));
}
BENCHMARK(BM_MakeRequest);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        BenchCore core;
        g_core = &core;
        benchmark::RunSpecifiedBenchmarks();
        g_core = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
