// The news page against the fake core: the first load and the automatic gather, leaving the page while its
// first load is awaited, gathering on demand, notices, the empty, loading and core-down states, market chips,
// thumbnails refused over the pixel limit and cards that go while their picture loads; screenshots.

#include "TinyHttpServer.h"
#include "support/Eventually.h"
#include "app/FakeAppearanceSource.h"
#include "support/AccessibleEvents.h"
#include "support/Settle.h"
#include "support/TestPaths.h"
#include "pages/PageTestSupport.h"
#include "support/KeyboardWalk.h"
#include "support/TextFit.h"
#include "state/StateFixture.h"

#include <app/kit/AppFonts.h>
#include <app/kit/AppStyle.h>
#include <app/kit/ElidedLabel.h>
#include <app/kit/Appearance.h>
#include <app/kit/HeadingRole.h>
#include <app/kit/RuledSection.h>
#include <app/kit/ShareDir.h>
#include <app/kit/TickClock.h>
#include <pages/news/NewsCard.h>
#include <pages/news/NewsPage.h>
#include <pages/news/NewsPreferences.h>
#include <pages/news/NewsView.h>
#include <pages/news/NewsWidgets.h>
#include <pages/news/ThumbnailLoader.h>
#include <state/UiScale.h>

#include <QAccessible>
#include <QBuffer>
#include <QElapsedTimer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>

#include <iostream>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

QJsonObject storyJson(int n, const QString &freshness = QStringLiteral("fresh"), const QString &image = QString())
{
    QJsonObject s{{"title", QStringLiteral("Story %1: Nifty closes higher as banks rally").arg(n)},
                  {"url", QStringLiteral("https://example.in/story/%1").arg(n)},
                  {"source", n % 2 ? "Mint" : "Business Standard"},
                  {"provider", "rss"},
                  {"published_at", 1765512000.0 + n * 60},
                  {"freshness", freshness},
                  {"summary", "Private lenders led the advance while IT stocks lagged."},
                  {"matched_keywords", QJsonArray{"nifty", "banks"}},
                  {"trust_tier", n % 3 == 0 ? 1 : 2},
                  {"source_count", n % 4}};
    if (!image.isEmpty())
        s.insert(QStringLiteral("image_url"), image);
    return s;
}

QJsonObject gather(const QString &market, int coverage, QJsonArray items, const QString &freshness = QStringLiteral("fresh"),
                   QJsonArray failed = {})
{
    return {{"ok", true},
            {"as_of", double(QDateTime::currentSecsSinceEpoch())},
            {"market", market},
            {"lookback_hours", 24},
            {"freshness", freshness},
            {"coverage", coverage},
            {"items", items},
            {"digest", QJsonObject{{"bullets", QJsonArray{"[1] RBI held the repo rate (Mint)", "Crude eases",
                                                           "[2] Banks rally (Wire A)", "Fourth bullet"}}}},
            {"signals", QJsonObject{{"catalysts", QJsonArray{QJsonObject{{"term", "rate cut"}, {"count", 3}},
                                                             QJsonObject{{"term", "order win"}, {"count", 1}}}},
                                    {"risks", QJsonArray{}},
                                    {"conflicts", QJsonArray{}}}},
            {"providers_failed", failed}};
}

QByteArray png(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class NewsPage : public StateFixture
{
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        AppFonts::registerFrom(ShareDir::path() + QStringLiteral("/fonts"));
        UiScale::setForTesting(1.0);
        // The themed standard controls, as the application shows them, in both appearances.
        AppStyle::install();
        NewsPreferences::setStore(defaults.get());
        // Test stories point at the internet; the tests that load pictures turn this on for loopback links.
        NewsPreferences::instance().setShowThumbnails(false);
        NewsPreferences::instance().setMarket(QStringLiteral("india"));
        timing.newsInterval = std::chrono::milliseconds(60000);
        if (onManualClock)
            makeClockedState();
        else
            makeState();
    }

    void TearDown() override
    {
        delete page;
        // A gather that is still reloading the news state finishes before the state goes.
        (void)QTest::qWaitFor([&] { return !state->news().newsBusy && !state->news().newsRefreshing; }, 5000);
        Appearance::instance().forceMode(std::nullopt);
        StateFixture::TearDown();
        NewsPreferences::setStore(nullptr);
    }

    void openPage()
    {
        page = makeNewsPage(*state, nullptr);
        page->resize(1200, 900);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page, quorvanta::test::kHungAfterMs));
        view = page->findChild<NewsView *>();
        ASSERT_NE(view, nullptr);
    }

    template<typename T = QWidget>
    T *child(const QString &name) const
    {
        return page->findChild<T *>(name);
    }

    bool visible(const QString &name) const
    {
        QWidget *w = child(name);
        return w && w->isVisibleTo(page);
    }

    QString text(const QString &name) const
    {
        auto *l = child<QLabel>(name);
        return l ? l->text() : QString();
    }

    void shot(const QString &name)
    {
        const QString out = quorvanta::test::testOutputDir();
        QDir().mkpath(out);
        for (auto mode : {Appearance::Mode::light, Appearance::Mode::dark}) {
            Appearance::instance().forceMode(mode);
            quorvanta::test::settle();
            const QString file = out + QStringLiteral("/news-") + name
                                 + (mode == Appearance::Mode::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
            EXPECT_TRUE(page->grab().save(file));
        }
        Appearance::instance().forceMode(Appearance::Mode::light);
    }

    int cardCount() const { return int(view->grid()->cards().size()); }

    // Empty while the Update button shows its whole label beside its symbol or spinner; else what is wrong (the
    // label drawn where the symbol and the spinner would both stand, cut off at the button's edge).
    QString updateLabelCut() const
    {
        auto *update = child<QPushButton>(QStringLiteral("news.update"));
        if (!update)
            return QStringLiteral("no Update button");
        for (QLabel *label : update->findChildren<QLabel *>()) {
            if (label->text() != QStringLiteral("Update"))
                continue;
            if (label->geometry().right() >= update->width() || label->geometry().left() < 0
                || label->width() < label->sizeHint().width())
                return QStringLiteral("label at %1..%2 (%3 needed) in a button %4 wide")
                    .arg(label->geometry().left()).arg(label->geometry().right()).arg(label->sizeHint().width())
                    .arg(update->width());
            for (QWidget *part : update->findChildren<QWidget *>()) {
                if (part != label && part->isVisibleTo(update) && part->geometry().intersects(label->geometry()))
                    return QString::fromLatin1(part->metaObject()->className()) + QStringLiteral(" over the label");
            }
        }
        return {};
    }

    QPointer<QWidget> page;
    NewsView *view = nullptr;
    bool onManualClock = false;

};

// The page over a state on the fixture's manual clock.
class NewsPageOnClock : public NewsPage
{
protected:
    NewsPageOnClock() { onManualClock = true; }
};

TEST_F(NewsPage, TheFirstVisitLoadsTheStateThenGathersAndShowsTheStories)
{
    ASSERT_TRUE(handCoreClient());
    QJsonArray items;
    for (int i = 1; i <= 5; ++i)
        items.append(storyJson(i, i == 5 ? QStringLiteral("recent") : QStringLiteral("fresh")));
    script({{"POST /news/gather", reply(gather(QStringLiteral("india"), 40, items))}});
    openPage();
    ASSERT_TRUE(test::eventually([&] { return cardCount() == 5; }));
    const QStringList lines = requestLines();
    const qsizetype stateAt = lines.indexOf(QStringLiteral("GET /news/state"));
    const qsizetype gatherAt = lines.indexOf(QStringLiteral("POST /news/gather"));
    ASSERT_GE(stateAt, 0);
    EXPECT_GT(gatherAt, stateAt);
    EXPECT_EQ(bodyOf(requestsTo(QStringLiteral("POST /news/gather")).first()).value(QStringLiteral("market")).toString(),
              QStringLiteral("india"));
    EXPECT_TRUE(state->conn().newsAutoTask.has_value());

    EXPECT_EQ(text(QStringLiteral("news.strip.label")), QStringLiteral("40 stories · 24h"));
    EXPECT_EQ(text(QStringLiteral("news.strip.caption.fresh")), QStringLiteral("4 fresh"));
    EXPECT_EQ(text(QStringLiteral("news.strip.caption.recent")), QStringLiteral("1 recent"));
    QLabel *headlines = child<RuledSection>(QStringLiteral("news.headlines"))->titleLabel();
    EXPECT_EQ(headlines->text(), QStringLiteral("HEADLINES  ·  5"));
    // A reader hears the count shown (read as written, not in capitals), not the one the section was made with.
    QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(headlines);
    EXPECT_EQ(heading->role(), QAccessible::Heading);
    EXPECT_EQ(heading->text(QAccessible::Name), QStringLiteral("Headlines  ·  5"));
    EXPECT_EQ(child<StatusPill>(QStringLiteral("news.statusPill"))->label(), QStringLiteral("LIVE"));
    EXPECT_TRUE(visible(QStringLiteral("news.signals")));
    // Three of the four digest bullets, parsed and shown verbatim.
    const QList<QLabel *> digest = child(QStringLiteral("news.themes"))->findChildren<QLabel *>(QStringLiteral("news.digest.text"));
    ASSERT_EQ(digest.size(), 3);
    EXPECT_EQ(digest[0]->text(), QStringLiteral("RBI held the repo rate"));
    EXPECT_EQ(digest[0]->textFormat(), Qt::PlainText);
    EXPECT_FALSE(visible(QStringLiteral("news.notice.stale")));
    EXPECT_FALSE(visible(QStringLiteral("news.panel")));
    EXPECT_TRUE(test::eventually([&] { return text(QStringLiteral("news.caption")).contains(QStringLiteral("next in")); }));
    EXPECT_EQ(updateLabelCut(), QString());
    shot(QStringLiteral("content"));
}

TEST_F(NewsPage, LeavingWhileTheFirstLoadIsAwaitedStartsNoLoop)
{
    ASSERT_TRUE(handCoreClient());
    script({{"GET /news/state", reply(wireFixture(QStringLiteral("news.state")), 200, 0.8)}});
    openPage();
    ASSERT_TRUE(waitForRequests(QStringLiteral("GET /news/state"), 1));
    page->hide(); // the page leaves before the state arrives
    EXPECT_FALSE(view->shown());
    // The first load's late state arrives and is handled: it starts nothing.
    ASSERT_TRUE(controlCalls.awaitIdle(QStringLiteral("/news/state"))) << "the first load's state never came";
    EXPECT_FALSE(state->conn().newsAutoTask.has_value());
    EXPECT_EQ(countOf(QStringLiteral("POST /news/gather")), 0);

    // Coming back starts a fresh loop, whose first pass gathers at once.
    script({});
    page->show();
    EXPECT_TRUE(waitForRequests(QStringLiteral("POST /news/gather"), 1));
    EXPECT_TRUE(state->conn().newsAutoTask.has_value());
    page->hide();
    EXPECT_FALSE(state->conn().newsAutoTask.has_value());
    EXPECT_FALSE(state->news().newsNextRefreshAt.has_value());
}

TEST_F(NewsPage, NoticesOfferAForcedGatherThatDisablesEveryGatherButton)
{
    ASSERT_TRUE(handCoreClient());
    script({{"POST /news/gather",
             sequence({reply(gather(QStringLiteral("india"), 3, {storyJson(1), storyJson(2), storyJson(3)}, QStringLiteral("stale"),
                                    {QJsonObject{{"provider", "NewsAPI"}}, QJsonObject{{"provider", "GDELT"}}})),
                       reply(gather(QStringLiteral("india"), 1, {storyJson(4)}, QStringLiteral("stale")), 200, 0.8)})}});
    openPage();
    // As a gather starts and ends (the symbol and the spinner swap), Update shows its whole label at once.
    QStringList cut;
    int swaps = 0;
    QObject::connect(state.get(), &AppState::changed, page, [&](AppState::Field field) {
        if (field != AppState::Field::newsBusy && field != AppState::Field::newsRefreshing)
            return;
        ++swaps;
        cut << updateLabelCut();
    });
    ASSERT_TRUE(test::eventually([&] { return cardCount() == 3; }));
    EXPECT_EQ(text(QStringLiteral("news.notice.stale.message")),
              QStringLiteral("Best available data is stale — treat as uncertain context, not live tape."));
    EXPECT_EQ(text(QStringLiteral("news.notice.failed.message")),
              QStringLiteral("NewsAPI, GDELT failed to respond — showing the remaining coverage."));
    EXPECT_EQ(child<StatusPill>(QStringLiteral("news.statusPill"))->label(), QStringLiteral("STALE"));

    // The first gather ends after it reloads the news state; its buttons come back then.
    ASSERT_TRUE(test::eventually([&] { return !state->news().newsBusy; }));
    auto *refetch = child<QPushButton>(QStringLiteral("news.gather.Re-fetch"));
    ASSERT_TRUE(refetch->isEnabled());
    refetch->click();
    ASSERT_TRUE(test::eventually([&] { return state->news().newsBusy; }));
    for (QPushButton *b : page->findChildren<QPushButton *>()) {
        if (b->property("quorvanta.gather").toBool()) {
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        }
    }
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("news.update"))->isEnabled());
    ASSERT_TRUE(test::eventually([&] { return cardCount() == 1; }))
        << state->conn().lastError.value_or(QStringLiteral("no error")).toStdString() << " / "
        << requestLines().join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(visible(QStringLiteral("news.notice.failed")));
    EXPECT_EQ(countOf(QStringLiteral("POST /news/gather")), 2);
    ASSERT_TRUE(test::eventually([&] { return !state->news().newsBusy; }));
    EXPECT_GE(swaps, 3);
    cut.removeAll(QString());
    EXPECT_EQ(cut, QStringList());
}

TEST_F(NewsPage, AResultWithoutCoverageShowsTheEmptyCardAndTheStaleNotice)
{
    ASSERT_TRUE(handCoreClient());
    script({{"POST /news/gather", reply(gather(QStringLiteral("india"), 0, {storyJson(1)}, QStringLiteral("unknown")))}});
    openPage();
    ASSERT_TRUE(test::eventually([&] { return visible(QStringLiteral("news.empty")); }));
    EXPECT_EQ(text(QStringLiteral("news.empty.title")), QStringLiteral("No stories in the last 24h for this market."));
    EXPECT_FALSE(visible(QStringLiteral("news.headlines"))); // coverage governs, whatever the items
    EXPECT_FALSE(visible(QStringLiteral("news.signals")));
    // Settled: the stale notice follows the freshness alone.
    EXPECT_TRUE(visible(QStringLiteral("news.notice.stale")));
    shot(QStringLiteral("empty"));
}

TEST_F(NewsPage, WithoutACoreThePanelOffersARestart)
{
    openPage(); // no client: the core is down
    ASSERT_TRUE(test::eventually([&] { return visible(QStringLiteral("news.panel")); }));
    ASSERT_TRUE(test::eventually([&] { return text(QStringLiteral("news.panel.title")) == QStringLiteral("Core not connected"); }));
    EXPECT_TRUE(visible(QStringLiteral("news.restartCore")));
    EXPECT_FALSE(state->conn().newsAutoTask.has_value() && countOf(QStringLiteral("POST /news/gather")) > 0);
    // The message wraps to two lines and is given the height of both.
    auto *message = child<QLabel>(QStringLiteral("news.panel.message"));
    ASSERT_NE(message, nullptr);
    ASSERT_TRUE(quorvanta::test::layoutsSettled());
    EXPECT_GE(message->height(), message->heightForWidth(message->width())) << message->text().toStdString();
    shot(QStringLiteral("core-down"));
}

// The window opens on the news before the core has started: the page says the core is starting (never that the wire
// failed) and gathers as soon as the core runs, not a period later.
TEST_F(NewsPage, OpenedBeforeTheCoreRunsItGathersAsSoonAsTheCoreDoes)
{
    openPage();
    QStringList panels;
    QObject::connect(state.get(), &AppState::changed, page, [&] {
        if (visible(QStringLiteral("news.panel")))
            panels << text(QStringLiteral("news.panel.title"));
    });
    script({{"POST /news/gather", reply(gather(QStringLiteral("india"), 2, {storyJson(1), storyJson(2)}))}});
    ASSERT_TRUE(connect()); // the application's way: the state starts the core and hears it is ready
    ASSERT_TRUE(test::eventually([&] { return cardCount() == 2; })) << "the gather waited for the next period";
    EXPECT_EQ(countOf(QStringLiteral("POST /news/gather")), 1);
    EXPECT_TRUE(panels.contains(QStringLiteral("Starting the core\u2026"))) << panels.join(u'|').toStdString();
    EXPECT_FALSE(panels.contains(QStringLiteral("The wire could not be reached."))) << panels.join(u'|').toStdString();
    EXPECT_FALSE(state->news().newsRefreshFailed);
}

TEST_F(NewsPage, TheFirstForegroundGatherShowsTheLoadingPlaceholder)
{
    ASSERT_TRUE(handCoreClient());
    script({{"POST /news/gather", reply(gather(QStringLiteral("india"), 2, {storyJson(1), storyJson(2)}), 200, 1.5)}});
    openPage();
    ASSERT_TRUE(test::eventually([&] { return visible(QStringLiteral("news.loading")); }));
    EXPECT_EQ(child<StatusPill>(QStringLiteral("news.statusPill"))->label(), QStringLiteral("CONNECTING"));
    EXPECT_EQ(text(QStringLiteral("news.caption")), QStringLiteral("awaiting first fetch"));
    shot(QStringLiteral("loading"));
    EXPECT_TRUE(test::eventually([&] { return cardCount() == 2; }));
    EXPECT_FALSE(visible(QStringLiteral("news.loading")));
}

TEST_F(NewsPage, AChipStoresTheMarketAndGathersIt)
{
    ASSERT_TRUE(handCoreClient());
    openPage();
    ASSERT_TRUE(waitForRequests(QStringLiteral("POST /news/gather"), 1));
    ASSERT_TRUE(test::eventually([&] { return !state->news().newsBusy && !state->news().newsRefreshing; }));
    auto *macro = child<QPushButton>(QStringLiteral("news.chip.macro"));
    EXPECT_EQ(macro->accessibleDescription(), QStringLiteral("No data yet"));
    macro->click();
    EXPECT_EQ(defaults->value(QStringLiteral("quorvanta.news.market")).toString(), QStringLiteral("macro"));
    ASSERT_TRUE(waitForRequests(QStringLiteral("POST /news/gather"), 2));
    EXPECT_EQ(bodyOf(requestsTo(QStringLiteral("POST /news/gather")).last()).value(QStringLiteral("market")).toString(),
              QStringLiteral("macro"));
    EXPECT_TRUE(macro->isChecked());
    EXPECT_EQ(state->news().activeNewsMarket, QStringLiteral("macro"));
}

// A chip's description follows the data the page shows: from the first moment Macro's stories are on screen,
// Macro is described by its feed, never as having no data yet.
TEST_F(NewsPage, AChipsDescriptionFollowsTheStoriesShown)
{
    ASSERT_TRUE(handCoreClient());
    NewsPreferences::instance().setMarket(QStringLiteral("macro"));
    script({{"POST /news/gather", reply(gather(QStringLiteral("macro"), 2, {storyJson(7), storyJson(8)}), 200, 0.5)}});
    openPage();
    auto *macro = child<QPushButton>(QStringLiteral("news.chip.macro"));
    auto *headlines = child(QStringLiteral("news.headlines"));
    ASSERT_TRUE(macro && headlines);
    // Checked on every change the page is told of, and at every turn of the event loop while the gather runs.
    QStringList disagreements;
    const auto check = [&](const char *when) {
        const bool shown = macro->isChecked() && headlines->isVisibleTo(page) && state->newsResult(QStringLiteral("macro"));
        if (shown && macro->accessibleDescription() != QStringLiteral("Feed fresh"))
            disagreements << QString::fromLatin1(when) + QStringLiteral(": ") + macro->accessibleDescription();
    };
    const QMetaObject::Connection watch = QObject::connect(state.get(), &AppState::changed, page, [&] { check("on a change"); });
    EXPECT_TRUE(test::eventually([&] {
        check("at a turn");
        return headlines->isVisibleTo(page) && state->newsResult(QStringLiteral("macro")).has_value();
    }));
    QObject::disconnect(watch);
    EXPECT_TRUE(disagreements.isEmpty()) << disagreements.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(macro->accessibleDescription(), QStringLiteral("Feed fresh"));
    EXPECT_EQ(child<QPushButton>(QStringLiteral("news.chip.risk"))->accessibleDescription(), QStringLiteral("No data yet"));
}

// The three markets are one Tab stop, as every picker is, and the arrows move between them; on a scrolled page
// the control Tab reaches from the header is scrolled into view by that one Tab.
TEST_F(NewsPage, TheMarketsAreOneTabStopAndTabScrollsWhatItReachesIntoView)
{
    ASSERT_TRUE(handCoreClient());
    QJsonArray items;
    for (int i = 1; i <= 12; ++i)
        items.append(storyJson(i));
    script({{"POST /news/gather", reply(gather(QStringLiteral("india"), 12, items))}});
    page = makeNewsPage(*state, nullptr);
    page->resize(1040 - 230, 640);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page, quorvanta::test::kHungAfterMs));
    view = page->findChild<NewsView *>();
    ASSERT_TRUE(test::eventually([&] { return cardCount() == 12 && !state->news().newsBusy && !state->news().newsRefreshing; }));
    quorvanta::test::settle();
    auto *scroll = child<QScrollArea>(QStringLiteral("pageScroll"));
    QWidget *india = child(QStringLiteral("news.chip.india"));
    QWidget *macro = child(QStringLiteral("news.chip.macro"));
    QWidget *risk = child(QStringLiteral("news.chip.risk"));
    QWidget *thumbs = child(QStringLiteral("news.thumbnails"));
    ASSERT_TRUE(scroll && india && macro && risk && thumbs);
    const auto inView = [&](QWidget *w) {
        const QRect place(w->mapTo(scroll->viewport(), QPoint()), w->size());
        return scroll->viewport()->rect().contains(place);
    };

    // Scrolled to the bottom, the chips are far above the view; Tab from the header's last control reaches the
    // chosen market and shows it.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    ASSERT_FALSE(inView(india));
    ASSERT_TRUE(quorvanta::test::focusByKeyboard(thumbs));
    QTest::keyClick(thumbs, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), india);
    EXPECT_TRUE(inView(india)) << "the focused market is " << india->mapTo(scroll->viewport(), QPoint()).y()
                               << " px from the view's top";

    // One stop: Tab leaves the markets, Backtab comes back to the chosen one.
    QTest::keyClick(india, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), macro);
    EXPECT_NE(QApplication::focusWidget(), risk);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), india);
    const QList<QWidget *> stops = quorvanta::test::tabStops(page);
    EXPECT_EQ(stops.count(india) + stops.count(macro) + stops.count(risk), 1);

    // The arrows, Home and End move the focus and the choice, wrapping at the ends.
    struct Step { Qt::Key key; QWidget *to; const char *market; };
    const Step steps[] = {{Qt::Key_Right, macro, "macro"}, {Qt::Key_Right, risk, "risk"}, {Qt::Key_Right, india, "india"},
                          {Qt::Key_Left, risk, "risk"},    {Qt::Key_Home, india, "india"}, {Qt::Key_End, risk, "risk"},
                          {Qt::Key_Up, macro, "macro"},    {Qt::Key_Down, risk, "risk"}};
    for (const Step &step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(QApplication::focusWidget(), step.to);
        EXPECT_EQ(NewsPreferences::instance().market(), QString::fromLatin1(step.market));
        EXPECT_TRUE(static_cast<QAbstractButton *>(step.to)->isChecked());
        const QList<QWidget *> now = quorvanta::test::tabStops(page);
        EXPECT_EQ(now.count(india) + now.count(macro) + now.count(risk), 1);
        EXPECT_TRUE(now.contains(step.to)) << "the stop is the chosen market";
    }
}

TEST_F(NewsPage, PicturesOverThePixelLimitAreRefusedAndCardsThatGoStopTheirLoad)
{
    ASSERT_TRUE(handCoreClient());
    TinyHttpServer images;
    images.set(QStringLiteral("/ok.png"), {200, png(640, 360)});
    images.set(QStringLiteral("/huge.png"), {200, png(20'001, 2, QImage::Format_Mono)});
    images.set(QStringLiteral("/slow.png"), {200, {}, "image/png", true});
    const auto link = [&](const QString &path) { return images.url(path).toString(); };
    NewsPreferences::instance().setShowThumbnails(true);
    ThumbnailLoader::instance().clearCache();
    script({{"POST /news/gather",
             sequence({reply(gather(QStringLiteral("india"), 3,
                                    {storyJson(1, QStringLiteral("fresh"), link(QStringLiteral("/ok.png"))),
                                     storyJson(2, QStringLiteral("fresh"), link(QStringLiteral("/huge.png"))),
                                     storyJson(3, QStringLiteral("fresh"), link(QStringLiteral("/slow.png")))})),
                       reply(gather(QStringLiteral("india"), 1,
                                    {storyJson(1, QStringLiteral("fresh"), link(QStringLiteral("/ok.png")))}))})}});
    openPage();
    ASSERT_TRUE(test::eventually([&] { return cardCount() == 3; }));
    const QList<NewsCard *> cards = view->grid()->cards();
    ASSERT_TRUE(test::eventually([&] { return cards[0]->hasPicture() && !cards[1]->loading(); }));
    EXPECT_FALSE(cards[1]->hasPicture()); // refused before decoding: the placeholder stays
    EXPECT_FALSE(ThumbnailLoader::instance().cached(images.url(QStringLiteral("/huge.png"))).has_value());
    ASSERT_TRUE(test::eventually([&] { return images.hits(QStringLiteral("/slow.png")) == 1; }));
    EXPECT_TRUE(cards[2]->loading());

    // The next gather drops the story whose picture is still downloading: its card goes, the load with it.
    QPointer<NewsCard> slow = cards[2];
    view->gatherNow();
    ASSERT_TRUE(test::eventually([&] { return cardCount() == 1; }));
    EXPECT_TRUE(slow.isNull());
    EXPECT_EQ(ThumbnailLoader::instance().pending(), 0);
    EXPECT_TRUE(view->grid()->cards().first()->hasPicture()); // the kept card kept its picture

    // Thumbnails off: the placeholder, nothing fetched.
    NewsPreferences::instance().setShowThumbnails(false);
    EXPECT_FALSE(view->grid()->cards().first()->imageURL().has_value());
    EXPECT_FALSE(view->grid()->cards().first()->hasPicture());
}

TEST_F(NewsPage, TheDemoCoreGathersStoriesWithItsOwnThumbnails)
{
    // The demo plays when the runtime root holds its flag file.
    QFile flag(core.runtimeRoot() + QStringLiteral("/demo-core.flag"));
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.close();
    ASSERT_TRUE(handCoreClient());
    NewsPreferences::instance().setShowThumbnails(true);
    openPage();
    ASSERT_TRUE(test::eventually([&] { return cardCount() >= 5; }));
    EXPECT_FALSE(child<QWidget>(QStringLiteral("news.strip.feeds"))->findChildren<QWidget *>(QStringLiteral("news.feedChip")).isEmpty());
    ASSERT_TRUE(test::eventually(
        [&] {
            const QList<NewsCard *> cards = view->grid()->cards();
            return std::any_of(cards.begin(), cards.end(), [](NewsCard *c) { return c->hasPicture(); });
        }));
    shot(QStringLiteral("demo"));
}

TEST_F(NewsPage, EveryControlHasAnAccessibleName)
{
    ASSERT_TRUE(handCoreClient());
    script({{"POST /news/gather", reply(gather(QStringLiteral("india"), 2, {storyJson(1), storyJson(2)}, QStringLiteral("stale"),
                                               {QJsonObject{{"provider", "NewsAPI"}}}))}});
    openPage();
    ASSERT_TRUE(test::eventually([&] { return cardCount() == 2; }));
    EXPECT_EQ(unnamedButtons(page), QStringList());
    QAccessibleInterface *card = QAccessible::queryAccessibleInterface(view->grid()->cards().first());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("Story 1: Nifty closes higher as banks rally"));
    QAccessibleInterface *thumbs = QAccessible::queryAccessibleInterface(child(QStringLiteral("news.thumbnails")));
    EXPECT_EQ(thumbs->text(QAccessible::Name), QStringLiteral("Article thumbnails"));
    EXPECT_EQ(thumbs->text(QAccessible::Description), QStringLiteral("Off"));
    // The wire status is read as one item: its dot is drawing only, not an unnamed part of its own.
    QAccessibleInterface *pill = QAccessible::queryAccessibleInterface(page->findChild<StatusPill *>());
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->text(QAccessible::Name), QStringLiteral("Wire status: STALE"));
    EXPECT_EQ(pill->childCount(), 0);

    // The markets are one named choice, not check boxes: radio buttons with the chosen one checked; a reader's
    // press chooses one.
    const RadioChoice markets = radioChoiceAround(child(QStringLiteral("news.chip.india")));
    EXPECT_EQ(markets.group, QStringLiteral("Market"));
    EXPECT_EQ(markets.options, (QStringList{"India", "Macro", "World risk"}));
    EXPECT_EQ(markets.checked, QStringList{"India"});
    EXPECT_EQ(markets.others, QStringList());
    QAccessibleInterface *macro = markets.option(QStringLiteral("Macro"));
    ASSERT_TRUE(macro && macro->actionInterface());
    macro->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(radioChoiceAround(child(QStringLiteral("news.chip.india"))).checked, QStringList{"Macro"});
}

TEST_F(NewsPage, ARepeatedStoryShowsAndCountsOnce)
{
    ASSERT_TRUE(handCoreClient());
    // Story 2 comes twice (same link and title); story 3 shares its title with story 2 but not its link.
    QJsonObject twin = storyJson(3);
    twin.insert(QStringLiteral("title"), storyJson(2).value(QStringLiteral("title")));
    script({{"POST /news/gather", reply(gather(QStringLiteral("india"), 4, {storyJson(1), storyJson(2), storyJson(2), twin}))}});
    openPage();
    ASSERT_TRUE(test::eventually([&] { return cardCount() == 3; }));
    EXPECT_EQ(child<RuledSection>(QStringLiteral("news.headlines"))->titleLabel()->text(), QStringLiteral("HEADLINES  ·  3"));
    // The strip still counts the coverage the core reports.
    EXPECT_EQ(text(QStringLiteral("news.strip.label")), QStringLiteral("4 stories · 24h"));
}

TEST_F(NewsPage, ALeftVisitsGatherFinishesAndItsResultStaysForTheNextVisit)
{
    ASSERT_TRUE(handCoreClient());
    script({{"POST /news/gather", reply(gather(QStringLiteral("india"), 2, {storyJson(1), storyJson(2)}), 200, 0.8)}});
    openPage();
    ASSERT_TRUE(waitForRequests(QStringLiteral("POST /news/gather"), 1));
    page->hide(); // a short visit: the page leaves while its first gather runs
    EXPECT_FALSE(state->conn().newsAutoTask.has_value());
    ASSERT_TRUE(test::eventually([&] { return state->newsResult(QStringLiteral("india")).has_value(); }))
        << state->conn().lastError.value_or(QStringLiteral("no error")).toStdString() << " / "
        << requestLines().join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(state->news().newsNextRefreshAt.has_value()); // no loop runs, so no countdown
    EXPECT_FALSE(state->news().newsRefreshFailed);

    // The next visit shows that result at once, while its own gather runs.
    script({{"POST /news/gather", reply(gather(QStringLiteral("india"), 1, {storyJson(5)}), 200, 0.8)}});
    page->show();
    EXPECT_EQ(cardCount(), 2);
    EXPECT_EQ(child<StatusPill>(QStringLiteral("news.statusPill"))->label(), QStringLiteral("LIVE"));
    EXPECT_NE(text(QStringLiteral("news.caption")), QStringLiteral("awaiting first fetch"));
    EXPECT_FALSE(visible(QStringLiteral("news.loading")));
    ASSERT_TRUE(waitForRequests(QStringLiteral("POST /news/gather"), 2));
    EXPECT_EQ(cardCount(), 2);
    EXPECT_TRUE(test::eventually([&] { return cardCount() == 1; }));
}

TEST_F(NewsPage, PictureLoadsStopForCardsOutOfViewAndStartAgainWhenTheyShow)
{
    ASSERT_TRUE(handCoreClient());
    TinyHttpServer images;
    QJsonArray items;
    for (int i = 1; i <= 12; ++i) {
        const QString path = QStringLiteral("/hold-%1.png").arg(i);
        images.set(path, {200, {}, "image/png", true});
        items.append(storyJson(i, QStringLiteral("fresh"), images.url(path).toString()));
    }
    NewsPreferences::instance().setShowThumbnails(true);
    ThumbnailLoader::instance().clearCache();
    script({{"POST /news/gather", reply(gather(QStringLiteral("india"), 12, items))}});
    openPage();
    // Short enough that the page's end and its first stories are never in view together (the header scrolls with
    // them).
    page->resize(1200, 640);
    ASSERT_TRUE(test::eventually([&] { return cardCount() == 12; }));
    const QList<NewsCard *> cards = view->grid()->cards();
    ASSERT_TRUE(test::eventually([&] { return cards.first()->loading(); }));
    EXPECT_FALSE(cards.last()->loading()); // never drawn: never asked for

    // Scrolled to the end: the first cards leave the view and their loads stop; the last ones load.
    auto *scroll = child<QScrollArea>(QStringLiteral("pageScroll"));
    // (kept at the end while the grid may still be settling its height on a loaded machine)
    ASSERT_TRUE(test::eventually(
        [&] {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            return cards.last()->loading();
        }));
    EXPECT_FALSE(cards.first()->loading());
    // Back at the top, the first card asks again.
    scroll->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(test::eventually([&] { return cards.first()->loading(); }));
    EXPECT_FALSE(cards.last()->loading());

    // A hidden page loads nothing.
    page->hide();
    for (NewsCard *card : cards)
        EXPECT_FALSE(card->loading()) << card->item().title.toStdString();
    EXPECT_EQ(ThumbnailLoader::instance().pending(), 0);
}

// At 200 % in the smallest window (1,040 × 680, less the sidebar) the title, Update and the refresh line go up with
// the stories: scrolled to the headlines, the stories have the whole page, where a header held in place left them
// what was under it.
TEST_F(NewsPage, AtTwoHundredPercentTheStoriesHaveTheWholePage)
{
    ASSERT_TRUE(handCoreClient());
    QJsonArray items;
    for (int i = 1; i <= 12; ++i)
        items.append(storyJson(i));
    script({{"POST /news/gather", reply(gather(QStringLiteral("india"), 12, items))}});
    UiScale::setForTesting(2.0);
    const QSize size(1040 - std::max(210, UiScale::scaled(230)), 680);
    page = makeNewsPage(*state, nullptr);
    page->resize(size);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page, quorvanta::test::kHungAfterMs));
    view = page->findChild<NewsView *>();
    ASSERT_TRUE(test::eventually([&] { return cardCount() == 12 && !state->news().newsBusy && !state->news().newsRefreshing; }));
    ASSERT_TRUE(quorvanta::test::layoutsSettled());
    auto *scroll = child<QScrollArea>(QStringLiteral("pageScroll"));
    QWidget *header = child(QStringLiteral("pageHeader"));
    QWidget *headlines = child(QStringLiteral("news.headlines"));
    ASSERT_TRUE(scroll && header && headlines);
    const auto shownOf = [&](QWidget *w) {
        return QRect(w->mapTo(scroll->viewport(), QPoint()), w->size()).intersected(scroll->viewport()->rect()).height();
    };
    // At rest the page opens at its top, the header in view.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    EXPECT_EQ(shownOf(header), header->height());
    const int headerHeld = size.height() - child(QStringLiteral("pageHeaderColumn"))->height() - 1;

    // Scrolled to the headlines, the header is out of view and the stories fill the page.
    ASSERT_GT(headlines->height(), size.height());
    scroll->verticalScrollBar()->setValue(headlines->mapTo(scroll->widget(), QPoint()).y());
    EXPECT_EQ(shownOf(header), 0);
    EXPECT_EQ(shownOf(headlines), size.height());
    std::cout << "[ room ] the stories show " << shownOf(headlines) << " of " << size.height() << " px (" << headerHeld
              << " under a header held in place)\n";
    EXPECT_TRUE(noClippedText(page, QStringLiteral("news-room-200")));
    UiScale::setForTesting(1.0);
}

// A gather in the background ("refreshing…" and its spinner) and one the user forced (Update's spinner) leave the
// header as it was: the actions take the same room, so they stay beside the title (or under it) and the page
// below does not move, in every window from the smallest to a wide one, at 100 % and 200 %.
TEST_F(NewsPage, TheHeaderKeepsItsHeightWhileAGatherRuns)
{
    ASSERT_TRUE(handCoreClient());
    QJsonArray items;
    for (int i = 1; i <= 4; ++i)
        items.append(storyJson(i));
    const QJsonObject result = gather(QStringLiteral("india"), 4, items);
    struct Window { double zoom; int width; int height; };
    const Window windows[] = {{1.0, 1040, 680}, {1.0, 1320, 840}, {1.0, 1600, 900},
                              {2.0, 1040, 680}, {2.0, 1320, 840}, {2.0, 1600, 900}, {2.0, 1900, 1000}};
    for (const Window &w : windows) {
        const QString where = QStringLiteral("news-header-%1x%2-%3").arg(w.width).arg(w.height).arg(w.zoom > 1.5 ? 200 : 100);
        SCOPED_TRACE(where.toStdString());
        UiScale::setForTesting(w.zoom);
        script({{"POST /news/gather", reply(result)}});
        const qsizetype gathers = requestsTo(QStringLiteral("POST /news/gather")).size();
        page = makeNewsPage(*state, nullptr);
        page->resize(w.width - std::max(210, UiScale::scaled(230)), w.height);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page, quorvanta::test::kHungAfterMs));
        view = page->findChild<NewsView *>();
        // The visit's own gather has run.
        ASSERT_TRUE(waitForRequests(QStringLiteral("POST /news/gather"), int(gathers) + 1));
        ASSERT_TRUE(test::eventually([&] {
            return cardCount() == 4 && !state->news().newsBusy && !state->news().newsRefreshing;
        }));
        auto *header = child(QStringLiteral("pageHeader"));
        auto *scroll = child<QScrollArea>(QStringLiteral("pageScroll"));
        ASSERT_TRUE(header && scroll);
        ASSERT_TRUE(quorvanta::test::layoutsSettled());
        QDir().mkpath(quorvanta::test::testOutputDir());
        int height = header->height();
        int top = view->mapTo(page, QPoint()).y();
        QSize actions = view->toolbar()->sizeHint();

        // Each kind of gather, held open at the core while the header is measured.
        for (const bool background : {true, false}) {
            SCOPED_TRACE(background ? "refreshing" : "forced");
            const QString gate = where + (background ? QStringLiteral("-refreshing") : QStringLiteral("-forced"));
            script({{"POST /news/gather", held(reply(result), gate)}});
            QCoro::Task<> task = state->refreshNews(QStringLiteral("india"), background);
            ASSERT_TRUE(test::eventually([&] {
                return background ? state->news().newsRefreshing : state->news().newsBusy;
            }));
            ASSERT_TRUE(quorvanta::test::layoutsSettled());
            if (background) {
                EXPECT_EQ(text(QStringLiteral("news.caption")), QStringLiteral("refreshing…"));
                EXPECT_EQ(child<ElidedLabel>(QStringLiteral("news.caption"))->displayedText(), QStringLiteral("refreshing…"));
                EXPECT_TRUE(visible(QStringLiteral("news.refreshSpinner")));
                EXPECT_TRUE(page->grab().save(quorvanta::test::testOutputDir() + QLatin1Char('/') + where
                                              + QStringLiteral("-refreshing.png")));
            }
            EXPECT_EQ(view->toolbar()->sizeHint(), actions) << "the actions need other room while it runs";
            EXPECT_EQ(header->height(), height) << "the header changes its height while it runs";
            EXPECT_EQ(view->mapTo(page, QPoint()).y(), top) << "the page below the header moves";
            EXPECT_TRUE(noClippedText(page, where));
            if (background && w.width == 1040) {
                // Every page width from the smallest window's up: the spinner stays beside "refreshing…", on its row.
                const QSize size = page->size();
                auto *caption = child(QStringLiteral("news.caption"));
                auto *spinner = child(QStringLiteral("news.refreshSpinner"));
                ASSERT_TRUE(caption && spinner);
                QStringList apart;
                for (int width = size.width(); width <= 1900 - std::max(210, UiScale::scaled(230)); width += 4) {
                    page->resize(width, size.height());
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                    QRect c(caption->mapTo(page, QPoint()), caption->size());
                    // Where "refreshing…" ends, not where the caption's box does.
                    c.setWidth(std::min(c.width(), static_cast<QLabel *>(caption)->fontMetrics().horizontalAdvance(
                                                       static_cast<QLabel *>(caption)->text())));
                    const QRect sp(spinner->mapTo(page, QPoint()), spinner->size());
                    ASSERT_TRUE(spinner->isVisible() && state->news().newsRefreshing) << "the gather ended";
                    if (!(sp.top() < c.bottom() && c.top() < sp.bottom() && sp.left() >= c.right()
                          && sp.left() - c.right() <= UiScale::scaled(16)))
                        apart << QStringLiteral("at %1 wide the spinner is at %2,%3, the caption at %4,%5 (%6 wide)")
                                     .arg(width).arg(sp.x()).arg(sp.y()).arg(c.x()).arg(c.y()).arg(c.width());
                }
                EXPECT_TRUE(apart.isEmpty()) << apart.size() << " widths, e.g. "
                                             << apart.mid(0, 5).join(QStringLiteral("; ")).toStdString();
                page->resize(size);
                ASSERT_TRUE(quorvanta::test::layoutsSettled());
            }
            release(gate);
            ASSERT_TRUE(awaitTask(std::move(task), 60s)) << "the released gather never ended";
            ASSERT_TRUE(test::eventually([&] { return !state->news().newsBusy && !state->news().newsRefreshing; }));
            ASSERT_TRUE(quorvanta::test::layoutsSettled());
            // What the gather brought (the wire's status) may change the actions; the next one is measured
            // against the header as it stands then.
            height = header->height();
            top = view->mapTo(page, QPoint()).y();
            actions = view->toolbar()->sizeHint();
        }
        delete page;
    }
    UiScale::setForTesting(1.0);
}

// The page as a new user meets it: light and dark, in the smallest window and at 200 %. Tab walks the toolbar
// (above the content) before the content, and only controls; no text is cut; the page asks for no more width
// than the smallest window leaves beside the sidebar; titles are headings; gather buttons say what they gather.
TEST_F(NewsPage, KeyboardTextAndWidthInTheSmallestWindowAndAt200Percent)
{
    ASSERT_TRUE(handCoreClient());
    QJsonArray items;
    for (int i = 1; i <= 4; ++i)
        items.append(storyJson(i));
    script({{"POST /news/gather", reply(gather(QStringLiteral("india"), 4, items, QStringLiteral("stale"),
                                               {QJsonObject{{"provider", "NewsAPI"}}}))}});
    const QString out = quorvanta::test::testOutputDir();
    QDir().mkpath(out);
    for (const bool dark : {false, true}) {
        Appearance::instance().forceMode(dark ? Appearance::Mode::dark : Appearance::Mode::light);
        AppStyle::apply();
        for (const bool large : {false, true}) {
            UiScale::setForTesting(large ? 2.0 : 1.0);
            const QString where = QStringLiteral("news-") + (dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                  + (large ? QStringLiteral("-200") : QStringLiteral("-smallest"));
            SCOPED_TRACE(where.toStdString());
            page = makeNewsPage(*state, nullptr);
            // In the smallest window the page leaves the sidebar at least its own minimum width (below it the
            // sidebar would scroll sideways); the pictures are of the page beside the sidebar at its widest.
            EXPECT_LE(page->minimumSizeHint().width(), 1040 - 210);
            const int sidebar = std::max(210, UiScale::scaled(230));
            page->resize(large ? QSize(1280 - sidebar, 960) : QSize(1040 - sidebar, 640));
            page->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(page, quorvanta::test::kHungAfterMs));
            view = page->findChild<NewsView *>();
            ASSERT_TRUE(test::eventually([&] { return cardCount() == 4 && !state->news().newsBusy; }));
            // Past the new cards' fade-in, as the user sees the page.
            auto *grid = page->findChild<HeadlineGrid *>();
            ASSERT_TRUE(grid && QTest::qWaitFor([&] { return !grid->animating(); }, 10000));
            quorvanta::test::settle();
            EXPECT_TRUE(noClippedText(page, where));
            EXPECT_TRUE(page->grab().save(out + QLatin1Char('/') + where + QStringLiteral(".png")));

            for (const QString &name : {QStringLiteral("pageTitle")}) {
                auto *title = page->findChild<QLabel *>(name);
                ASSERT_NE(title, nullptr);
                EXPECT_TRUE(HeadingRole::isHeading(title)) << name.toStdString();
            }
            for (const QString &name : {QStringLiteral("news.themes"), QStringLiteral("news.headlines")}) {
                auto *section = page->findChild<RuledSection *>(name);
                ASSERT_NE(section, nullptr);
                EXPECT_TRUE(HeadingRole::isHeading(section->titleLabel())) << name.toStdString();
            }
            // Every gather button names what it acts on, and no two visible controls share a name.
            QStringList names;
            for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
                if (!button->isVisibleTo(page))
                    continue;
                const QString name = button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
                if (button->property("quorvanta.gather").toBool()) {
                    EXPECT_TRUE(name.contains(QStringLiteral("news"), Qt::CaseInsensitive)) << name.toStdString();
                }
                EXPECT_FALSE(names.contains(name)) << name.toStdString();
                names << name;
            }

            // A gather the visit started may still hold Update disabled on a loaded machine.
            ASSERT_TRUE(test::eventually([&] {
                QWidget *update = child(QStringLiteral("news.update"));
                return update && update->isEnabled();
            }));
            ASSERT_TRUE(focusByKeyboard(child(QStringLiteral("news.update"))));
            EXPECT_TRUE(tabsThroughInReadingOrder(page, where));
            delete page;
        }
    }
    UiScale::setForTesting(1.0);
}

TEST_F(NewsPage, TheCountdownStopsWhileTheWindowIsHiddenAndRunsAgainWhenItShows)
{
    // Minimised, no one reads the countdown: it stops (the window system's hide), and the wire keeps gathering;
    // restored (its show), the caption is brought up to date at once and counts down again.
    ASSERT_TRUE(handCoreClient());
    script({{"POST /news/gather", reply(gather(QStringLiteral("india"), 40, QJsonArray{storyJson(1, QStringLiteral("fresh"))}))}});
    openPage();
    ASSERT_TRUE(test::eventually([&] {
        return text(QStringLiteral("news.caption")).contains(QStringLiteral("next in")) && !state->news().newsBusy
               && !state->news().newsRefreshing;
    }));
    // As the window system's hide and show reach the page and each widget in it (the caption is in the header).
    const auto windowSystem = [&](QEvent &&event) {
        QSpontaneKeyEvent::setSpontaneous(&event);
        QCoreApplication::instance()->notify(view, &event); // as delivered (sendEvent would clear the flag)
        for (QWidget *widget : page->findChildren<QWidget *>()) {
            if (widget == view)
                continue;
            if (!widget->isHidden())
                QCoreApplication::instance()->notify(widget, &event);
        }
    };
    windowSystem(QHideEvent());
    const QString frozen = text(QStringLiteral("news.caption"));
    QTest::qWait(2200); // a time in which nothing may happen: two of the countdown's seconds pass without a tick
    EXPECT_EQ(text(QStringLiteral("news.caption")), frozen);
    EXPECT_TRUE(state->conn().newsAutoTask.has_value()) << "the wire keeps gathering";

    windowSystem(QShowEvent());
    EXPECT_NE(text(QStringLiteral("news.caption")), frozen) << "brought up to date when shown";
    const QString shown = text(QStringLiteral("news.caption"));
    EXPECT_TRUE(test::eventually([&] { return text(QStringLiteral("news.caption")) != shown; }));
}

TEST_F(NewsPage, WhatTicksAtRestSharesOneClockThatWakesOnlyWhenWhatShowsChanges)
{
    // Every wake of an idle page sends the window to the display. The LIVE dot's breath and the caption's count
    // tick on the page's one clock, which wakes only when one of them shows something new: each wake draws a new
    // step of the dot or a new caption, and the caption still counts every second. The same with the dot still
    // (reduced motion), where only the caption ticks.
    ASSERT_TRUE(handCoreClient());
    script({{"POST /news/gather", reply(gather(QStringLiteral("india"), 40, QJsonArray{storyJson(1, QStringLiteral("fresh"))}))}});
    for (const bool motion : {true, false}) {
        SCOPED_TRACE(motion ? "motion allowed" : "reduced motion");
        ScopedDesktop desktop(/*reduceMotion=*/!motion);
        openPage();
        ASSERT_TRUE(test::eventually([&] {
            return text(QStringLiteral("news.caption")).contains(QStringLiteral("next in")) && !state->news().newsBusy
                   && !state->news().newsRefreshing;
        }));
        auto *pill = page->findChild<StatusPill *>();
        ASSERT_NE(pill, nullptr);
        ASSERT_EQ(pill->label(), QStringLiteral("LIVE"));
        ASSERT_EQ(pill->breathing(), motion);

        // One clock for the page: no timer of the dot's or the caption's own.
        const QList<TickClock *> clocks = page->findChildren<TickClock *>();
        ASSERT_EQ(clocks.size(), 1);
        QTimer *clockTimer = clocks.front()->findChild<QTimer *>();
        ASSERT_NE(clockTimer, nullptr);
        struct Wakes : QObject
        {
            QHash<QObject *, int> count;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Timer)
                    ++count[watched];
                return false;
            }
        } wakes;
        for (QTimer *timer : page->findChildren<QTimer *>())
            timer->installEventFilter(&wakes);

        // What shows after each of the clock's wakes (its drawing is done by then).
        using Shown = std::pair<int, QString>;
        const auto shownNow = [&] {
            return Shown{int(std::lround(pill->dotOpacity() * 128)), text(QStringLiteral("news.caption"))};
        };
        QList<Shown> afterWakes{shownNow()};
        QObject::connect(clockTimer, &QTimer::timeout, view, [&] { afterWakes << shownNow(); });

        QStringList captions{text(QStringLiteral("news.caption"))};
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3200) {
            QTest::qWait(50); // samples the caption through a watched window of time
            if (text(QStringLiteral("news.caption")) != captions.last())
                captions << text(QStringLiteral("news.caption"));
        }
        EXPECT_GE(captions.size(), 3) << "the caption counts each second: " << captions.join(u" | ").toStdString();
        for (qsizetype i = 1; i < afterWakes.size(); ++i)
            EXPECT_NE(afterWakes[i], afterWakes[i - 1]) << "wake " << i << " showed nothing new";
        for (auto it = wakes.count.cbegin(); it != wakes.count.cend(); ++it)
            EXPECT_EQ(it.key(), clockTimer) << "another timer woke the page " << it.value() << " times";
        const int clockWakes = wakes.count.value(clockTimer);
        if (motion) {
            EXPECT_GE(clockWakes, 6);
            // Seven steps a breath of 2.4 s; the caption's second shares their wakes.
            EXPECT_LE(clockWakes, int(clock.elapsed() * 7 / 2400) + 2);
        } else {
            EXPECT_GE(clockWakes, 2);
            EXPECT_LE(clockWakes, int(clock.elapsed() / 1000) + 1);
        }
        delete page;
        page = nullptr;
        view = nullptr;
    }
}

TEST_F(NewsPage, ANewStateAfterAGatherRedrawsOnlyTheFeedsItShows)
{
    // Every gather reloads the state; of the result's pieces only the coverage strip shows it (the feeds'
    // health): the strip follows the new state, while the signals and themes of the same result stay as built.
    ASSERT_TRUE(handCoreClient());
    // The fixture's feeds, all of the shown market and healthy; then all failing.
    const auto withFeeds = [](const QString &health) {
        QJsonObject state = wireFixture(QStringLiteral("news.state"));
        QJsonArray feeds = state.value(QStringLiteral("feeds")).toArray();
        for (qsizetype i = 0; i < feeds.size(); ++i) {
            QJsonObject feed = feeds[i].toObject();
            feed.insert(QStringLiteral("category"), QStringLiteral("india"));
            feed.insert(QStringLiteral("enabled"), true);
            feed.insert(QStringLiteral("health"), health);
            feed.insert(QStringLiteral("last_error"), QStringLiteral("HTTP 503"));
            feeds[i] = feed;
        }
        state.insert(QStringLiteral("feeds"), feeds);
        return state;
    };
    const QJsonObject first = withFeeds(QStringLiteral("ok"));
    const QJsonObject second = withFeeds(QStringLiteral("failing"));
    script({{"GET /news/state", sequence({reply(first), reply(second, 200, 0.5)})},
            {"POST /news/gather", reply(gather(QStringLiteral("india"), 40, QJsonArray{storyJson(1), storyJson(2)}))}});
    openPage();
    const auto chipNames = [&] {
        QStringList names;
        if (QWidget *feedsBox = child(QStringLiteral("news.strip.feeds"))) {
            for (QWidget *chip : feedsBox->findChildren<QWidget *>(QStringLiteral("news.feedChip")))
                names << chip->accessibleName();
        }
        return names;
    };
    ASSERT_TRUE(test::eventually([&] { return cardCount() == 2 && !chipNames().isEmpty(); }));
    const QStringList before = chipNames();
    EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](const QString &n) { return !n.contains(QStringLiteral("failing")); }))
        << before.join(u'|').toStdString();
    const QPointer<QWidget> signalsRow = child(QStringLiteral("news.signals"));
    const QPointer<QWidget> themes = child(QStringLiteral("news.themes"));
    ASSERT_TRUE(signalsRow && themes);

    ASSERT_TRUE(test::eventually([&] { return chipNames().join(u'|').contains(QStringLiteral("failing (HTTP 503)")); }));
    EXPECT_EQ(chipNames().size(), before.size());
    EXPECT_EQ(child(QStringLiteral("news.signals")), signalsRow.data());
    EXPECT_EQ(child(QStringLiteral("news.themes")), themes.data());
    EXPECT_EQ(text(QStringLiteral("news.strip.label")), QStringLiteral("40 stories · 24h"));
    EXPECT_TRUE(visible(QStringLiteral("news.strip")));
}

// A failing feed's "last good … ago" turns on the page's clock, with no new gather: at the whole minute of its age.
TEST_F(NewsPageOnClock, AFailingFeedsLastGoodAgeTurnsWithTheClock)
{
    ASSERT_TRUE(handCoreClient());
    const QDateTime lastOk = clock.now().addSecs(-50);
    QJsonObject state = wireFixture(QStringLiteral("news.state"));
    QJsonArray feeds = state.value(QStringLiteral("feeds")).toArray();
    ASSERT_FALSE(feeds.isEmpty());
    QJsonObject feed = feeds[0].toObject();
    feed.insert(QStringLiteral("category"), QStringLiteral("india"));
    feed.insert(QStringLiteral("enabled"), true);
    feed.insert(QStringLiteral("health"), QStringLiteral("failing"));
    feed.insert(QStringLiteral("last_error"), QStringLiteral("HTTP 503"));
    feed.insert(QStringLiteral("last_ok_at"), double(lastOk.toSecsSinceEpoch()));
    feeds = QJsonArray{feed};
    state.insert(QStringLiteral("feeds"), feeds);
    script({{"GET /news/state", reply(state)},
            {"POST /news/gather", reply(gather(QStringLiteral("india"), 40, QJsonArray{storyJson(1), storyJson(2)}))}});
    openPage();
    const auto chipSays = [&] {
        QWidget *feedsBox = child(QStringLiteral("news.strip.feeds"));
        QWidget *chip = feedsBox ? feedsBox->findChild<QWidget *>(QStringLiteral("news.feedChip")) : nullptr;
        return chip ? chip->accessibleName() + u'|' + chip->toolTip() : QString();
    };
    const QString name = feed.value(QStringLiteral("name")).toString();
    const auto reads = [&](const QString &age) {
        const QString summary = name + QStringLiteral(": failing (HTTP 503) \u2014 last good ") + age;
        return summary + u'|' + summary;
    };
    ASSERT_TRUE(test::eventually([&] { return chipSays() == reads(QStringLiteral("just now")); })) << chipSays().toStdString();
    const struct
    {
        qint64 age; // seconds since the feed's last good fetch
        const char *reads;
    } steps[] = {{59, "just now"}, {60, "1m ago"}, {119, "1m ago"}, {120, "2m ago"}, {3600, "1h ago"}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.age);
        clock.setNow(lastOk.addSecs(step.age));
        view->ticks()->catchUp();
        EXPECT_EQ(chipSays(), reads(QString::fromLatin1(step.reads)));
    }
}

// A card's age ("5m") is told on the page's clock, the application's time: it turns when that clock passes the
// whole minute of the story's age, with no new gather.
TEST_F(NewsPageOnClock, ACardsAgeTurnsWithThePagesClock)
{
    ASSERT_TRUE(handCoreClient());
    const QDateTime published = clock.now().addSecs(-50);
    QJsonObject story = storyJson(1);
    story.insert(QStringLiteral("published_at"), double(published.toSecsSinceEpoch()));
    script({{"GET /news/state", reply(wireFixture(QStringLiteral("news.state")))},
            {"POST /news/gather", reply(gather(QStringLiteral("india"), 40, QJsonArray{story}))}});
    openPage();
    ASSERT_TRUE(test::eventually([&] { return cardCount() == 1 && !view->grid()->animating(); }));
    NewsCard *card = view->grid()->cards().first();
    ASSERT_TRUE(test::eventually([&] { return card->isVisible() && card->appearance() == 1.0; }));
    const auto stepTo = [&](qint64 age) {
        clock.setNow(published.addSecs(age));
        view->ticks()->catchUp();
        quorvanta::test::settle();
        return card->grab().toImage();
    };
    const QImage justNow = stepTo(59);
    EXPECT_EQ(stepTo(59), justNow);
    EXPECT_NE(stepTo(60), justNow) << "the card still reads \"just now\" a minute on";
    const QImage oneMinute = stepTo(119);
    EXPECT_NE(stepTo(120), oneMinute) << "the card still reads \"1m\" two minutes on";
}

TEST_F(NewsPage, AGatherThatShowsTheSameKeepsWhatStandsAboveTheHeadlinesAndAChangedOneShowsTheChange)
{
    // The wire gathers every few minutes, most often with a new time stamp and nothing else new above the
    // headlines: the strip, signals and themes stand as built. A gather that changes them shows the change.
    ASSERT_TRUE(handCoreClient());
    const auto at = [](QJsonObject result, double asOf) {
        result.insert(QStringLiteral("as_of"), asOf);
        return result;
    };
    const QString india = QStringLiteral("india");
    const QJsonArray two{storyJson(1), storyJson(2)};
    QJsonObject changed = at(gather(india, 41, QJsonArray{storyJson(1), storyJson(2), storyJson(3)}), 3000);
    changed.insert(QStringLiteral("signals"),
                   QJsonObject{{"catalysts", QJsonArray{}},
                               {"risks", QJsonArray{QJsonObject{{"term", "probe"}, {"count", 2}}}},
                               {"conflicts", QJsonArray{}}});
    script({{"POST /news/gather",
             sequence({reply(at(gather(india, 40, two), 1000)), reply(at(gather(india, 40, two), 2000)), reply(changed)})}});
    openPage();
    const auto gathered = [&](double asOf) {
        return QTest::qWaitFor([&] {
            const std::optional<NewsGatherResult> result = state->newsResult(india);
            return result && result->asOf == asOf && !state->news().newsBusy && !state->news().newsRefreshing;
        }, 10000);
    };
    ASSERT_TRUE(gathered(1000));
    ASSERT_EQ(cardCount(), 2);
    const QPointer<QWidget> strip = child(QStringLiteral("news.strip"));
    const QPointer<QWidget> signalsRow = child(QStringLiteral("news.signals"));
    const QPointer<QWidget> themes = child(QStringLiteral("news.themes"));
    ASSERT_TRUE(strip && signalsRow && themes);

    view->gatherNow();
    ASSERT_TRUE(gathered(2000));
    EXPECT_EQ(child(QStringLiteral("news.strip")), strip.data());
    EXPECT_EQ(child(QStringLiteral("news.signals")), signalsRow.data());
    EXPECT_EQ(child(QStringLiteral("news.themes")), themes.data());
    EXPECT_EQ(cardCount(), 2);

    view->gatherNow();
    ASSERT_TRUE(gathered(3000));
    EXPECT_EQ(cardCount(), 3);
    EXPECT_EQ(text(QStringLiteral("news.strip.label")), QStringLiteral("41 stories · 24h"));
    EXPECT_EQ(child<RuledSection>(QStringLiteral("news.headlines"))->titleLabel()->text(), QStringLiteral("HEADLINES  ·  3"));
    QStringList chips;
    for (QWidget *chip : child(QStringLiteral("news.signals"))->findChildren<QWidget *>(QStringLiteral("news.signalChip"))) {
        for (QLabel *label : chip->findChildren<QLabel *>())
            chips << label->text();
    }
    EXPECT_EQ(chips, (QStringList{QStringLiteral("probe"), QStringLiteral("×2")})) << chips.join(u'|').toStdString();
}

TEST_F(NewsPage, RefreshesThatBringTheSameNewsTellAReaderNothing)
{
    ASSERT_TRUE(handCoreClient());
    QJsonArray items;
    for (int i = 1; i <= 5; ++i)
        items.append(storyJson(i, i == 5 ? QStringLiteral("recent") : QStringLiteral("fresh")));
    script({{"POST /news/gather", reply(gather(QStringLiteral("india"), 40, items))}});
    openPage();
    ASSERT_TRUE(test::eventually([&] { return cardCount() == 5; }));
    ASSERT_TRUE(test::eventually([&] { return !state->news().newsBusy && !state->news().newsRefreshing; }));
    ASSERT_TRUE(quorvanta::test::layoutsSettled());
    AccessibleEvents events;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(awaitTask(state->loadNewsState()));
        ASSERT_TRUE(awaitTask(state->refresh()));
    }
    ASSERT_TRUE(quorvanta::test::layoutsSettled());
    // The countdown to the next gather is the one text that moves at rest, once a second, and is told as it moves.
    QStringList spoken = events.spoken(page);
    spoken.removeIf([](const QString &line) { return line.contains(QStringLiteral("news.caption")); });
    EXPECT_EQ(spoken, QStringList());
}
