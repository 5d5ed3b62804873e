// bench-links: quorvanta_pages_chat quorvanta_pages_news
// Main-thread cost of the chat transcript and the news grid. Transcript: laying out 5,000 turns, and
// appending one turn to them (insert, lay out, jump to the newest row). News: updating a grid of 500 story
// cards whose thumbnails are all cached, and drawing its visible part.

#include <pages/chat/ChatRowDelegate.h>
#include <pages/chat/ChatTranscriptModel.h>
#include <pages/chat/ChatView.h>
#include <pages/news/NewsCard.h>
#include <pages/news/NewsWidgets.h>
#include <pages/news/ThumbnailLoader.h>

#include <QApplication>
#include <QPixmap>
#include <QScrollBar>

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

struct TranscriptFixture
{
    ChatTranscriptView view;
    ChatTranscriptModel model;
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
    int round = 0;
    for (auto _ : state) {
        grid.setItems(stories(500, ++round), true);
        grid.resize(1400, grid.heightForWidth(1400));
        QPixmap frame(1400, 900);
        grid.render(&frame, QPoint(), QRegion(0, 0, 1400, 900));
        benchmark::DoNotOptimize(frame);
    }
    state.counters["cards"] = double(grid.cards().size());
}
BENCHMARK(BM_NewsGridUpdate500Cached)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
