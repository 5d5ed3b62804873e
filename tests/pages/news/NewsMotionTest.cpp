// The news page's motion: the headline grid easing cards to their new places and fading new ones in on a new
// gather, a card's hover lift, the hover fills of the chips and the thumbnails toggle, the pressed chip's
// opacity; each with motion allowed (the animation runs to its end value) and reduced (the end value at once).
// Also the grid as one list: the keyboard opens the selected story, a click opens only web links.

#include "app/FakeAppearanceSource.h"

#include <app/kit/HoverFillButton.h>
#include <app/kit/SelectableList.h>
#include <pages/news/NewsCard.h>
#include <pages/news/NewsWidgets.h>

#include <QAccessible>
#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvanta;
using namespace quorvanta::testing;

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid.animating() && grid.cards().at(0)->appearance() == 1.0; }, 2000));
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
        EXPECT_TRUE(QTest::qWaitFor([&] { return !grid.animating() && fresh->appearance() == 1.0; }, 2000));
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
    hover(card, true);
    if (motion) {
        EXPECT_LT(card->hoverProgress(), 1.0) << "eases in";
        EXPECT_TRUE(QTest::qWaitFor([&] { return card->hoverProgress() == 1.0; }, 2000));
        EXPECT_DOUBLE_EQ(card->liftScale(), 1.012);
    } else {
        EXPECT_EQ(card->hoverProgress(), 1.0) << "the outline changes at once";
        EXPECT_EQ(card->liftScale(), 1.0) << "no lift";
    }
    hover(card, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return card->hoverProgress() == 0.0; }, 2000));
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
        EXPECT_TRUE(QTest::qWaitFor([&] { return chip.hoverProgress() == 1.0; }, 2000));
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
        EXPECT_TRUE(QTest::qWaitFor([&] { return chip.currentFill() == Theme::color(ThemeColor::accentSoft); }, 2000));
    }
    EXPECT_EQ(chip.currentFill(), Theme::color(ThemeColor::accentSoft)) << "the active chip's wash";
    EXPECT_EQ(chip.currentInk(), Theme::color(ThemeColor::accent));

    hover(&chip, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chip.hoverProgress() == 0.0; }, 2000));
}

TEST(NewsGrid, TheCardsAreOneListThatOpensOnlyWebLinks)
{
    QList<QUrl> opened;
    NewsCard::setLinkOpener([&](const QUrl &url) { opened << url; });
    HeadlineGrid grid;
    grid.resize(700, 900);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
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

// The wire's status pill breathes while it is on screen; with its page hidden the pulse rests (nothing ticks
// for a pill nobody sees) and picks up again when the page is back, and a status set while hidden waits too.
TEST(NewsStatusPill, ThePulseRestsWhileItsPageIsHidden)
{
    ScopedDesktop desktop(/*reduceMotion=*/false);
    QWidget page;
    auto *pill = new StatusPill(&page);
    page.show();
    pill->setStatus(QStringLiteral("LIVE"), ThemeColor::ok, true);
    EXPECT_TRUE(pill->isBreathing());

    page.hide();
    EXPECT_FALSE(pill->isBreathing()) << "hidden with its page";
    pill->setStatus(QStringLiteral("CONNECTING"), ThemeColor::warn, true);
    EXPECT_FALSE(pill->isBreathing()) << "a new pulsing status while hidden";
    pill->setStatus(QStringLiteral("STALE"), ThemeColor::inkMuted, false);
    pill->setStatus(QStringLiteral("LIVE"), ThemeColor::ok, true);
    EXPECT_FALSE(pill->isBreathing());

    page.show();
    EXPECT_TRUE(pill->isBreathing()) << "back on screen";
    pill->setStatus(QStringLiteral("STALE"), ThemeColor::inkMuted, false);
    EXPECT_FALSE(pill->isBreathing()) << "a still status";
    page.hide();
    page.show();
    EXPECT_FALSE(pill->isBreathing()) << "a still status stays still";
}
