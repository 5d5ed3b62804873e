// bench-links: quorvanta_state
// Main-thread cost of one poll tick without the network: decoding the state reply and applying it (compare,
// replace, concern, sign-in marker, banner, last good time, LLM mirror). A typical reply, and one whose
// supervisor report carries 200 recent rows. Uptime moves on every tick, as it does on a live core, so every
// tick replaces the state; the "same" rows apply an unchanged reply.

#include "lib/BenchAppState.h"
#include <control/BridgeClient.h>
#include <platform/MemorySecretStore.h>
#include <state/AppState.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quorvanta;

namespace {

QJsonObject typicalState()
{
    QFile file(QStringLiteral(QUORVANTA_FIXTURES_DIR "/wire/state.get.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonObject withSupervisorRows(QJsonObject state, int rows)
{
    QJsonObject supervisor = state.value(QStringLiteral("supervisor")).toObject();
    QJsonArray recent;
    for (int i = 0; i < rows; ++i)
        recent.append(QJsonObject{{"seq", i + 1},
                                  {"tool", i % 3 ? "market.quote" : "news.fetch"},
                                  {"ok", i % 7 != 0},
                                  {"error_code", i % 7 ? "" : "timeout"},
                                  {"target", QStringLiteral("NSE:SYM%1").arg(i)},
                                  {"seconds", 0.25 + i % 10 * 0.1},
                                  {"ts", 1765526000.0 + i}});
    supervisor.insert(QStringLiteral("recent"), recent);
    state.insert(QStringLiteral("supervisor"), supervisor);
    return state;
}

QByteArray body(QJsonObject state, double uptime)
{
    state.insert(QStringLiteral("uptime_s"), uptime);
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

using Harness = bench::BenchAppState;

void runTicks(benchmark::State &bench, const QJsonObject &reply, bool changing)
{
    Harness h;
    const QByteArray bodies[2] = {body(reply, 3600.0), body(reply, changing ? 3602.0 : 3600.0)};
    int i = 0;
    for (auto _ : bench) {
        auto fresh = BridgeClient::decode<StatePayload>(bodies[i++ & 1]);
        if (!fresh) {
            bench.SkipWithError("reply did not decode");
            return;
        }
        h.app->applyStateReply(std::move(*fresh));
        h.app->syncLLMConnection();
    }
    bench.SetBytesProcessed(int64_t(bench.iterations()) * bodies[0].size());
}

void BM_PollTickTypical(benchmark::State &bench)
{
    runTicks(bench, typicalState(), true);
}
BENCHMARK(BM_PollTickTypical);

void BM_PollTickTypicalSame(benchmark::State &bench)
{
    runTicks(bench, typicalState(), false);
}
BENCHMARK(BM_PollTickTypicalSame);

void BM_PollTick200SupervisorRows(benchmark::State &bench)
{
    runTicks(bench, withSupervisorRows(typicalState(), 200), true);
}
BENCHMARK(BM_PollTick200SupervisorRows);

void BM_PollTick200SupervisorRowsSame(benchmark::State &bench)
{
    runTicks(bench, withSupervisorRows(typicalState(), 200), false);
}
BENCHMARK(BM_PollTick200SupervisorRowsSame);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
