// bench-links: quorvanta_core
// Redaction of a 10 MB core log, the worst case the diagnostic report and the event log can meet.
#include <core/Diagnostics.h>

#include <QDir>
#include <QRandomGenerator>
#include <QStringList>

#include <benchmark/benchmark.h>

using namespace quorvanta;

namespace {

// Builds a synthetic log in memory, then times redaction of the whole text and, separately, of one
// line. Templates with a web address, an email, a long token or the home path are mixed with
// plainer ones. The log is made before the timed loop, so only redaction is measured.
QString makeLog(qsizetype bytes)
{
    const QStringList templates{
        "2026-12-12 10:00:%1 INFO quorvanta.core poll ok in %2 ms",
        "2026-12-12 10:00:%1 WARNING quorvanta.llm retry https://api.example.com/v1/chat?attempt=%2 for ravi@example.in",
        "2026-12-12 10:00:%1 INFO quorvanta.tools fetch_quote RELIANCE %2",
        "2026-12-12 10:00:%1 INFO quorvanta.news gathered %2 items for NIFTY50 TCS INFY HDFCBANK",
        "2026-12-12 10:00:%1 DEBUG quorvanta.portfolio session a1b2c3d4e5f6g7h8i9j0k%2 " + QDir::homePath() + "/data",
        "2026-12-12 10:00:%1 ERROR quorvanta.research stage %2 failed: ValueError('bad number in row')",
    };
    // A fixed seed repeats the same choice of lines and numbers, keeping runs comparable.
    QRandomGenerator random(42);
    QString log;
    // The last line may run past the target, so spare room avoids a late reallocation.
    log.reserve(bytes + 200);
    while (log.size() < bytes) {
        // The first arg fills %1 and the second %2: 7 and 42 give "10:00:07" and "42".
        log += templates[random.bounded(templates.size())].arg(random.bounded(60), 2, 10, QChar(u'0')).arg(random.bounded(1000));
        log += u'\n';
    }
    return log;
}

void BM_RedactLog10MB(benchmark::State &state)
{
    const QString log = makeLog(10 * 1024 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(Diagnostics::redactLog(log));
    // size() counts UTF-16 units, which equal UTF-8 bytes only while the text is ASCII.
    state.SetBytesProcessed(state.iterations() * log.size());
}
BENCHMARK(BM_RedactLog10MB)->Unit(benchmark::kMillisecond);

void BM_RedactLine(benchmark::State &state)
{
    const QString line = "2026-12-12 10:00:01 WARNING quorvanta.llm retry https://api.example.com/v1 for RELIANCE";
    for (auto _ : state)
        benchmark::DoNotOptimize(Diagnostics::redactLine(line));
}
BENCHMARK(BM_RedactLine);

} // namespace

BENCHMARK_MAIN();
