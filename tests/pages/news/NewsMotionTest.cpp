// The news page's motion: the headline grid easing cards to their new places and fading new ones in on a new
// gather, a card's hover lift, the hover fills of the chips and the thumbnails toggle, the pressed chip's
// opacity; each with motion allowed (the animation runs to its end value) and reduced (the end value at once).
// Also the grid as one list: the keyboard opens the selected story, a click opens only web links.

#include "app/FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "support/DrawingLog.h"
#include "support/PaintCounter.h"
#include "support/Settle.h"

#include <app/kit/EasedState.h>
#include <app/kit/HoverFillButton.h>
#include <app/kit/PlainTextBlock.h>
#include <app/kit/SelectableList.h>
#include <app/kit/TickClock.h>
#include <pages/news/NewsCard.h>
#include <pages/news/NewsWidgets.h>

#include <QAccessible>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvanta;
using namespace quorvanta::testing;
using quorvanta::test::layoutsSettled;

namespace {

NewsItem story(int n, const QString &url = QStringLiteral("https://example.in/story"))
{
    NewsItem item;
    item.title = QStringLiteral("Story %1").arg(n);
    item.source = QStringLiteral("Mint");
    item.url = url + QString::number(n);
    return item;
}

void hover(QWidget *widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

class NewsMotion : public ::testing::TestWithParam<bool>
{
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Desktop, NewsMotion, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "MotionAllowed" : "ReducedMotion"; });

TEST_P(NewsMotion, ANewGatherMovesKeptCardsAndFadesNewOnesIn)
{
    const bool motion = GetParam();
    ScopedDesktop desktop(/*reduceMotion=*/!motion);
    HeadlineGrid grid;
    grid.resize(700, 900); // two columns
    grid.show();
    grid.setItems({story(1), story(2)}, false, 100);
    ASSERT_TRUE(test::eventually([&] { return !grid.animating() && grid.cards().at(0)->appearance() == 1.0; }));
    NewsCard *first = grid.cards().at(0);
    const QRect firstAt = first->geometry();
    ASSERT_EQ(first->appearance(), 1.0);

    // A new gather puts a story in front: the kept card moves one place on, the new one fades in.
    grid.setItems({story(3), story(1), story(2)}, false, 200);
    QCoreApplication::processEvents();
    NewsCard *fresh = grid.cards().at(0);
    ASSERT_EQ(grid.cards().at(1), first) << "the kept story keeps its card";
    if (motion) {
        EXPECT_TRUE(grid.animating());
        EXPECT_LT(fresh->appearance(), 1.0);
        // The 0.22 s animation ends (on a loaded machine the timer may come late).
        EXPECT_TRUE(test::eventually([&] { return !grid.animating() && fresh->appearance() == 1.0; }));
    }
    EXPECT_FALSE(grid.animating());
    EXPECT_EQ(fresh->appearance(), 1.0);
    EXPECT_EQ(fresh->geometry().topLeft(), firstAt.topLeft());
    EXPECT_GT(first->geometry().x(), firstAt.x()) << "moved to the second column";

    // The same gather again (same time stamp) changes nothing and animates nothing.
    grid.setItems({story(3), story(1), story(2)}, false, 200);
    QCoreApplication::processEvents();
    EXPECT_FALSE(grid.animating());
}

TEST_P(NewsMotion, AHoveredCardLiftsOnlyWithMotion)
{
    const bool motion = GetParam();
    ScopedDesktop desktop(!motion);
    HeadlineGrid grid;
    grid.resize(400, 600);
    grid.show();
    grid.setItems({story(1)}, false, 1);
    NewsCard *card = grid.cards().first();
    // Before any pointer came near, the cards of a large grid carry no hover animation.
    EXPECT_TRUE(grid.findChildren<EasedState *>().isEmpty());
    EXPECT_EQ(card->hoverProgress(), 0.0);
    EXPECT_EQ(card->liftScale(), 1.0);
    hover(card, true);
    EXPECT_EQ(grid.findChildren<EasedState *>().size(), 1) << "only the hovered card has one";
    if (motion) {
        EXPECT_LT(card->hoverProgress(), 1.0) << "eases in";
        EXPECT_TRUE(test::eventually([&] { return card->hoverProgress() == 1.0; }));
        EXPECT_DOUBLE_EQ(card->liftScale(), 1.012);
    } else {
        EXPECT_EQ(card->hoverProgress(), 1.0) << "the outline changes at once";
        EXPECT_EQ(card->liftScale(), 1.0) << "no lift";
    }
    hover(card, false);
    EXPECT_TRUE(test::eventually([&] { return card->hoverProgress() == 0.0; }));
    EXPECT_EQ(card->liftScale(), 1.0);
}

TEST_P(NewsMotion, ChipHoverFillsEaseAndAPressedChipDims)
{
    const bool motion = GetParam();
    ScopedDesktop desktop(!motion);
    HoverFillButton chip(QStringLiteral("India"), {});
    chip.setCheckable(true);
    chip.resize(chip.sizeHint());
    chip.show();
    const QColor idle = chip.currentFill();
    EXPECT_EQ(idle, Theme::color(ThemeColor::surface));
    hover(&chip, true);
    if (motion) {
        EXPECT_LT(chip.hoverProgress(), 1.0);
        EXPECT_TRUE(test::eventually([&] { return chip.hoverProgress() == 1.0; }));
    }
    EXPECT_EQ(chip.hoverProgress(), 1.0);
    EXPECT_EQ(chip.currentFill(), Theme::color(ThemeColor::raised));

    EXPECT_EQ(chip.paintOpacity(), 1.0);
    QTest::mousePress(&chip, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(chip.paintOpacity(), 0.85) << "pressed: dimmed, not a fill of its own";
    EXPECT_EQ(chip.currentFill(), Theme::color(ThemeColor::raised));
    QTest::mouseRelease(&chip, Qt::LeftButton);
    EXPECT_EQ(chip.paintOpacity(), 1.0);
    EXPECT_TRUE(chip.isChecked());
    if (motion) {
        EXPECT_NE(chip.currentFill(), Theme::color(ThemeColor::accentSoft)) << "the wash eases in";
        EXPECT_TRUE(test::eventually([&] { return chip.currentFill() == Theme::color(ThemeColor::accentSoft); }));
    }
    EXPECT_EQ(chip.currentFill(), Theme::color(ThemeColor::accentSoft)) << "the active chip's wash";
    EXPECT_EQ(chip.currentInk(), Theme::color(ThemeColor::accent));

    hover(&chip, false);
    EXPECT_TRUE(test::eventually([&] { return chip.hoverProgress() == 0.0; }));
}

TEST(NewsGrid, TheCardsAreOneListThatOpensOnlyWebLinks)
{
    QList<QUrl> opened;
    NewsCard::setLinkOpener([&](const QUrl &url) { opened << url; });
    HeadlineGrid grid;
    grid.resize(700, 900);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid, quorvanta::test::kHungAfterMs));
    grid.setItems({story(1, QStringLiteral("http://example.in/a")), story(2, QStringLiteral("file:///etc/passwd")),
                   story(3)},
                  false, 1);
    QCoreApplication::processEvents();

    // A click on the web story opens its https form; a click on the local file opens nothing.
    QTest::mouseClick(grid.cards().at(0), Qt::LeftButton);
    QTest::mouseClick(grid.cards().at(1), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("https://example.in/a1")));

    // The keyboard: one Tab stop, arrows move through the cards in reading order, Return opens.
    SelectableList *list = grid.list();
    EXPECT_EQ(list->focusPolicy(), Qt::TabFocus);
    for (NewsCard *card : grid.cards())
        EXPECT_EQ(card->focusPolicy(), Qt::NoFocus);
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->selectedId(), grid.cards().at(2)->id());
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last(), QUrl(QStringLiteral("https://example.in/story3")));

    // A screen reader meets a list of list items named by their headlines.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::List);
    ASSERT_EQ(iface->childCount(), 3);
    EXPECT_EQ(iface->child(1)->role(), QAccessible::ListItem);
    EXPECT_EQ(iface->child(1)->text(QAccessible::Name), QStringLiteral("Story 2"));
    NewsCard::setLinkOpener([](const QUrl &) {});
}

TEST_P(NewsMotion, TheLiveDotBreathesAtACalmFrameRateOnlyWhileItShows)
{
    const bool motion = GetParam();
    ScopedDesktop desktop(/*reduceMotion=*/!motion);
    StatusPill pill;
    int frames = 0;
    double lowest = 1.0;
    double highest = 0.0;
    pill.setStatus(QStringLiteral("LIVE"), ThemeColor::up, true);
    pill.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pill, quorvanta::test::kHungAfterMs));
    struct Counter : QObject
    {
        std::function<void()> onPaint;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                onPaint();
            return false;
        }
    } counter;
    counter.onPaint = [&] {
        ++frames;
        lowest = std::min(lowest, pill.dotOpacity());
        highest = std::max(highest, pill.dotOpacity());
    };
    // A frame paints the pill or the part of it that holds the dot.
    pill.installEventFilter(&counter);
    for (QWidget *part : pill.findChildren<QWidget *>())
        part->installEventFilter(&counter);
    // Each time the breathing wakes the application counts, drawn or not.
    int wakes = 0;
    struct WakeCounter : QObject
    {
        int *wakes;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Timer)
                ++*wakes;
            return false;
        }
    } wakeCounter;
    wakeCounter.wakes = &wakes;
    for (QTimer *timer : pill.findChildren<QTimer *>())
        timer->installEventFilter(&wakeCounter);
    // A time watched, a whole breath (1.2 s each way): what the breathing draws and wakes for in it. A loaded
    // machine may make it longer, so the frames allowed follow the time it took.
    QElapsedTimer watched;
    watched.start();
    QTest::qWait(2600); // a watched window: nothing may wake the page in it but the breathing at its own calm rate
    const qint64 watchedMs = watched.elapsed();
    if (motion) {
        EXPECT_TRUE(pill.breathing());
        // Far fewer frames than the display's 60 a second (156 in 2.6 s).
        EXPECT_LE(frames, watchedMs / StatusPill::kPulseFrameMs + 4) << "in " << watchedMs << " ms";
        // Nearly every wake draws a step the eye tells apart (the one that lands across a turn of the breath, where
        // the curve is flat, may not): wakes for nothing cost the idle page as much as drawn ones.
        const qint64 turns = watchedMs / 1200 + 1;
        EXPECT_GE(frames + turns, wakes) << frames << " frames for " << wakes << " wakes in " << watchedMs << " ms";
        // The dot passes through its range. A frame lands near the breath's turns only as the frames fall on its
        // curve; on a loaded machine a late frame can pass one turn by, so the next breath is given too.
        EXPECT_TRUE(test::eventually([&] { return lowest < 0.6 && highest > 0.9; }))
            << "opacity only between " << lowest << " and " << highest;
    } else {
        // Reduced motion: the dot rests at 0.45 and nothing is redrawn.
        EXPECT_FALSE(pill.breathing());
        EXPECT_EQ(pill.dotOpacity(), 0.45);
        EXPECT_EQ(frames, 0);
    }

    // Hidden (the page left), nothing runs; shown again, it breathes again.
    pill.hide();
    EXPECT_FALSE(pill.breathing());
    pill.show();
    EXPECT_EQ(pill.breathing(), motion);

    // Any other status stands still at full opacity.
    pill.setStatus(QStringLiteral("DELAYED"), ThemeColor::warn, false);
    EXPECT_FALSE(pill.breathing());
    EXPECT_EQ(pill.dotOpacity(), 1.0);
}

// How many pixels of the dot's square, as the pill shows it (the square drawn on its own, from the frames it keeps),
// differ from the pill drawn in one piece without the square.
static int dotSquareAgainstWholePill(StatusPill &pill, QWidget &dot)
{
    const QImage shown = pill.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QImage alone(shown.size(), QImage::Format_ARGB32);
    alone.setDevicePixelRatio(shown.devicePixelRatio());
    alone.fill(Qt::transparent);
    dot.hide();
    pill.render(&alone);
    dot.show();
    const QRect square(dot.geometry().topLeft() * shown.devicePixelRatio(), dot.size() * shown.devicePixelRatio());
    int differing = 0;
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x)
            differing += shown.pixel(x, y) != alone.pixel(x, y);
    return differing;
}

// A frame of the breath repaints the dot's own square: the pill's label and outline, and what lies under the pill,
// are not painted again; what shows is still the whole pill with the dot at its breath's opacity.
TEST(NewsStatusPill, ABreathFrameRepaintsTheDotAloneAndShowsTheWholePill)
{
    ScopedDesktop desktop(/*reduceMotion=*/false);
    QWidget host;
    host.setAutoFillBackground(true);
    auto *pill = new StatusPill(&host);
    pill->setStatus(QStringLiteral("LIVE"), ThemeColor::up, true);
    pill->move(20, 20);
    pill->resize(pill->sizeHint());
    host.resize(200, 80);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, quorvanta::test::kHungAfterMs));
    // The first paints of the pill and what lies under it are done.
    ASSERT_TRUE(layoutsSettled());

    struct Painted : QObject
    {
        QList<QObject *> seen;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                seen << watched;
            return false;
        }
    } painted;
    host.installEventFilter(&painted);
    pill->installEventFilter(&painted);
    const QList<QWidget *> parts = pill->findChildren<QWidget *>();
    ASSERT_EQ(parts.size(), 1);
    QWidget *dot = parts.front();
    dot->installEventFilter(&painted);
    // Three frames of the breath drawn.
    EXPECT_TRUE(QTest::qWaitFor([&] { return painted.seen.count(dot) >= 3; }, 20 * StatusPill::kPulseFrameMs))
        << "the dot breathes";
    ASSERT_TRUE(pill->breathing());
    EXPECT_FALSE(painted.seen.contains(pill)) << "the pill's label and outline stay as drawn";
    EXPECT_FALSE(painted.seen.contains(&host)) << "nothing under the pill is painted again";

    // The same status set again (every change of the wire's state sets it) changes nothing on screen.
    painted.seen.clear();
    pill->setStatus(QStringLiteral("LIVE"), ThemeColor::up, true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(painted.seen.contains(pill));
    EXPECT_TRUE(pill->breathing());

    // The square holds the dot whole, on the pill's own fill: the pill drawn with the dot's square looks as the
    // pill drawn in one piece.
    EXPECT_EQ(dotSquareAgainstWholePill(*pill, *dot), 0);
    const QImage whole = pill->grab().toImage();
    const QPoint corner = dot->geometry().topLeft() * whole.devicePixelRatio();
    EXPECT_EQ(qAlpha(whole.pixel(corner)), 255) << "the square lies on the pill's opaque body";
}

// The dot's frames are kept as pictures, one an opacity: a new colour, appearance or size draws them afresh, and a
// frame copied from a kept picture looks as the pill drawn in one piece.
TEST(NewsStatusPill, TheDotsKeptFramesFollowItsColourAppearanceAndSize)
{
    ScopedDesktop desktop(/*reduceMotion=*/false);
    QWidget host;
    host.setAutoFillBackground(true);
    auto *pill = new StatusPill(&host);
    pill->move(20, 20);
    host.resize(240, 90);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, quorvanta::test::kHungAfterMs));
    QWidget *dot = pill->findChildren<QWidget *>().front();

    const auto expectDotAsDrawnWhole = [&](const char *when) { EXPECT_EQ(dotSquareAgainstWholePill(*pill, *dot), 0) << when; };
    QSignalSpy frames(pill, &StatusPill::frameDue);
    const auto breatheAWhile = [&] {
        // Past a whole breath (seven frames): every opacity it passes has been drawn and kept.
        frames.clear();
        ASSERT_TRUE(test::eventually([&] { return frames.size() >= 8; })) << "the dot stopped breathing";
        ASSERT_TRUE(pill->breathing());
    };

    pill->setStatus(QStringLiteral("LIVE"), ThemeColor::up, true);
    pill->resize(pill->sizeHint());
    breatheAWhile();
    expectDotAsDrawnWhole("a kept frame");

    pill->setStatus(QStringLiteral("LIVE"), ThemeColor::warn, true);
    breatheAWhile();
    expectDotAsDrawnWhole("another colour");

    desktop.setDark(true);
    breatheAWhile();
    expectDotAsDrawnWhole("the dark appearance");

    pill->resize(pill->sizeHint() + QSize(30, 8));
    breatheAWhile();
    expectDotAsDrawnWhole("a larger pill");
}

// The breath passes the same few moments again and again, so after the first breath every frame copies a picture
// already drawn: over two breaths and more, the frames copy no more pictures than a breath has moments.
TEST(NewsStatusPill, EveryFrameAfterTheFirstBreathCopiesAPictureAlreadyDrawn)
{
    ScopedDesktop desktop(/*reduceMotion=*/false);
    QWidget host;
    host.setAutoFillBackground(true);
    auto *pill = new StatusPill(&host);
    pill->setStatus(QStringLiteral("LIVE"), ThemeColor::up, true);
    pill->move(20, 20);
    pill->resize(pill->sizeHint());
    host.resize(200, 80);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, quorvanta::test::kHungAfterMs));
    QWidget *dot = pill->findChildren<QWidget *>().front();
    QSet<qint64> pictures;
    int frames = 0;
    // Each frame as drawn: the picture the dot's square copies.
    QObject::connect(pill, &StatusPill::frameDue, &host, [&] {
        quorvanta::testing::DrawingLog log(dot->size());
        dot->render(&log, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(log.shapes, 0) << "a frame draws nothing afresh";
        for (const qint64 picture : std::as_const(log.pictures))
            pictures.insert(picture);
        ++frames;
    });
    const int moments = int(std::lround(2.0 * Theme::pulse().durationMs / StatusPill::kPulseFrameMs));
    ASSERT_TRUE(test::eventually([&] { return frames >= 2 * moments + 2; })) << "the dot stopped breathing";
    EXPECT_LE(pictures.size(), moments) << "over " << frames << " frames";
}

TEST(NewsGrid, ALongListShowsItsFirstCardsAtOnceAndTheRestInOrderSoonAfter)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    HeadlineGrid grid;
    grid.resize(1000, 900);
    grid.show();
    QList<NewsItem> items;
    for (int i = 1; i <= 100; ++i)
        items << story(i);
    grid.setItems(items, false, 100);
    // The first screens' cards are made at once; the count is of every story all the same.
    EXPECT_EQ(grid.cards().size(), HeadlineGrid::kFirstCards);
    EXPECT_EQ(grid.storyCount(), 100);
    ASSERT_TRUE(test::eventually([&] { return grid.cards().size() == 100; }));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(grid.cards().at(i)->item().title, items.at(i).title) << i;

    // A new gather on a full grid keeps every card it can, wherever it stands, and makes the new one at once.
    NewsCard *late = grid.cards().at(90);
    QList<NewsItem> next{story(500)};
    next += items;
    grid.setItems(next, false, 200);
    EXPECT_EQ(grid.cards().size(), 101);
    EXPECT_EQ(grid.cards().at(91), late);
    EXPECT_EQ(grid.storyCount(), 101);

    // A list replaced while its cards are still coming in ends as the newer list.
    HeadlineGrid fresh;
    fresh.resize(1000, 900);
    fresh.show();
    QList<NewsItem> other;
    for (int i = 200; i < 300; ++i)
        other << story(i);
    fresh.setItems(other, false, 300);
    EXPECT_EQ(fresh.cards().size(), HeadlineGrid::kFirstCards);
    fresh.setItems({story(1), story(2)}, false, 400);
    // The older list's batches have had their turns, and the cards made show the newer list.
    ASSERT_TRUE(layoutsSettled());
    ASSERT_EQ(fresh.cards().size(), 2);
    EXPECT_EQ(fresh.cards().at(1)->item().title, story(2).title);
    // A grid of a few cards fills the next long list in batches too; once full, it takes the next list at once.
    fresh.setItems(items, false, 500);
    EXPECT_LT(fresh.cards().size(), 100);
    ASSERT_TRUE(test::eventually([&] { return fresh.cards().size() == 100; }));
    QList<NewsItem> renamed;
    for (int i = 1000; i < 1100; ++i)
        renamed << story(i);
    fresh.setItems(renamed, false, 600);
    EXPECT_EQ(fresh.cards().size(), 100);
    grid.setItems({story(1), story(2)}, false, 400);
    ASSERT_TRUE(layoutsSettled());
    ASSERT_EQ(grid.cards().size(), 2);
    EXPECT_EQ(grid.cards().at(1)->item().title, story(2).title);
}

TEST(NewsGrid, AGatherOfTheSameStoriesLaysNoTextOutAgainAndMovesNothing)
{
    // The wire gathers every few minutes; most gathers bring the same stories with new ages. The cards keep
    // their place, their measured heights and the texts they have drawn.
    ScopedDesktop desktop(/*reduceMotion=*/false);
    HeadlineGrid grid;
    grid.resize(1000, 900);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid, quorvanta::test::kHungAfterMs));
    QList<NewsItem> items;
    for (int i = 1; i <= 40; ++i) {
        NewsItem item = story(i);
        item.summary = QStringLiteral("What the story says, long enough to wrap onto a second line of the card %1").arg(i);
        item.publishedAt = 1000.0 - i;
        items << item;
    }
    const quint64 start = PlainTextBlock::layoutsMade();
    grid.setItems(items, false, 100);
    ASSERT_TRUE(test::eventually([&] { return grid.cards().size() == 40 && !grid.animating(); }));
    ASSERT_TRUE(layoutsSettled()); // drawn
    // Each card's headline and summary are measured at the one width the grid stands at (not at the width of
    // its size hint too) and laid out once more for the cards that are drawn.
    EXPECT_LE(PlainTextBlock::layoutsMade() - start, 2u * 40 + 2u * 40);
    const QList<NewsCard *> cards = grid.cards();
    QList<QRect> places;
    for (NewsCard *card : cards)
        places << card->geometry();

    QList<NewsItem> later = items;
    for (NewsItem &item : later)
        *item.publishedAt += 300;
    const quint64 before = PlainTextBlock::layoutsMade();
    grid.setItems(later, false, 400);
    EXPECT_FALSE(grid.animating());
    ASSERT_TRUE(layoutsSettled()); // what the new list set off has run and been drawn
    QTest::qWait(50); // a window in which nothing may be laid out again
    EXPECT_EQ(PlainTextBlock::layoutsMade(), before);
    ASSERT_EQ(grid.cards(), cards);
    for (qsizetype i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i]->geometry(), places[i]) << i;
        EXPECT_EQ(cards[i]->item().publishedAt, later[i].publishedAt) << i;
    }

    // A new headline is laid out again, for that card only.
    later[3].title = QStringLiteral("A corrected headline");
    grid.setItems(later, false, 500);
    ASSERT_TRUE(layoutsSettled()); // laid out and drawn
    EXPECT_GT(PlainTextBlock::layoutsMade(), before);
    // Headline and summary, measured at the widths the page asks (with and without its scroll bar) and drawn.
    EXPECT_LE(PlainTextBlock::layoutsMade(), before + 6);
}

TEST(NewsGrid, AGridStillMakingCardsKeepsTheRoomTheyWillTakeSoThePageAboveStaysPut)
{
    // Each batch of cards lands below what is shown: the grid asks for the room of every story from the first
    // turn on, so the page is not resized (and drawn again) per batch; once every card is made it asks for its
    // exact height, as a grid made at once would.
    ScopedDesktop desktop(/*reduceMotion=*/true);
    const auto tall = [](int n) {
        NewsItem item = story(n);
        item.summary = QStringLiteral("A summary long enough to take a second line of the card, so its row is taller %1").arg(n);
        item.matchedKeywords = {QStringLiteral("rates")};
        return item;
    };
    QList<NewsItem> items;
    for (int i = 1; i <= 400; ++i)
        items << (i <= HeadlineGrid::kFirstCards ? tall(i) : story(i)); // the rows made later are shorter
    const auto exactHeight = [](const QList<NewsItem> &list) {
        HeadlineGrid made;
        made.resize(1000, 900);
        made.show();
        made.setItems(list, false, 1);
        EXPECT_TRUE(test::eventually([&] { return made.cards().size() == made.storyCount(); }));
        return made.heightForWidth(1000);
    };

    HeadlineGrid grid;
    grid.resize(1000, 900);
    grid.show();
    grid.setItems(items, false, 100);
    const int first = grid.heightForWidth(1000);
    QList<int> asked;
    while (grid.cards().size() < grid.storyCount()) {
        QCoreApplication::processEvents(); // a turn of the event loop: the next batch
        if (grid.cards().size() < grid.storyCount())
            asked << grid.heightForWidth(1000);
    }
    ASSERT_FALSE(asked.isEmpty()) << "filled in one turn: the list is too short to show the batches";
    for (int height : asked)
        EXPECT_EQ(height, first);
    EXPECT_EQ(grid.heightForWidth(1000), exactHeight(items));
    EXPECT_LT(grid.heightForWidth(1000), first);

    // A shorter list taking over while the cards come in ends at its own exact height.
    grid.setItems({}, false, 200);
    grid.setItems(items, false, 300);
    ASSERT_LT(grid.cards().size(), grid.storyCount());
    const QList<NewsItem> shorter = items.mid(0, 150);
    grid.setItems(shorter, false, 400);
    ASSERT_TRUE(test::eventually([&] { return grid.cards().size() == 150; }));
    ASSERT_TRUE(layoutsSettled());
    EXPECT_EQ(grid.heightForWidth(1000), exactHeight(shorter));
}

TEST(NewsGrid, InAScrollAreaALongListHasItsCardsMadeAScreenAheadOfTheViewAndEveryOneWithinReach)
{
    // A thousand stories are far more cards than anyone scrolls to; in a scroll area the cards are made a screen
    // ahead of what it shows, and scrolling or the keyboard finds every story's card there at once.
    ScopedDesktop desktop(/*reduceMotion=*/true);
    QScrollArea area;
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.resize(1000, 900);
    auto *grid = new HeadlineGrid;
    area.setWidget(grid);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area, quorvanta::test::kHungAfterMs));
    QList<NewsItem> items;
    for (int i = 1; i <= 400; ++i)
        items << story(i);
    grid->setItems(items, false, 100);
    // The cards are made through a screen below the view, and no further.
    ASSERT_TRUE(layoutsSettled());
    QWidget *viewport = area.viewport();
    // The cards reaching from the view's top to a screen below its bottom, in the stories' order.
    const auto madeThrough = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QList<NewsCard *> cards = grid->cards();
        for (qsizetype i = 0; i < cards.size(); ++i) {
            if (cards[i]->item().title != items[i].title)
                return -1;
        }
        return cards.isEmpty() ? 0 : cards.last()->mapTo(viewport, QPoint(0, cards.last()->height())).y();
    };
    const int made = int(grid->cards().size());
    EXPECT_GE(made, HeadlineGrid::kFirstCards);
    EXPECT_LT(made, 400);
    EXPECT_GE(madeThrough(), 2 * viewport->height());
    EXPECT_EQ(grid->storyCount(), 400);

    // Scrolled far down: the cards there are made before the view is drawn, with the room below still kept.
    QScrollBar *bar = area.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    EXPECT_GE(madeThrough(), 2 * viewport->height());
    EXPECT_LT(grid->cards().size(), 400);
    const QImage shown = viewport->grab().toImage();
    QImage canvas(shown.size(), shown.format());
    canvas.fill(shown.pixel(shown.width() - 1, shown.height() / 2));
    EXPECT_NE(shown, canvas) << "the scrolled view shows no cards";

    // A gather of the same stories keeps the cards made and makes no more.
    const QList<NewsCard *> before = grid->cards();
    QList<NewsItem> later = items;
    for (NewsItem &item : later)
        item.publishedAt = 5000;
    grid->setItems(later, false, 200);
    EXPECT_EQ(grid->cards(), before);

    // The keyboard goes on past the last card made, and End reaches the last story.
    SelectableList *list = grid->list();
    list->setFocus();
    list->setSelectedId(grid->cards().last()->item().id());
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_TRUE(list->selectedId());
    EXPECT_EQ(*list->selectedId(), items.at(before.size()).id());
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(grid->cards().size(), 400);
    ASSERT_TRUE(list->selectedId());
    EXPECT_EQ(*list->selectedId(), items.last().id());
    EXPECT_GE(madeThrough(), 0);
}

TEST(NewsGrid, ACardDrawnFromItsPictureShowsWhatItWouldDrawAfreshAfterEveryChange)
{
    // A card at rest is drawn from a picture of itself made on the page's canvas; each change of what it shows
    // (its story, the pointer over it, its size, thumbnails) must make a new picture, never show the old one.
    ScopedDesktop desktop(/*reduceMotion=*/true);
    QWidget page;
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, Theme::color(ThemeColor::canvas));
    page.setPalette(palette);
    page.setAutoFillBackground(true);
    page.resize(400, 400);
    NewsItem item = story(1);
    item.summary = QStringLiteral("What the story says, long enough to wrap onto a second line of the card");
    item.matchedKeywords = {QStringLiteral("rates")};
    auto *grid = new HeadlineGrid(&page);
    grid->setGeometry(10, 10, 340, 380);
    grid->setItems({item}, false, 1);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, quorvanta::test::kHungAfterMs));
    ASSERT_EQ(grid->cards().size(), 1);
    NewsCard *card = grid->cards().first();
    const auto drawnBoth = [&] {
        card->setMoving(false);
        const QImage fromPicture = page.grab().toImage();
        const bool usedPicture = card->drawnFromPicture();
        card->setMoving(true); // drawn afresh
        const QImage afresh = page.grab().toImage();
        card->setMoving(false);
        EXPECT_TRUE(usedPicture);
        return fromPicture == afresh;
    };
    EXPECT_TRUE(drawnBoth()) << "first drawing";
    EXPECT_TRUE(drawnBoth()) << "drawn again from the kept picture";

    item.summary = QStringLiteral("A corrected summary");
    item.trustTier = 1;
    grid->setItems({item}, false, 2);
    ASSERT_EQ(grid->cards().first(), card);
    EXPECT_TRUE(drawnBoth()) << "a new summary";
    hover(card, true);
    EXPECT_TRUE(drawnBoth()) << "the pointer over it";
    hover(card, false);
    EXPECT_TRUE(drawnBoth()) << "the pointer gone";
    grid->resize(300, 380);
    ASSERT_TRUE(layoutsSettled());
    EXPECT_TRUE(drawnBoth()) << "a new width";
    grid->setShowThumbnails(true);
    EXPECT_TRUE(drawnBoth()) << "thumbnails on";

    // A page that was left keeps no picture of its cards; shown again, a card draws itself from a new one.
    page.hide();
    EXPECT_FALSE(card->drawnFromPicture());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, quorvanta::test::kHungAfterMs));
    EXPECT_TRUE(drawnBoth()) << "shown again";
}

// Each card's age ("5m") turns on the page's clock: the card whose age reads otherwise is drawn again at the whole
// minute, hour or day it passes, as a card made at that moment shows, and the clock wakes for nothing in between.
TEST(NewsGrid, ACardsAgeIsDrawnAgainWhenItReadsOtherwiseAndTheClockWakesOnlyThen)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'765'512'000);
    NewsItem young = story(1);
    young.publishedAt = double(start.addSecs(-50).toSecsSinceEpoch()); // "just now", "1m" at start + 10 s
    NewsItem old = story(2);
    old.publishedAt = double(start.addSecs(-2 * 3600 - 30).toSecsSinceEpoch()); // "2h" until start + 3570 s
    const QDateTime youngAt = QDateTime::fromSecsSinceEpoch(qint64(*young.publishedAt));
    const QDateTime oldAt = QDateTime::fromSecsSinceEpoch(qint64(*old.publishedAt));

    // A grid on a clock of its own at `now`, on the page's canvas, shown; `made` once its cards are there.
    struct Page
    {
        explicit Page(const QDateTime &now) : clock(now), ticks(clock)
        {
            QPalette palette = page.palette();
            palette.setColor(QPalette::Window, Theme::color(ThemeColor::canvas));
            page.setPalette(palette);
            page.setAutoFillBackground(true);
            page.resize(760, 500);
            grid = new HeadlineGrid(&page, &ticks);
            grid->setGeometry(10, 10, 700, 480); // two columns
        }
        ManualClock clock;
        TickClock ticks;
        QWidget page;
        HeadlineGrid *grid;
    };
    const auto shown = [&](Page &at) {
        at.grid->setItems({young, old}, false, 1);
        at.page.show();
        return QTest::qWaitForWindowExposed(&at.page) && at.grid->cards().size() == 2 && layoutsSettled();
    };
    Page page(start);
    ASSERT_TRUE(shown(page));
    NewsCard *youngCard = page.grid->cards().at(0);
    NewsCard *oldCard = page.grid->cards().at(1);
    EXPECT_EQ(page.ticks.nextWake().value_or(QDateTime()), youngAt.addSecs(60));
    // What a card made at `when` shows.
    const auto madeAt = [&](const QDateTime &when, int index) {
        Page fresh(when);
        EXPECT_TRUE(shown(fresh));
        return fresh.grid->cards().at(index)->grab().toImage();
    };

    const struct
    {
        QDateTime at;
        bool youngTurns, oldTurns;
        QDateTime nextWake;
    } steps[] = {
        {youngAt.addSecs(59), false, false, youngAt.addSecs(60)},          // still "just now"
        {youngAt.addSecs(60), true, false, youngAt.addSecs(120)},          // "1m"
        {youngAt.addSecs(119), false, false, youngAt.addSecs(120)},
        {youngAt.addSecs(120), true, false, youngAt.addSecs(180)},         // "2m"
        {oldAt.addSecs(3 * 3600 - 1), true, false, oldAt.addSecs(3 * 3600)}, // the young one "1h"; the old one "2h"
        {oldAt.addSecs(3 * 3600), false, true, youngAt.addSecs(2 * 3600)}, // the old one "3h"
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.at.toString(Qt::ISODate).toStdString());
        const QImage youngBefore = youngCard->grab().toImage();
        const QImage oldBefore = oldCard->grab().toImage();
        test::PaintCounter youngPaints, oldPaints;
        youngCard->installEventFilter(&youngPaints);
        oldCard->installEventFilter(&oldPaints);
        page.clock.setNow(step.at);
        page.ticks.catchUp();
        QCoreApplication::processEvents();
        youngCard->removeEventFilter(&youngPaints);
        oldCard->removeEventFilter(&oldPaints);
        EXPECT_EQ(youngPaints.paints > 0, step.youngTurns);
        EXPECT_EQ(oldPaints.paints > 0, step.oldTurns);
        EXPECT_EQ(youngCard->grab().toImage() != youngBefore, step.youngTurns);
        EXPECT_EQ(oldCard->grab().toImage() != oldBefore, step.oldTurns);
        EXPECT_TRUE(youngCard->grab().toImage() == madeAt(step.at, 0)) << "the young card shows its age at that moment";
        EXPECT_TRUE(oldCard->grab().toImage() == madeAt(step.at, 1)) << "the old card shows its age at that moment";
        EXPECT_EQ(page.ticks.nextWake().value_or(QDateTime()), step.nextWake);
    }
}

// A long wire has one age or another turning every few seconds: the clock wakes for the cards in view only, and asks
// again when the view scrolls.
TEST(NewsGrid, OnlyTheAgesInViewWakeTheClock)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    ManualClock clock(QDateTime::fromSecsSinceEpoch(1'765'512'000));
    TickClock ticks(clock);
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(760, 300);
    auto *grid = new HeadlineGrid(nullptr, &ticks);
    area.setWidget(grid);
    // The first twelve stories, at the top, are 30 s old: "just now" for 30 s more. Those below are each a second
    // older, from 46 s on: the first of them turns to "1m" in 14 s, and one after another every second after that.
    QList<NewsItem> items;
    for (int i = 0; i < 120; ++i) {
        NewsItem item = story(i);
        item.publishedAt = double(clock.now().toSecsSinceEpoch() - (i < 12 ? 30 : 34 + i));
        items << item;
    }
    grid->setItems(items, false, 1);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area, quorvanta::test::kHungAfterMs));
    ASSERT_TRUE(layoutsSettled());
    const QList<NewsCard *> atTop = grid->cardsInView();
    ASSERT_FALSE(atTop.isEmpty());
    ASSERT_LE(atTop.size(), 12) << "the view shows more than the 30-s-old stories";
    ticks.reaim();
    EXPECT_EQ(ticks.nextWake().value_or(QDateTime()), clock.now().addSecs(30)) << "a card out of view woke the clock";

    // Scrolled to the foot, where the oldest stories (153 s old and younger, a second apart) read "2m" until the
    // first of them is 3 minutes old.
    QObject::connect(area.verticalScrollBar(), &QScrollBar::valueChanged, grid, &HeadlineGrid::viewMoved);
    QScrollBar *bar = area.verticalScrollBar();
    ASSERT_TRUE(test::eventually([&] {
        bar->setValue(bar->maximum()); // the cards further down are made as the view comes near them
        return grid->cards().size() == 120;
    }));
    ASSERT_TRUE(layoutsSettled());
    bar->setValue(bar->maximum());
    EXPECT_FALSE(grid->cardsInView().contains(atTop.first()));
    EXPECT_EQ(ticks.nextWake().value_or(QDateTime()), clock.now().addSecs(27)) << "the ages now in view were not asked";
}
