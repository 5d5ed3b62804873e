#pragma once

// Timing a page as the user meets it: its first open (made, sized, shown, settled) and a later visit (hidden and
// shown again).

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QSize>
#include <QWidget>

#include <benchmark/benchmark.h>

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

} // namespace quorvanta::bench
