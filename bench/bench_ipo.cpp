// bench-links: quorvanta_pages_ipo quorvanta_state
// The IPO list surface with 300 saved offerings: opened (built, filled, shown and laid out) and revisited
// (hidden and shown again, as the root view keeps its pages).

#include "lib/WidgetBenchMain.h"
#include "lib/BenchAppState.h"
#include "lib/PageTiming.h"
#include <app/kit/RowsAhead.h>
#include <app/kit/SelectableList.h>
#include <pages/ipo/IpoPages.h>
#include <state/AppState.h>

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quorvanta;

namespace {

// The saved list as a refresh leaves it: `count` offerings with every field the rows show.
IPOListResponse savedOfferings(int count)
{
    IPOListResponse list;
    list.ok = true;
    for (int n = 0; n < count; ++n) {
        IPOOffering o;
        o.id = QStringLiteral("ipo_%1").arg(n);
        o.offeringKey = QStringLiteral("nse:issuer-%1").arg(n);
        o.name = QStringLiteral("Issuer Number %1 Industries Limited").arg(n);
        o.legalName = o.name;
        o.cin = QStringLiteral("U27100TZ2009PLC0%1").arg(n, 5, 10, QLatin1Char('0'));
        o.board = n % 3 ? QStringLiteral("mainboard") : QStringLiteral("sme");
        o.issueKind = QStringLiteral("book_built");
        o.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE")};
        o.status = n % 4 ? QStringLiteral("open_now") : QStringLiteral("upcoming");
        o.openDate = QStringLiteral("2026-12-18");
        o.closeDate = QStringLiteral("2026-12-22");
        o.listingDate = QStringLiteral("2026-12-27");
        o.officialSourceURL = QStringLiteral("https://www.nseindia.com/market-data/issue-%1").arg(n);
        o.updatedAt = QStringLiteral("2026-12-13T09:30:00Z");
        list.offerings.append(o);
    }
    return list;
}

void ipoListOpen(benchmark::State &bench)
{
    bench::BenchAppState state;
    state.app->setIpoListForTesting(savedOfferings(300));
    bench::timePageOpens(bench, {1100, 760}, [&] { return makeIpoSurface(*state.app, nullptr); },
                         bench::settleWidget);
    bench.SetLabel("300 saved IPOs; goal <= 100 ms");
}
BENCHMARK(ipoListOpen)->Unit(benchmark::kMillisecond);

// Opened until the saved rows are made as far as a screen below the view: the main thread's whole work (manual
// time) and its longest turn.
void ipoListOpenComplete(benchmark::State &bench)
{
    bench::BenchAppState state;
    state.app->setIpoListForTesting(savedOfferings(300));
    bench::timeOpensUntilComplete(
        bench,
        [&] {
            std::unique_ptr<QWidget> page(makeIpoSurface(*state.app, nullptr));
            page->resize(1100, 760);
            page->show();
            return page;
        },
        [](const QWidget &page) {
            const auto *saved = page.findChild<SelectableList *>(QStringLiteral("savedList"));
            const auto *ahead = saved ? saved->findChild<RowsAhead *>() : nullptr;
            return ahead && saved->count() > 0 && !ahead->making();
        });
    bench.SetLabel("300 saved IPOs; goal: complete <= 300 ms, longest turn <= 100 ms");
}
BENCHMARK(ipoListOpenComplete)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void ipoListRevisit(benchmark::State &bench)
{
    bench::BenchAppState state;
    state.app->setIpoListForTesting(savedOfferings(300));
    std::unique_ptr<QWidget> page(makeIpoSurface(*state.app, nullptr));
    page->resize(1100, 760);
    page->show();
    bench::settleWidget(*page);
    bench::timePageRevisits(bench, *page);
    bench.SetLabel("300 saved IPOs; goal <= 50 ms");
}
BENCHMARK(ipoListRevisit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return quorvanta::bench::runWidgetBenchmarks(argc, argv);
}
