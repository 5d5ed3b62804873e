// The research list and the audit with 500 dossiers and bands: opening the hub's list in a window (until its
// first picture) and coming back to it, building every card, a poll that changes nothing (no card rebuilt), a
// poll that moves one dossier (one card rebuilt), and ordering the audit's bands.
// bench-links: quorvanta_pages_research quorvanta_app_kit quorvanta_control Qt6::Widgets
#include "lib/WidgetBenchMain.h"
#include "lib/PageTiming.h"
#include "pages/research/AuditRules.h"
#include "pages/research/DossierCardColumn.h"
#include "pages/research/DossierListRules.h"
#include "control/ReplyDecoder.h"
#include "model/ResearchListResponse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace quorvanta;

namespace {

QList<ResearchDossier> dossiers(int count)
{
    const auto &stages = DossierListRules::stageLabels();
    QList<ResearchDossier> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        ResearchDossier d;
        d.id = i + 1;
        d.subject = QStringLiteral("SYM%1").arg(i);
        d.exchange = i % 3 == 0 ? QStringLiteral("BSE") : QStringLiteral("NSE");
        d.status = i % 7 == 0 ? QStringLiteral("complete") : QStringLiteral("open");
        d.stage_cursor = stages[i % stages.size()].key;
        if (i % 5 == 0)
            d.user_supplied_marker = QStringLiteral("[operator]");
        out.append(d);
    }
    return out;
}

void BM_DossierListBuild(benchmark::State &state)
{
    const auto list = dossiers(int(state.range(0)));
    for (auto _ : state) {
        DossierCardColumn column;
        column.apply(list, std::nullopt);
        benchmark::DoNotOptimize(column.cards().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DossierListBuild)->Arg(500)->Unit(benchmark::kMillisecond);

// The stocks list as the hub shows it: the cards in a scroll area in a page-sized window.
struct HubWindow
{
    QWidget window;
    DossierCardColumn *column;
    HubWindow()
    {
        window.resize(1100, 760);
        auto *layout = new QVBoxLayout(&window);
        auto *scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        column = new DossierCardColumn;
        scroll->setWidget(column);
        layout->addWidget(scroll);
    }
};

// First open: the list built, shown, laid out and painted once (the event loop's first pass). Cards below the
// fold may still be in the making after this; they are built in short turns of the event loop.
void BM_HubFirstOpen(benchmark::State &state)
{
    const auto list = dossiers(int(state.range(0)));
    for (auto _ : state) {
        auto hub = std::make_unique<HubWindow>();
        hub->column->apply(list, std::nullopt);
        hub->window.show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        hub.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.SetLabel("goal <= 50 ms");
}
BENCHMARK(BM_HubFirstOpen)->Arg(500)->Unit(benchmark::kMillisecond);

// First open until every card is made: the main thread's whole work (manual time) and its longest turn.
void BM_HubFirstOpenComplete(benchmark::State &state)
{
    const auto list = dossiers(int(state.range(0)));
    bench::timeOpensUntilComplete(
        state,
        [&] {
            auto hub = std::make_unique<HubWindow>();
            hub->column->apply(list, std::nullopt);
            hub->window.show();
            return hub;
        },
        [](const HubWindow &hub) { return hub.column->pendingCards() == 0; });
    state.SetLabel("goal: complete <= 300 ms, longest turn <= 100 ms");
}
BENCHMARK(BM_HubFirstOpenComplete)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A later visit: the kept page shown again with the same list (what the visit's reload brings), laid out and
// painted once.
void BM_HubRevisit(benchmark::State &state)
{
    const auto list = dossiers(int(state.range(0)));
    HubWindow hub;
    hub.column->apply(list, std::nullopt);
    hub.window.show();
    // Every card built before the visits are timed.
    for (int i = 0; i < 200 && hub.column->pendingCards() > 0; ++i)
        QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        hub.window.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        hub.window.show();
        hub.column->apply(list, std::nullopt);
        QCoreApplication::processEvents();
    }
    state.SetLabel("goal <= 50 ms");
}
BENCHMARK(BM_HubRevisit)->Arg(500)->Unit(benchmark::kMillisecond);

// The research list reply of 500 dossiers as the core writes them (timestamps, a filed brief on some): its size
// against the size above which replies are decoded on the decoder thread, and the decode itself.
void BM_ResearchListDecode(benchmark::State &state)
{
    QJsonArray list;
    for (int i = 0; i < state.range(0); ++i) {
        QJsonObject d{{"id", i + 1}, {"subject", QStringLiteral("SYM%1").arg(i)}, {"exchange", "NSE"},
                      {"created_ts", 1765526000.0 + i}, {"updated_ts", 1765527000.0 + i}, {"status", "open"},
                      {"stage_cursor", "valuation"}, {"life_id", QStringLiteral("life-%1").arg(i)}, {"mode", "full"},
                      {"sector", "Information Technology"}, {"sector_source", "nse"}, {"sector_labelled", 1}};
        if (i % 2 == 0)
            d.insert("brief", QJsonObject{{"edge_sentence", "The market prices the order book as if deal wins stall, "
                                                           "but the pipeline says otherwise."},
                                          {"falsifiers", QJsonArray{"Net debt rises above 1.5x EBITDA",
                                                                    "Promoter pledge exceeds 5% of holding",
                                                                    "Attrition above 15%"}},
                                          {"as_of", "2026-03-05T14:30:12+05:30"}});
        list.append(d);
    }
    const QByteArray body = QJsonDocument(QJsonObject{{"ok", true}, {"dossiers", list}}).toJson(QJsonDocument::Compact);
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeJson<ResearchListResponse>(body));
    state.counters["reply_kb"] = double(body.size()) / 1024.0;
    state.counters["off_ui_thread"] = body.size() > offThreadDecodeBytes ? 1 : 0;
    state.SetLabel("decoded off the UI thread above 64 KB");
}
BENCHMARK(BM_ResearchListDecode)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_DossierListPollUnchanged(benchmark::State &state)
{
    const auto list = dossiers(int(state.range(0)));
    DossierCardColumn column;
    column.apply(list, std::nullopt);
    const int built = column.rebuilds();
    for (auto _ : state)
        column.apply(list, std::nullopt);
    state.counters["rebuilt"] = double(column.rebuilds() - built);
}
BENCHMARK(BM_DossierListPollUnchanged)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_DossierListPollOneMoved(benchmark::State &state)
{
    auto list = dossiers(int(state.range(0)));
    DossierCardColumn column;
    column.apply(list, std::nullopt);
    const int built = column.rebuilds();
    const auto &stages = DossierListRules::stageLabels();
    int step = 0;
    for (auto _ : state) {
        ResearchDossier &moved = list[250];
        moved.stage_cursor = stages[++step % stages.size()].key;
        column.apply(list, QStringLiteral("SYM250"));
    }
    state.counters["rebuilt_per_poll"] = double(column.rebuilds() - built) / double(state.iterations());
}
BENCHMARK(BM_DossierListPollOneMoved)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_AuditBandOrder(benchmark::State &state)
{
    QMap<QString, CalibrationResponse::BandSummary> bands;
    for (int i = 0; i < state.range(0); ++i)
        bands.insert(QStringLiteral("%1-%2").arg(i).arg(i + 1), {i, 1.5, 1.0, -3.0, 9.0});
    for (auto _ : state)
        benchmark::DoNotOptimize(AuditRules::bandRows(bands));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AuditBandOrder)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return quorvanta::bench::runWidgetBenchmarks(argc, argv);
}
