// bench-links: quorvanta_pages_chat quorvanta_pages_news quorvanta_state
// Main-thread cost of the chat transcript and the news grid. Transcript: laying out 5,000 turns (short ones and
// ones of a realistic 1,300 characters), and appending one turn to them (insert, lay out, jump to the newest
// row). Pages: the first open and a revisit of Chat with 5,000 long turns and of News with 1,000 stories, each
// until the page is laid out and drawn. News: updating a grid of 500 story cards whose thumbnails are all
// cached, and drawing its visible part; the LIVE pill's redraws while the page sits idle.

#include "lib/WidgetBenchMain.h"
#include "lib/BenchAppState.h"
#include "lib/PageTiming.h"
#include <pages/chat/ChatPage.h>
#include <pages/chat/ChatRowDelegate.h>
#include <pages/chat/ChatTranscriptModel.h>
#include <platform/Clock.h>
#include <pages/chat/ChatView.h>
#include <pages/news/NewsCard.h>
#include <pages/news/NewsPage.h>
#include <pages/news/NewsPreferences.h>
#include <pages/news/NewsWidgets.h>
#include <pages/news/ThumbnailLoader.h>
#include <platform/MemorySecretStore.h>
#include <state/AppState.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quorvanta;

namespace {

QList<ChatTurn> transcript(int count)
{
    QList<ChatTurn> turns;
    const QDateTime start = QDateTime::currentDateTime().addDays(-3);
    for (int i = 0; i < count; ++i) {
        ChatTurn t;
        t.role = i % 2 ? ChatTurn::Role::assistant : ChatTurn::Role::user;
        t.text = i % 2 ? QStringLiteral("HDFCBANK is 11.8% of the book; banking is 24% of equities, above the 20% "
                                        "limit. Turn %1.")
                             .arg(i)
                       : QStringLiteral("How concentrated is turn %1?").arg(i);
        t.createdAt = start.addSecs(i * 30);
        turns << t;
    }
    return turns;
}

// A realistic history: questions of a line or two, answers of about 1,300 characters in a few paragraphs.
QList<ChatTurn> longTranscript(int count)
{
    const QString paragraph = QStringLiteral(
        "Banking is 24% of equities, above the 20% limit you set; HDFCBANK alone is 11.8% of the book and ICICIBANK "
        "another 7.4%. A 10% fall in private lenders would take about 2.6% off the portfolio. ");
    QList<ChatTurn> turns;
    const QDateTime start = QDateTime::currentDateTime().addDays(-30);
    for (int i = 0; i < count; ++i) {
        ChatTurn t;
        t.role = i % 2 ? ChatTurn::Role::assistant : ChatTurn::Role::user;
        if (i % 2) {
            QString text;
            while (text.size() < 1300)
                text += paragraph + (text.size() % 3 == 0 ? QStringLiteral("\n\n") : QString());
            t.text = text + QString::number(i);
        } else {
            t.text = QStringLiteral("How concentrated is the book after turn %1, and what would a 10% fall in banks do?").arg(i);
        }
        t.createdAt = start.addSecs(i * 30);
        turns << t;
    }
    return turns;
}

// An application state with no core, its defaults in a scratch folder; news pictures off.
struct PageState : bench::BenchAppState
{
    PageState()
    {
        NewsPreferences::setStore(&defaults);
        NewsPreferences::instance().setShowThumbnails(false);
    }
    ~PageState() { NewsPreferences::setStore(nullptr); }
};

// Lets the page do what its appearance queued (layouts, the jump to the newest turn), then draws it once.
void settleAndDraw(QWidget &page)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QPixmap frame(page.size());
    page.render(&frame);
    benchmark::DoNotOptimize(frame);
}

// Each iteration hides the kept page, then shows it again as the root view does and draws it.
void revisitAndDraw(benchmark::State &state, QWidget &page)
{
    for (auto _ : state) {
        page.hide();
        QCoreApplication::processEvents();
        page.show();
        settleAndDraw(page);
    }
}

struct TranscriptFixture
{
    ChatTranscriptView view;
    ChatTranscriptModel model{Clock::system()};
    TranscriptFixture()
    {
        view.setItemDelegate(new ChatRowDelegate(&view));
        view.setModel(&model);
        view.resize(900, 700);
        view.show();
    }
};

void BM_TranscriptLayout5000(benchmark::State &state)
{
    const QList<ChatTurn> turns = transcript(5000);
    for (auto _ : state) {
        TranscriptFixture f;
        f.model.setTranscript(turns);
        f.view.scrollToBottom(); // runs the pending layout
        benchmark::DoNotOptimize(f.view.verticalScrollBar()->maximum());
    }
}
BENCHMARK(BM_TranscriptLayout5000)->Unit(benchmark::kMillisecond);

void BM_TranscriptLayout5000Long(benchmark::State &state)
{
    const QList<ChatTurn> turns = longTranscript(5000);
    for (auto _ : state) {
        TranscriptFixture f;
        f.model.setTranscript(turns);
        f.view.scrollToBottom();
        QPixmap frame(f.view.viewport()->size());
        f.view.viewport()->render(&frame);
        benchmark::DoNotOptimize(frame);
    }
    state.SetLabel("5,000 turns of ~1,300 characters; goal <= 100 ms");
}
BENCHMARK(BM_TranscriptLayout5000Long)->Unit(benchmark::kMillisecond);

void BM_ChatPageFirstOpen5000Long(benchmark::State &state)
{
    PageState s;
    s.app->setTranscriptForTesting(longTranscript(5000));
    bench::timePageOpens(state, {1100, 800}, [&] { return makeChatPage(*s.app, nullptr); }, settleAndDraw);
    state.SetLabel("goal <= 100 ms");
}
BENCHMARK(BM_ChatPageFirstOpen5000Long)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ChatPageRevisit5000Long(benchmark::State &state)
{
    PageState s;
    s.app->setTranscriptForTesting(longTranscript(5000));
    std::unique_ptr<QWidget> page(makeChatPage(*s.app, nullptr));
    page->resize(1100, 800);
    page->show();
    settleAndDraw(*page);
    revisitAndDraw(state, *page);
    state.SetLabel("goal <= 50 ms");
}
BENCHMARK(BM_ChatPageRevisit5000Long)->Unit(benchmark::kMillisecond);

void BM_TranscriptAppendOne(benchmark::State &state)
{
    QList<ChatTurn> turns = transcript(5000);
    TranscriptFixture f;
    f.model.setTranscript(turns);
    f.view.scrollToBottom();
    int n = 0;
    for (auto _ : state) {
        ChatTurn t;
        t.role = ChatTurn::Role::assistant;
        t.text = QStringLiteral("A new answer %1").arg(++n);
        t.createdAt = QDateTime::currentDateTime();
        turns << t;
        f.model.setTranscript(turns);
        f.view.scrollToBottom();
        QPixmap frame(f.view.viewport()->size());
        f.view.viewport()->render(&frame);
        benchmark::DoNotOptimize(frame);
    }
    state.counters["turns"] = double(turns.size());
}
BENCHMARK(BM_TranscriptAppendOne)->Unit(benchmark::kMillisecond);

QList<NewsItem> stories(int count, int round)
{
    QList<NewsItem> items;
    for (int i = 0; i < count; ++i) {
        NewsItem item;
        item.title = QStringLiteral("Story %1: Nifty closes higher as private lenders rally, round %2").arg(i).arg(round);
        item.url = QStringLiteral("https://example.in/story/%1").arg(i);
        item.source = i % 2 ? QStringLiteral("Mint") : QStringLiteral("Business Standard");
        item.summary = QStringLiteral("Private lenders led the advance while IT stocks lagged.");
        item.freshness = QStringLiteral("fresh");
        item.matchedKeywords = {QStringLiteral("nifty"), QStringLiteral("banks")};
        item.imageUrl = QStringLiteral("https://img.example.in/%1.jpg").arg(i % 50);
        item.sourceCount = i % 4;
        items << item;
    }
    return items;
}

void BM_NewsGridUpdate500Cached(benchmark::State &state)
{
    QImage picture(640, 360, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    for (int i = 0; i < 50; ++i)
        ThumbnailLoader::instance().store(QUrl(QStringLiteral("https://img.example.in/%1.jpg").arg(i)), picture);
    HeadlineGrid grid;
    grid.resize(1400, 2000);
    grid.setItems(stories(500, 0), true);
    grid.show();
    while (grid.cards().size() < 500) // a first fill makes its later cards on the next turns
        QCoreApplication::processEvents();
    int round = 0;
    for (auto _ : state) {
        grid.setItems(stories(500, ++round), true);
        // Every card made (a long list's later cards come on the next turns of the event loop).
        while (grid.cards().size() < 500)
            QCoreApplication::processEvents();
        grid.resize(1400, grid.heightForWidth(1400));
        QPixmap frame(1400, 900);
        grid.render(&frame, QPoint(), QRegion(0, 0, 1400, 900));
        benchmark::DoNotOptimize(frame);
    }
    state.counters["cards"] = double(grid.cards().size());
}
BENCHMARK(BM_NewsGridUpdate500Cached)->Unit(benchmark::kMillisecond);

NewsGatherResult gathered(int count)
{
    NewsGatherResult result;
    result.ok = true;
    result.asOf = double(QDateTime::currentSecsSinceEpoch());
    result.market = QStringLiteral("india");
    result.freshness = QStringLiteral("fresh");
    result.coverage = count;
    result.items = stories(count, 0);
    result.digest.bullets = {QStringLiteral("[1] RBI held the repo rate (Mint)"), QStringLiteral("Crude eases")};
    return result;
}

void BM_NewsPageFirstOpen1000(benchmark::State &state)
{
    PageState s;
    s.app->setNewsResultForTesting(QStringLiteral("india"), gathered(1000));
    bench::timePageOpens(state, {1400, 900}, [&] { return makeNewsPage(*s.app, nullptr); }, settleAndDraw);
    state.SetLabel("goal <= 100 ms");
}
BENCHMARK(BM_NewsPageFirstOpen1000)->Unit(benchmark::kMillisecond)->Iterations(5);

// First open until every card is made: the main thread's whole work (manual time) and its longest turn.
void BM_NewsPageFirstOpenComplete1000(benchmark::State &state)
{
    PageState s;
    s.app->setNewsResultForTesting(QStringLiteral("india"), gathered(1000));
    bench::timeOpensUntilComplete(
        state,
        [&] {
            std::unique_ptr<QWidget> page(makeNewsPage(*s.app, nullptr));
            page->resize(1400, 900);
            page->show();
            return page;
        },
        [](const QWidget &page) {
            const auto *grid = page.findChild<HeadlineGrid *>();
            return grid && grid->cards().size() == grid->storyCount();
        });
    state.SetLabel("goal: complete <= 300 ms, longest turn <= 100 ms");
}
BENCHMARK(BM_NewsPageFirstOpenComplete1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NewsPageRevisit1000(benchmark::State &state)
{
    PageState s;
    s.app->setNewsResultForTesting(QStringLiteral("india"), gathered(1000));
    std::unique_ptr<QWidget> page(makeNewsPage(*s.app, nullptr));
    page->resize(1400, 900);
    page->show();
    settleAndDraw(*page);
    // Every card made: the first open's later cards come on the turns after it.
    if (auto *grid = page->findChild<HeadlineGrid *>()) {
        while (grid->cards().size() < grid->storyCount())
            QCoreApplication::processEvents();
    }
    revisitAndDraw(state, *page);
    state.SetLabel("goal <= 50 ms");
}
BENCHMARK(BM_NewsPageRevisit1000)->Unit(benchmark::kMillisecond);

// The LIVE pill on an idle page: its redraws per second of wall time (the display's rate would be 60).
void BM_NewsIdleLivePillRedraws(benchmark::State &state)
{
    StatusPill pill;
    pill.setStatus(QStringLiteral("LIVE"), ThemeColor::up, true);
    pill.show();
    struct Counter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    pill.installEventFilter(&counter);
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            QCoreApplication::sendPostedEvents();
        }
        seconds += double(clock.elapsed()) / 1000.0;
    }
    state.counters["redraws_per_s"] = double(counter.paints) / seconds;
    state.SetLabel("goal: a calm rate, far below 60 per second");
}
BENCHMARK(BM_NewsIdleLivePillRedraws)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return quorvanta::bench::runWidgetBenchmarks(argc, argv);
}
