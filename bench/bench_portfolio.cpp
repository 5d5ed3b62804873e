// bench-links: quorvanta_pages_portfolio quorvanta_app_shell quorvanta_state
// The portfolio page's main-thread costs, measured through the real page on an offscreen window at the default
// size (1320 x 840).
// Overview update: one poll in market hours where every price moved, applied to the page (rows, header,
// allocation, totals, index tape) and to the tray panel, and the window painted; 5,000 and 20,000 holdings.
// Page open: the page built and shown for the first time with the overview already held; revisit: hidden and
// shown again, as the root view does when the user comes back.
// Overview decode: what decoding such a reply costs (done off the main thread).
// Chart paint: the price plot given new data and painted, 1,000 to 100,000 points (each iteration new data, so
// the decimation is redone every time).
// Chart memory: the resident size before a 100,000-point chart is opened, while it is open, at once after it closed
// and once the allocator has handed the freed pages back on its own.

#include "lib/WidgetBenchMain.h"
#include "lib/BenchAppState.h"
#include <app/shell/TrayPanel.h>
#include <control/BridgeClient.h>
#include <pages/portfolio/ChartRules.h>
#include <pages/portfolio/HoldingsModel.h>
#include <pages/portfolio/PortfolioPage.h>
#include <pages/portfolio/PortfolioRules.h>
#include <pages/portfolio/PricePlot.h>
#include <pages/portfolio/PricePlotReduction.h>
#include <platform/MemorySecretStore.h>
#include <state/AppState.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

using namespace quorvanta;

namespace {

QByteArray overviewBytes(int holdings, double bump)
{
    QJsonArray list;
    for (int i = 0; i < holdings; ++i) {
        // Every price moves with the bump, as in a busy minute of the session.
        const double price = 100 + i % 900 + bump * (1 + i % 7) * 0.01;
        list.append(QJsonObject{{"id", i + 1},
                                {"symbol", QStringLiteral("SYM%1").arg(i)},
                                {"exchange", "NSE"},
                                {"venue", "kite"},
                                {"qty", 10 + i % 7},
                                {"avg_cost", 100 + i % 900 * 0.9},
                                {"currency", "INR"},
                                {"asset_class", i % 20 == 0 ? "cash" : "equity"},
                                {"chart_provider", "kite"},
                                {"price", price},
                                {"price_currency", i % 10 == 0 ? "USD" : "INR"},
                                {"price_as_of", 1765526000.0 + bump},
                                {"market_value", price * 10},
                                {"has_cost_basis", true},
                                {"cost", price * 9},
                                {"gain", price - 90},
                                {"gain_pct", 11.1 + bump * 0.01},
                                {"day_change_pct", 0.5 + bump * 0.01},
                                {"sparkline", QJsonArray{price * 0.98, price * 0.99, price}},
                                {"spark_span", "tape"},
                                {"price_source", "live"}});
    }
    QJsonArray indices;
    for (const char *spec : {"NSE:NIFTY 50", "NSE:NIFTY BANK", "BSE:SENSEX"})
        indices.append(QJsonObject{{"spec", spec},
                                   {"label", spec},
                                   {"currency", "INR"},
                                   {"price", 25910 + bump},
                                   {"prev_close", 25900},
                                   {"day_change_pct", 0.04 + bump * 0.001},
                                   {"as_of", 1765526000.0 + bump},
                                   {"sparkline", QJsonArray{25890, 25900 + bump}}});
    return QJsonDocument(QJsonObject{{"ok", true}, {"as_of", 1765526000.0 + bump}, {"count", holdings}, {"holdings", list},
                                     {"indices", indices}})
        .toJson(QJsonDocument::Compact);
}

PortfolioOverview decoded(int holdings, double bump)
{
    return *BridgeClient::decode<PortfolioOverview>(overviewBytes(holdings, bump));
}

// The application's state without a core, holding the overviews the benchmark hands it.
using Harness = bench::BenchAppState;

// The page in a window of the default size, shown and painted once.
struct PageWindow
{
    QWidget window;
    QWidget *page = nullptr;

    explicit PageWindow(AppState &app)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = makePortfolioPage(app, &window);
        layout->addWidget(page);
        window.resize(1320 - 220, 840); // the page's share of the default window, beside the sidebar
        window.show();
        QApplication::processEvents();
        window.repaint();
    }
};

void BM_OverviewUpdate(benchmark::State &state)
{
    const int n = int(state.range(0));
    Harness h;
    std::optional<PortfolioOverview> polls[2] = {decoded(n, 0), decoded(n, 50)};
    h.app->setPortfolioOverviewForTesting(polls[0]);
    PageWindow shown(*h.app);
    TrayPanel tray(*h.app, {});
    tray.show();
    QApplication::processEvents();
    int i = 1;
    for (auto _ : state) {
        h.app->setPortfolioOverviewForTesting(polls[i++ & 1]);
        shown.window.repaint();
        tray.repaint();
    }
    state.SetLabel(n <= 5000 ? "goal <= 16 ms" : "goal <= 50 ms");
}
BENCHMARK(BM_OverviewUpdate)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PortfolioOpen(benchmark::State &state)
{
    const int n = int(state.range(0));
    Harness h;
    h.app->setPortfolioOverviewForTesting(decoded(n, 0));
    for (auto _ : state) {
        auto shown = std::make_unique<PageWindow>(*h.app);
        state.PauseTiming();
        shown.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.SetLabel("goal <= 100 ms");
}
BENCHMARK(BM_PortfolioOpen)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PortfolioRevisit(benchmark::State &state)
{
    const int n = int(state.range(0));
    Harness h;
    h.app->setPortfolioOverviewForTesting(decoded(n, 0));
    PageWindow shown(*h.app);
    for (auto _ : state) {
        state.PauseTiming();
        shown.page->hide();
        QApplication::processEvents();
        state.ResumeTiming();
        shown.page->show();
        QApplication::processEvents();
        shown.window.repaint();
    }
    state.SetLabel("goal <= 50 ms");
}
BENCHMARK(BM_PortfolioRevisit)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OverviewDecodeOffThread(benchmark::State &state)
{
    const QByteArray bytes = overviewBytes(int(state.range(0)), 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(BridgeClient::decode<PortfolioOverview>(bytes));
    state.counters["reply_kb"] = double(bytes.size()) / 1024.0;
    state.SetLabel("off the main thread");
}
BENCHMARK(BM_OverviewDecodeOffThread)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

PricePlot::Data chartData(int n, double shift)
{
    PricePlot::Data data;
    data.points.reserve(n);
    const double t0 = 1765424700;
    for (int i = 0; i < n; ++i) {
        MarketPoint p;
        p.ts = t0 + i * 60.0;
        p.close = 1500 + 40 * std::sin(i * 0.002 + shift) + (i % 97) * 0.05;
        data.points.append(p);
    }
    data.domain = {1400, 1600};
    data.intraday = true;
    data.range = ChartRange::y1;
    data.previousCloseRule = 1500;
    return data;
}

void BM_ChartReduction(benchmark::State &state)
{
    // What the plot's worker does for every new series or width: a 100,000-point series to its pixel columns.
    const PricePlot::Data data = chartData(100000, 0);
    const PlotReduction::Frame frame{QRectF(0, 8, 508, 232), data.points.first().ts, data.points.last().ts,
                                     data.domain.lo, data.domain.hi};
    qsizetype vertices = 0;
    for (auto _ : state) {
        const auto lines = PlotReduction::reduce(data.points, data.intraday, frame);
        vertices = 0;
        for (const auto &line : lines)
            vertices += line.size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["vertices"] = double(vertices);
    state.SetLabel("off the main thread");
}
BENCHMARK(BM_ChartReduction)->Unit(benchmark::kMillisecond);

void BM_ChartPaint(benchmark::State &state)
{
    const int n = int(state.range(0));
    PricePlot plot;
    plot.resize(572, PricePlot::plotHeight);
    // Two series that differ everywhere, handed over in turn: every replot reduces (here on the calling thread) and
    // paints afresh.
    const PricePlot::Data data[2] = {chartData(n, 0), chartData(n, 1)};
    QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        plot.setData(data[i++ & 1]);
        plot.setSelectedDate(1765424700 + n * 30.0);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        plot.render(painter);
    }
    state.counters["vertices_drawn"] = double(plot.lastVertexCount());
    state.SetLabel(n == 100000 ? "goal <= 16 ms" : "");
}
BENCHMARK(BM_ChartPaint)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void BM_ChartMemory(benchmark::State &state)
{
    // A 100,000-point reply as the core sends it, decoded, plotted and painted, then closed.
    QJsonArray points;
    for (int i = 0; i < 100000; ++i)
        points.append(QJsonObject{{"ts", 1765424700 + i * 60.0}, {"close", 1500 + std::sin(i * 0.002) * 40},
                                  {"open", 1500}, {"high", 1541}, {"low", 1459}, {"volume", 1000 + i}});
    const QByteArray reply =
        QJsonDocument(QJsonObject{{"ok", true}, {"provider", "kite"}, {"interval", "5minute"}, {"points", points}})
            .toJson(QJsonDocument::Compact);
    points = QJsonArray();
    double before = 0, open = 0, freed = 0, after = 0;
    for (auto _ : state) {
        before = residentMb();
        {
            auto payload = BridgeClient::decode<ChartPayload>(reply);
            auto plot = std::make_unique<PricePlot>();
            plot->resize(572, PricePlot::plotHeight);
            PricePlot::Data data;
            data.points = payload->points;
            data.domain = {1400, 1600};
            data.intraday = true;
            data.payload = *payload;
            plot->setData(std::move(data));
            plot->show();
            QApplication::processEvents();
            plot->repaint();
            open = residentMb();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        freed = residentMb();
        // The allocator hands pages back a moment after they are freed: the size once it stops falling.
        after = freed;
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            const double now = residentMb();
            if (now > after - 0.5 && i >= 4)
                break;
            after = std::min(after, now);
        }
    }
    state.counters["rss_before_mb"] = before;
    state.counters["rss_open_mb"] = open;
    state.counters["rss_freed_mb"] = freed;
    state.counters["rss_after_mb"] = after;
    state.counters["reply_mb"] = double(reply.size()) / 1048576.0;
    state.SetLabel("goal: after within 20 MB of before");
}
BENCHMARK(BM_ChartMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return quorvanta::bench::runWidgetBenchmarks(argc, argv);
}
