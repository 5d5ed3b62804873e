// Per-call overhead of the control client: BridgeClient::state() against the fake core, from the call to the
// decoded StatePayload. Uses the core named by QUORVANTA_BENCH_PORT / QUORVANTA_BENCH_TOKEN when set (so that
// control_vs_curl.sh can time curl against the same one), else starts its own under the supervisor.
// bench-links: quorvanta_control quorvanta_core
#include "control/BridgeClient.h"
#include "control/ControlShutdown.h"
#include "core/CoreSupervisor.h"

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

#include <condition_variable>
#include <memory>
#include <mutex>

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
