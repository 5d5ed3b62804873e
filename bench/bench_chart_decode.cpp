// bench-links: quorvanta_model
// The 100,000-point chart reply (bars with open/high/low/volume, raw closes and a benchmark of its own, about
// 17 MB) decoded through the whole QJsonDocument and through the scanner: the time of one decode, and the peak
// resident memory a decode adds, measured in a forked child (its VmHWM over its VmRSS before the decode) so
// that each figure starts from the same heap.

#include <model/PortfolioOverview.h>

#include <benchmark/benchmark.h>

#include <QFile>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

using namespace quorvanta;

namespace {

QByteArray chartBody(int n)
{
    QByteArray body = R"({"ok":true,"asset_class":"equity","provider":"demo","ticker":"ACME","currency":"INR",)"
                      R"("interval":"minute","as_of":1765531600,"points":[)";
    QByteArray benchmark;
    QByteArray raw;
    for (int i = 0; i < n; ++i) {
        const QByteArray sep = i ? "," : "";
        const QByteArray ts = QByteArray::number(1700000000 + i * 60);
        const double close = 1000 + (i * 37 % 1009) * 0.05;
        const QByteArray c = QByteArray::number(close, 'f', 2);
        body += sep + R"({"ts":)" + ts + R"(,"open":)" + c + R"(,"high":)" + QByteArray::number(close + 1.5, 'f', 2) +
                R"(,"low":)" + QByteArray::number(close - 1.25, 'f', 2) + R"(,"close":)" + c + R"(,"volume":)" +
                QByteArray::number(1000 + i % 977) + "}";
        raw += sep + R"({"ts":)" + ts + R"(,"close":)" + c + R"(,"raw_close":)" + QByteArray::number(close * 1.01, 'f', 2) + "}";
        benchmark += sep + R"({"ts":)" + ts + R"(,"close":)" + QByteArray::number(22000 + i % 313, 'f', 1) + "}";
    }
    body += R"(],"raw_points":[)" + raw + R"(],"benchmark":{"ticker":"^NSEI","normalized":false,"points":[)" +
            benchmark + "]}}";
    return body;
}

const QByteArray &body100k()
{
    static const QByteArray body = chartBody(100000);
    return body;
}

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The peak resident memory (kB) one decode adds, in a child forked before it.
template<class Decode>
qint64 peakAddedKb(Decode decode)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // A fresh high-water mark from here (writing 5 to clear_refs resets VmHWM to VmRSS).
        if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        const qint64 before = statusKb("VmRSS:");
        const bool ok = decode();
        const qint64 added = ok ? statusKb("VmHWM:") - before : -1;
        const ssize_t written = write(fds[1], &added, sizeof added);
        _exit(written == sizeof added ? 0 : 1);
    }
    close(fds[1]);
    qint64 added = -1;
    if (read(fds[0], &added, sizeof added) != sizeof added)
        added = -1;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return added;
}

auto decodeDocument = [](const QByteArray &b) { return decodeJsonDocument<ChartPayload>(b); };
auto decodeScanner = [](const QByteArray &b) { return decodeJson<ChartPayload>(b); };

// Both peaks, measured before any timed decode has left freed (but resident) heap behind to be reused.
struct Peaks
{
    double documentMb;
    double scannerMb;
};

const Peaks &peaks()
{
    (void)body100k();
    static const Peaks p{double(peakAddedKb([] { return bool(decodeDocument(body100k())); })) / 1024,
                         double(peakAddedKb([] { return bool(decodeScanner(body100k())); })) / 1024};
    return p;
}

template<class Decode>
void runChartDecode(benchmark::State &state, Decode decode, double peakMb)
{
    const QByteArray &body = body100k();
    for (auto _ : state) {
        auto chart = decode(body);
        if (!chart || chart->points.size() != 100000)
            state.SkipWithError("the chart did not decode");
        benchmark::DoNotOptimize(chart);
    }
    state.counters["body_MB"] = double(body.size()) / 1e6;
    state.counters["peak_added_MB"] = peakMb;
}

void BM_ChartDecodeDocument(benchmark::State &state)
{
    (void)peaks();
    runChartDecode(state, decodeDocument, peaks().documentMb);
}

void BM_ChartDecodeScanner(benchmark::State &state)
{
    runChartDecode(state, decodeScanner, peaks().scannerMb);
}

} // namespace

BENCHMARK(BM_ChartDecodeDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartDecodeScanner)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
