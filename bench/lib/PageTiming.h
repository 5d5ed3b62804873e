#pragma once

// Timing a page as the user meets it: its first open (made, sized, shown, settled) and a later visit (hidden and
// shown again).

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QSize>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace quorvanta::bench {

// Lets the page's deferred work and every pending layout run, as the event loop would before painting.
inline void settleWidget(QWidget &page)
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    if (page.layout())
        page.layout()->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each iteration makes a page with `make`, sizes and shows it and lets `settle` bring it to its first frame. Tearing
// the page down again is not timed.
template<typename Make, typename Settle>
void timePageOpens(benchmark::State &bench, QSize size, Make make, Settle settle)
{
    for (auto _ : bench) {
        std::unique_ptr<QWidget> page(make());
        page->resize(size);
        page->show();
        settle(*page);
        bench.PauseTiming();
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bench.ResumeTiming();
    }
}

// Each iteration hides the kept page and shows it again, settling it after each.
inline void timePageRevisits(benchmark::State &bench, QWidget &page)
{
    for (auto _ : bench) {
        page.hide();
        settleWidget(page);
        page.show();
        settleWidget(page);
    }
}

// The main thread's work from a page's first turn until it is complete (every card, row and slice made): the
// whole of it and its longest turn of the event loop (about the longest the window could not answer).
struct PageWork
{
    double totalMs = 0;
    double longestTurnMs = 0;
    int turns = 0;
};

// Runs `first` as one turn, then turns of the event loop until `complete` holds (or `maxTurns` ran).
// The time is the main thread's CPU time (what a busy machine's other processes do not lengthen).
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

template<typename First, typename Complete>
PageWork timeUntilComplete(First first, Complete complete, int maxTurns = 20000)
{
    PageWork work;
    const auto turn = [&](auto &&body) {
        const double start = threadCpuMs();
        body();
        const double ms = threadCpuMs() - start;
        work.totalMs += ms;
        work.longestTurnMs = std::max(work.longestTurnMs, ms);
        ++work.turns;
    };
    turn([&] {
        first();
        QCoreApplication::processEvents();
    });
    while (!complete() && work.turns < maxTurns)
        turn([] { QCoreApplication::processEvents(); });
    return work;
}

// Reports the work of each iteration as the iteration's time, and its longest turn as a counter.
inline void reportPageWork(benchmark::State &bench, const PageWork &work, double &longest)
{
    bench.SetIterationTime(work.totalMs / 1000.0);
    longest = std::max(longest, work.longestTurnMs);
    bench.counters["longest_turn_ms"] = longest;
    bench.counters["turns"] = work.turns;
}

// Each iteration opens a page with `open` (which gives it as a unique_ptr, shown) and times it until
// `complete(page)` holds; tearing it down is not timed.
template<typename Open, typename Complete>
void timeOpensUntilComplete(benchmark::State &bench, Open open, Complete complete)
{
    double longest = 0;
    for (auto _ : bench) {
        decltype(open()) page;
        const PageWork work = timeUntilComplete([&] { page = open(); }, [&] { return complete(*page); });
        reportPageWork(bench, work, longest);
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace quorvanta::bench
