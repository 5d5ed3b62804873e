// bench-links: quorvanta_app_kit
// Formatting throughput of the money and India-time labels, which views call each time they build.
#include "app/kit/IndiaTime.h"
#include "app/kit/Money.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace quorvanta;

// Times one label call per iteration, passing each result to DoNotOptimize so the compiler cannot
// drop the work. The money cases step their amount by 1.01, so successive calls format different
// values, while the clock case repeats one fixed pair of instants.
static void BM_MoneyFormatRupees(benchmark::State &state)
{
    double amount = 1234567.891;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Money::format(amount));
        amount += 1.01;
    }
}
BENCHMARK(BM_MoneyFormatRupees);

static void BM_MoneyFormatDollars(benchmark::State &state)
{
    const QString usd = QStringLiteral(" usd ");
    // Starts below zero and turns positive after 97,788 steps of 1.01, so a long enough run times
    // both signs.
    double amount = -98765.4;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Money::format(amount, QStringView(usd)));
        amount += 1.01;
    }
}
BENCHMARK(BM_MoneyFormatDollars);

static void BM_MoneyPlain(benchmark::State &state)
{
    double value = 1234567.891;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Money::plain(value));
        value += 1.01;
    }
}
BENCHMARK(BM_MoneyPlain);

static void BM_IstClockAndAge(benchmark::State &state)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    // 420 seconds is an age of seven minutes, the same on every run because neither instant comes
    // from the system clock.
    const QDateTime then = now.addSecs(-420);
    for (auto _ : state)
        benchmark::DoNotOptimize(IndiaTime::istClockAndAge(then, now));
}
BENCHMARK(BM_IstClockAndAge);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
