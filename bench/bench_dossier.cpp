// bench-links: quorvanta_pages_dossier quorvanta_state
// The dossier page's findings: parsing and classifying stage documents of 10 KB, 100 KB and 1 MB, and the
// page's main-thread update after one run step with nine stages of 50 KB findings each (one stage open). In the
// "open stage unchanged" case the step files another stage; in the "open stage changed" case the step refiles
// the open stage, so its findings view is built again. Then the same dossier opened (built, filled, shown and
// laid out), revisited (hidden and shown again, as the root view keeps its pages) and one stage of 50 KB
// expanded until laid out, then scrolled through a frame at a time.

#include "lib/WidgetBenchMain.h"
#include "lib/BenchAppState.h"
#include "lib/PageTiming.h"
#include <pages/dossier/DossierDetailView.h>
#include <pages/dossier/FindingsRules.h>
#include <pages/dossier/FindingsView.h>
#include <pages/dossier/StageList.h>
#include <control/BridgeClient.h>
#include <state/AppState.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>

using namespace quorvanta;

namespace {

// A findings document of about `bytes` bytes with every shape: numbers, percentages, texts, lists and tables.
QString findingsDocument(qsizetype bytes, int seed = 0)
{
    QJsonObject doc;
    doc.insert(QStringLiteral("fair_value_range"), QJsonObject{{"bear", 1180}, {"base", 1460 + seed}, {"bull", 1720}});
    doc.insert(QStringLiteral("upside_pct"), 4.6);
    doc.insert(QStringLiteral("verdict"), QStringLiteral("fair"));
    int i = 0;
    while (QJsonDocument(doc).toJson(QJsonDocument::Compact).size() < bytes) {
        const QString k = QStringLiteral("k%1").arg(i, 5, 10, QLatin1Char('0'));
        switch (i % 5) {
        case 0:
            doc.insert(k + QStringLiteral("_pct"), 10.0 + i * 0.37);
            break;
        case 1:
            doc.insert(k, QStringLiteral("A short finding about margins, number %1").arg(i));
            break;
        case 2:
            doc.insert(k, QString(400, QLatin1Char('x')) + QString::number(i));
            break;
        case 3:
            doc.insert(k, QJsonArray{QStringLiteral("first point"), QStringLiteral("second point"),
                                     QStringLiteral("third point")});
            break;
        default: {
            QJsonArray rows;
            for (int r = 0; r < 4; ++r)
                rows.append(QJsonObject{{"name", QStringLiteral("Row %1").arg(r)}, {"share_pct", 12.5 + r},
                                        {"note", QStringLiteral("steady")}, {"value", 1000 + r}});
            doc.insert(QStringLiteral("scenarios"), rows);
            doc.insert(k, QJsonObject{{"a", 1}});
        }
        }
        ++i;
    }
    return QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact));
}

void findingsParseAndClassify(benchmark::State &bench)
{
    const QString text = findingsDocument(bench.range(0));
    for (auto _ : bench) {
        const QJsonObject findings = parseFindings(text);
        auto items = findingsItems(findings, QStringLiteral("valuation"));
        benchmark::DoNotOptimize(items);
    }
    bench.SetBytesProcessed(bench.iterations() * text.toUtf8().size());
}
BENCHMARK(findingsParseAndClassify)->Arg(10 * 1024)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

const QStringList kStages{QStringLiteral("mandate"),    QStringLiteral("industry"),  QStringLiteral("moat"),
                          QStringLiteral("financials"), QStringLiteral("management"), QStringLiteral("valuation"),
                          QStringLiteral("premortem"),  QStringLiteral("catalysts"), QStringLiteral("synthesis")};

// The dossier after `step` turns: every stage filed with 50 KB of findings, stage `step % 9` refiled.
ResearchListResponse dossierAt(int step, bool refileOpenStage)
{
    ResearchListResponse detail;
    detail.subject = QStringLiteral("RELIANCE");
    ResearchDossier dossier;
    dossier.id = 1;
    dossier.subject = QStringLiteral("RELIANCE");
    dossier.status = QStringLiteral("open");
    dossier.stage_cursor = kStages[step % 9];
    dossier.updated_ts = 1765526000.0 + step;
    detail.dossier = dossier;
    QList<ResearchStage> stages;
    static QList<QString> documents[2];
    for (int variant = 0; variant < 2 && documents[variant].isEmpty(); ++variant)
        for (int s = 0; s < 9; ++s)
            documents[variant].append(findingsDocument(50 * 1024, variant * 10 + s));
    const int refiled = refileOpenStage ? 5 : step % 9;
    for (int s = 0; s < 9; ++s) {
        ResearchStage stage;
        stage.id = s;
        stage.stage_key = kStages[s];
        stage.status = s == refiled && step % 2 ? QStringLiteral("partial") : QStringLiteral("complete");
        stage.findings_json = documents[s == refiled ? step % 2 : 0][s];
        stage.coverage = 0.8;
        stages.append(stage);
    }
    detail.stages = stages;
    return detail;
}

// A state over throw-away defaults and no core, for the page benchmarks.
using BenchState = bench::BenchAppState;

void pageUpdateAfterRunStep(benchmark::State &bench)
{
    BenchState state;
    DossierDetailView page(*state.app, QStringLiteral("RELIANCE"), {});
    page.resize(820, 680);
    page.show();
    page.setExpandedStage(QStringLiteral("valuation")); // the open stage is the sixth
    const bool refileOpen = bench.range(0) != 0;
    const ResearchListResponse steps[2] = {dossierAt(0, refileOpen), dossierAt(1, refileOpen)};
    page.setDetailForTesting(steps[0]);
    int i = 1;
    for (auto _ : bench) {
        page.setDetailForTesting(steps[i++ & 1]);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bench.SetLabel(refileOpen ? "open stage changed" : "open stage unchanged");
}
BENCHMARK(pageUpdateAfterRunStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

using bench::settleWidget;

// The page over nine 50 KB stages, shown and settled; `expanded` names a stage to open before it shows.
struct ShownDossier
{
    BenchState state;
    DossierDetailView page{*state.app, QStringLiteral("RELIANCE"), {}};

    explicit ShownDossier(const std::optional<QString> &expanded = std::nullopt)
    {
        page.resize(820, 680);
        page.setDetailForTesting(dossierAt(0, false));
        if (expanded)
            page.setExpandedStage(*expanded);
        page.show();
        settleWidget(page);
    }
};

void dossierOpen(benchmark::State &bench)
{
    BenchState state;
    const ResearchListResponse detail = dossierAt(0, false);
    for (auto _ : bench) {
        DossierDetailView page(*state.app, QStringLiteral("RELIANCE"), {});
        page.resize(820, 680);
        page.setDetailForTesting(detail);
        page.show();
        settleWidget(page);
    }
    bench.SetLabel("nine 50 KB stages, collapsed; goal <= 100 ms");
}
BENCHMARK(dossierOpen)->Unit(benchmark::kMillisecond);

void dossierRevisit(benchmark::State &bench)
{
    ShownDossier shown(QStringLiteral("valuation"));
    bench::timePageRevisits(bench, shown.page);
    bench.SetLabel("one 50 KB stage open; goal <= 50 ms");
}
BENCHMARK(dossierRevisit)->Unit(benchmark::kMillisecond);

// The open stage's findings view once it is shown and laid out whole: every finding has its place and the view its
// full height (so the scroll range is final).
bool expandedComplete(DossierDetailView &page, const QString &key)
{
    StageRow *row = page.findChild<StageList *>()->row(key);
    FindingsView *view = row ? row->findingsView() : nullptr;
    return view && view->isVisible() && view->height() >= view->heightForWidth(view->width());
}

// Expanding a stage until its findings column is whole and laid out: the UI thread's whole work.
void stageExpand(benchmark::State &bench)
{
    ShownDossier shown;
    DossierDetailView &page = shown.page;
    int i = 0;
    for (auto _ : bench) {
        const QString key = kStages[i++ % 9];
        page.setExpandedStage(key);
        do
            settleWidget(page);
        while (!expandedComplete(page, key));
        bench.PauseTiming();
        page.setExpandedStage(std::nullopt);
        settleWidget(page);
        bench.ResumeTiming();
    }
    bench.SetLabel("50 KB of findings, whole; goal <= 50 ms");
}
BENCHMARK(stageExpand)->Unit(benchmark::kMillisecond);

// The same expand, timed as the longest single turn of the event loop it takes: how long the window stops
// answering while a stage opens.
void stageExpandLongestTurn(benchmark::State &bench)
{
    ShownDossier shown;
    DossierDetailView &page = shown.page;
    int i = 0;
    for (auto _ : bench) {
        const QString key = kStages[i++ % 9];
        page.setExpandedStage(key);
        double longest = 0;
        for (int turn = 0; turn < 1000 && (turn < 3 || !expandedComplete(page, key)); ++turn) {
            QElapsedTimer clock;
            clock.start();
            QCoreApplication::processEvents();
            if (page.layout())
                page.layout()->activate();
            longest = std::max(longest, double(clock.nsecsElapsed()) / 1e9);
        }
        bench.SetIterationTime(longest);
        page.setExpandedStage(std::nullopt);
        settleWidget(page);
    }
    bench.SetLabel("50 KB of findings; goal <= 50 ms");
}
BENCHMARK(stageExpandLongestTurn)->UseManualTime()->Unit(benchmark::kMillisecond);

// Scrolling through an open stage of 50 KB, a viewport at a time from its top to past its end: the UI thread's work
// for one frame (the scroll, the paint of what came into view).
void stageScrollFrame(benchmark::State &bench)
{
    ShownDossier shown(QStringLiteral("valuation"));
    DossierDetailView &page = shown.page;
    while (!expandedComplete(page, QStringLiteral("valuation")))
        settleWidget(page);
    auto *scroll = page.findChild<QScrollArea *>(QStringLiteral("dossier.scroll"));
    QScrollBar *bar = scroll->verticalScrollBar();
    const int step = std::max(1, scroll->viewport()->height() - 40);
    for (auto _ : bench) {
        bar->setValue(bar->value() + step >= bar->maximum() ? 0 : bar->value() + step);
        QCoreApplication::processEvents();
    }
    bench.SetLabel(QStringLiteral("%1 frames to the end; goal <= 16 ms a frame")
                       .arg(bar->maximum() / step + 1)
                       .toStdString());
}
BENCHMARK(stageScrollFrame)->Unit(benchmark::kMillisecond);

// The saved IPO list of 300 offerings as the core sends it, decoded as the control client does. A reply of this
// size stays under the decoder thread's threshold, so this is the UI thread's share when the list arrives.
void ipoListDecode300(benchmark::State &bench)
{
    QJsonArray offerings;
    for (int n = 0; n < 300; ++n)
        offerings.append(QJsonObject{
            {"offering_id", QStringLiteral("ipo_%1").arg(n)}, {"offering_key", QStringLiteral("nse:issuer-%1").arg(n)},
            {"name", QStringLiteral("Issuer Number %1 Industries Limited").arg(n)},
            {"legal_name", QStringLiteral("Issuer Number %1 Industries Limited").arg(n)},
            {"cin", QStringLiteral("U27100TZ2009PLC0%1").arg(n, 5, 10, QLatin1Char('0'))},
            {"board", n % 3 ? "mainboard" : "sme"}, {"issue_kind", "book_built"},
            {"exchanges", QJsonArray{"NSE", "BSE"}}, {"status", "open_now"}, {"open_date", "2026-12-18"},
            {"close_date", "2026-12-22"}, {"listing_date", "2026-12-27"},
            {"official_source_url", QStringLiteral("https://www.nseindia.com/market-data/issue-%1").arg(n)},
            {"updated_at", "2026-12-13T09:30:00Z"}});
    const QByteArray body = QJsonDocument(QJsonObject{{"ok", true}, {"offerings", offerings}}).toJson(QJsonDocument::Compact);
    for (auto _ : bench) {
        auto list = BridgeClient::decode<IPOListResponse>(body);
        benchmark::DoNotOptimize(list);
    }
    bench.SetLabel(QStringLiteral("%1 KB (off the UI thread above %2 KB); goal <= 5 ms")
                       .arg(body.size() / 1024)
                       .arg(offThreadDecodeBytes / 1024)
                       .toStdString());
}
BENCHMARK(ipoListDecode300)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return quorvanta::bench::runWidgetBenchmarks(argc, argv);
}
