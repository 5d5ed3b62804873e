// Spawn to ready: a supervisor start until the fake core has printed its handshake, then a stop (not timed).
// bench-links: quorvanta_core
#include "core/CoreSupervisor.h"
#include "core/Handshake.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>

using namespace quorvanta;

namespace {

// A runtime root for the fake core of the test tree, like the test fixture's.
struct FakeRuntime
{
    // Both folders are deleted with this struct, so it has to outlive the supervisor whose child
    // process runs out of them.
    QTemporaryDir root;
    QTemporaryDir data;
    bool valid = false;

    FakeRuntime()
    {
        QString python = QStringLiteral("/usr/bin/python3");
        if (!QFileInfo::exists(python))
            python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        QDir dir(root.path());
        // The chain stops at the first failure, and its order matters: a link can't be made until
        // mkpath has created the folder that holds it.
        valid = dir.mkpath(".venv/bin") && QFile::link(python, dir.filePath(".venv/bin/python")) &&
                QFile::link(QStringLiteral(QUORVANTA_FAKE_CORE_DIR "/quorvanta"), dir.filePath("quorvanta"));
    }
};

void BM_SpawnToReady(benchmark::State &state)
{
    FakeRuntime runtime;
    if (!runtime.valid) {
        state.SkipWithError("no python3");
        return;
    }
    // Declared ahead of the supervisor, whose callbacks hold them by reference, so that they are
    // destroyed after it.
    std::mutex lock;
    std::condition_variable changed;
    int ready = 0;
    CoreSupervisor::Timing timing;
    timing.tickSeconds = 0.001;
    timing.crashPollSeconds = 0.01;
    timing.shutdownGraceSeconds = 0.2;
    timing.groupProbeSeconds = 0.01;
    timing.groupProbeSleeps = 500;
    CoreSupervisor supervisor(
        timing, QStringLiteral("bench"),
        [&] {
            return CoreSupervisor::makeSpawnSpec(QStringLiteral("bench"), runtime.root.path(), runtime.data.path(),
                                                 runtime.root.filePath(".venv/bin/python"),
                                                 QProcessEnvironment::systemEnvironment());
        },
        [&](const CoreSupervisor::Event &event) {
            if (event.kind != CoreSupervisor::Event::Kind::Ready)
                return;
            {
                // Counting under the mutex means the waiter can't check the old count and then
                // sleep through the notification. The guard ends before notify_all, so the woken
                // thread doesn't find the mutex still held.
                std::lock_guard guard(lock);
                ++ready;
            }
            changed.notify_all();
        });

    for (auto _ : state) {
        // Taken before start(), so a Ready that arrives before the wait begins still counts: with
        // before = 0 and ready already 1, the wait returns at once.
        const int before = ready;
        const auto started = std::chrono::steady_clock::now();
        supervisor.start();
        {
            std::unique_lock guard(lock);
            changed.wait(guard, [&] { return ready > before; });
        }
        // Recorded ahead of the stop, which keeps the shutdown out of the figure; UseManualTime
        // makes this value, in seconds, the iteration's time.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        supervisor.requestStop();
        // The next start() should not overlap the previous run's loop.
        supervisor.waitForLoopExit(30);
    }
}
// A fixed count, because the library would otherwise choose its own and each iteration spawns a
// process.
BENCHMARK(BM_SpawnToReady)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_HandshakeLines(benchmark::State &state)
{
    const QStringList lines{QStringLiteral("INFO starting core"), QStringLiteral("QUORVANTA_CONTROL_TOKEN=abcdefghijklmnopqrstuvwxyz012345"),
                            QStringLiteral("QUORVANTA_PORT=51234"), QStringLiteral("QUORVANTA_READY")};
    for (auto _ : state) {
        Handshake handshake;
        for (const QString &line : lines)
            benchmark::DoNotOptimize(handshake.feed(line));
    }
    // An item is one line, four to a pass, so the rate reads as lines per second.
    state.SetItemsProcessed(state.iterations() * lines.size());
}
BENCHMARK(BM_HandshakeLines);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
