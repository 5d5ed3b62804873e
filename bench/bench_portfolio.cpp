// bench-links: quorvanta_pages_portfolio
// The portfolio page's per-poll and per-frame costs. Overview update: the main-thread work of one poll that
// moves a few prices, with 500 and 5,000 holdings (the rows' model updated in place, the tab counts, the status
// line, the totals and the allocation), next to what decoding such a reply costs (done off the main thread).
// Chart paint: one full paint of the price plot with 1,000, 10,000 and 100,000 points (target: 100,000 within
// one 16 ms frame).

#include <control/BridgeClient.h>
#include <pages/portfolio/ChartRules.h>
#include <pages/portfolio/HoldingsModel.h>
#include <pages/portfolio/PortfolioRules.h>
#include <pages/portfolio/PricePlot.h>

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quorvanta;

namespace {

QByteArray overviewBytes(int holdings, double bump)
{
    QJsonArray list;
    for (int i = 0; i < holdings; ++i) {
        const double price = 100 + i % 900 + (i % 50 == 0 ? bump : 0);
        list.append(QJsonObject{{"id", i + 1},
                                {"symbol", QStringLiteral("SYM%1").arg(i)},
                                {"exchange", "NSE"},
                                {"venue", "kite"},
                                {"qty", 10 + i % 7},
                                {"avg_cost", price * 0.9},
                                {"currency", "INR"},
                                {"asset_class", i % 20 == 0 ? "cash" : "equity"},
                                {"chart_provider", "kite"},
                                {"price", price},
                                {"price_currency", i % 10 == 0 ? "USD" : "INR"},
                                {"price_as_of", 1765526000.0},
                                {"market_value", price * 10},
                                {"has_cost_basis", true},
                                {"cost", price * 9},
                                {"gain", price},
                                {"gain_pct", 11.1},
                                {"day_change_pct", 0.5},
                                {"sparkline", QJsonArray{price * 0.98, price * 0.99, price}},
                                {"spark_span", "tape"},
                                {"price_source", "live"}});
    }
    return QJsonDocument(QJsonObject{{"ok", true}, {"as_of", 1765526000.0}, {"count", holdings}, {"holdings", list}})
        .toJson(QJsonDocument::Compact);
}

PortfolioOverview decoded(int holdings, double bump)
{
    return *BridgeClient::decode<PortfolioOverview>(overviewBytes(holdings, bump));
}

void BM_OverviewUpdate(benchmark::State &state)
{
    const int n = int(state.range(0));
    // Two overviews that differ in every 50th price, applied in turn, as consecutive polls would.
    const std::optional<PortfolioOverview> a = decoded(n, 0);
    const std::optional<PortfolioOverview> b = decoded(n, 1.5);
    HoldingsModel model;
    model.setHoldings(a->equityHoldings());
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1765526000);
    bool flip = false;
    qint64 rows = 0;
    for (auto _ : state) {
        const std::optional<PortfolioOverview> &o = flip ? a : b;
        flip = !flip;
        const QList<EnrichedHolding> equities = o->equityHoldings();
        rows += model.setHoldings(equities);
        benchmark::DoNotOptimize(PortfolioRules::tabCounts(o));
        benchmark::DoNotOptimize(PortfolioRules::liveStatus(o, now));
        benchmark::DoNotOptimize(PortfolioOverview::currencyTotals(equities));
        benchmark::DoNotOptimize(PortfolioRules::allocationBars(equities));
        benchmark::DoNotOptimize(PortfolioRules::performance(equities));
    }
    state.counters["rows_updated_per_poll"] = benchmark::Counter(double(rows) / double(state.iterations()));
    state.counters["model_rows"] = double(model.rowCount());
}
BENCHMARK(BM_OverviewUpdate)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_OverviewDecodeOffThread(benchmark::State &state)
{
    const QByteArray bytes = overviewBytes(int(state.range(0)), 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(BridgeClient::decode<PortfolioOverview>(bytes));
    state.counters["reply_kb"] = double(bytes.size()) / 1024.0;
}
BENCHMARK(BM_OverviewDecodeOffThread)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ChartPaint(benchmark::State &state)
{
    const int n = int(state.range(0));
    PricePlot plot;
    plot.resize(572, PricePlot::plotHeight);
    PricePlot::Data data;
    data.points.reserve(n);
    const double t0 = 1765424700;
    for (int i = 0; i < n; ++i) {
        MarketPoint p;
        p.ts = t0 + i * 60.0;
        p.close = 1500 + 40 * std::sin(i * 0.002) + (i % 97) * 0.05;
        data.points.append(p);
    }
    data.domain = {1400, 1600};
    data.intraday = true;
    data.range = ChartRange::y1;
    data.previousCloseRule = 1500;
    plot.setData(data);
    plot.setSelectedDate(t0 + n * 30.0);
    QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        plot.render(painter);
    }
    state.counters["vertices_drawn"] = double(plot.lastVertexCount());
}
BENCHMARK(BM_ChartPaint)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
