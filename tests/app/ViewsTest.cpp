/*
 * Checks the page widgets by building them off a fixed zoom, laying them out in real windows and
 * reading back sizes, positions, texts, accessibility children and grabbed pixels. Zoom and
 * appearance are process-wide, so the fixture sets the zoom before a test and puts both back after
 * it. Expected numbers are mostly plain arithmetic on the window width, a cap of 900 and margins
 * of 24 on either side. One helper renders a whole page to an image file in each appearance, and
 * the last test drives real keyboard focus through a scroll area.
 */
#include "app/kit/AppFonts.h"
#include "support/Eventually.h"
#include "support/TestPaths.h"
#include "app/kit/Appearance.h"
#include "app/kit/CardFrame.h"
#include "app/kit/EmptySurface.h"
#include "app/kit/PageColumn.h"
#include "app/kit/PageShell.h"
#include "app/kit/RuledSection.h"
#include "app/kit/StatusDot.h"
#include "app/kit/Theme.h"
#include "state/UiScale.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace quorvanta;

namespace {

// Pins the zoom to 1.0 so that the pixel numbers written in the tests hold whatever zoom an
// earlier test used. A test that sets another zoom needs no clean-up of its own: TearDown runs
// even when an ASSERT ends the test early.
class ViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppFonts::fontsRegistered();
        UiScale::setForTesting(1.0);
    }
    void TearDown() override
    {
        UiScale::resetForTesting();
        // renderScaffold forces a mode and returns without lifting it; this is where it is lifted,
        // so that later tests don't inherit dark mode.
        Appearance::instance().forceMode(std::nullopt);
    }

    // Gives the widget its final geometry before the caller measures it. Showing it and handling
    // pending events lets Qt polish it and deliver the resize; activate() then redoes any layout
    // still marked as out of date. The widget must have a layout of its own, as layout() is used
    // unchecked. It may be called again on the same widget with another size.
    static void layOut(QWidget &w, QSize size)
    {
        w.resize(size);
        w.show();
        QCoreApplication::processEvents();
        w.layout()->activate();
    }
};

TEST_F(ViewsTest, StatusDotColourAndSize)
{
    // Attention wins over ok: with it set the dot is danger either way, and ok only chooses
    // between ok and inkMuted when it is not set.
    const std::tuple<bool, bool, ThemeColor> cases[] = {
        {true, true, ThemeColor::danger},
        {false, true, ThemeColor::danger},
        {true, false, ThemeColor::ok},
        {false, false, ThemeColor::inkMuted},
    };
    for (const auto &[ok, attention, color] : cases)
        EXPECT_EQ(StatusDot::colorFor(ok, attention), color) << ok << attention;

    // Only the padding above the dot follows the zoom; the dot stays 8 wide. At 1.2 the padding is
    // 4 × 1.2 = 4.8, rounded to 5, and the height is 5 + 8 = 13. At 2.0 the padding is 8.
    UiScale::setForTesting(1.2);
    StatusDot zoomed(true, false);
    EXPECT_EQ(zoomed.topPadding(), 5);   // round(4.8)
    EXPECT_EQ(zoomed.size(), QSize(8, 13));
    UiScale::setForTesting(2.0);
    StatusDot large(true, false);
    EXPECT_EQ(large.width(), 8);
    EXPECT_EQ(large.topPadding(), 8);
}

TEST_F(ViewsTest, RuledSectionUpperCasesItsTitleAndKeepsAnEmptyTitlesLine)
{
    RuledSection section(QStringLiteral("recent activity"), new QLabel(QStringLiteral("content")));
    EXPECT_EQ(section.titleLabel()->text(), QStringLiteral("RECENT ACTIVITY"));
    // A null title must still take up a line, so that the content of a section without a title
    // starts as far down as that of a titled one.
    RuledSection untitled(QString(), new QLabel(QStringLiteral("content")));
    untitled.resize(300, 100);
    untitled.show();
    QCoreApplication::processEvents();
    EXPECT_GT(untitled.titleLabel()->height(), 0);
    // The content starts at least 12 below the bottom of a title label that sits at the top of the
    // section.
    EXPECT_GE(untitled.content()->y(), untitled.titleLabel()->height() + 12);
}

TEST_F(ViewsTest, EmptySurfaceWrapsItsMessageInACentredColumn)
{
    const QString longMessage = QStringLiteral(
        "Connect a broker or import a CSV of your holdings to see them here. Prices refresh on their own while the "
        "market is open, and the day's move of every holding appears beside it.");
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *empty = new EmptySurface(QStringLiteral("No holdings yet"), longMessage, QStringLiteral("briefcase"));
    layout->addWidget(empty);
    layOut(host, QSize(1000, 600));

    QLabel *message = empty->messageLabel();
    // The host offers 1000, so this proves the message's own cap of 380. The height check below
    // then proves that the wrapped text isn't cut off: the label is at least as tall as its text
    // needs at that width.
    EXPECT_LE(message->width(), 380);
    EXPECT_EQ(message->text(), longMessage);
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    const int centre = message->geometry().center().x();
    // Half of the 1000 wide host, with a few pixels allowed for whole-number rounding. The host's
    // layout has no margins, so they can't shift the column.
    EXPECT_NEAR(centre, 500, 3);

    // In a small panel it still centres and paints the page background.
    layOut(host, QSize(260, 400));
    EXPECT_LE(message->geometry().right(), 260);
    const QImage image = host.grab().toImage();
    // A pixel near the corner, clear of the symbol and the texts, shows the background alone.
    EXPECT_EQ(image.pixelColor(2, 2).rgb(), Theme::color(ThemeColor::canvas).rgb());
}

TEST_F(ViewsTest, EmptySurfaceDrawsItsSymbolButOffersOnlyItsTextsToAccessibility)
{
    const QString title = QStringLiteral("No conversations yet");
    const QString message = QStringLiteral("Ask about a holding, a sector or an IPO.");
    EmptySurface empty(title, message, QStringLiteral("bubble.left.and.bubble.right"));
    layOut(empty, QSize(600, 500));

    QAccessibleInterface *surface = QAccessible::queryAccessibleInterface(&empty);
    ASSERT_TRUE(surface);
    QStringList names;
    for (int i = 0; i < surface->childCount(); ++i) {
        QAccessibleInterface *child = surface->child(i);
        ASSERT_TRUE(child);
        // A symbol exposed as a child would be read out as a nameless graphic.
        EXPECT_NE(child->role(), QAccessible::Graphic) << i;
        names << child->text(QAccessible::Name);
    }
    // Comparing the whole list fixes the reading order too, and fails on an extra child even if
    // its name is empty.
    EXPECT_EQ(names, (QStringList{title, message}));

    // The symbol is still drawn: a 42-point square, centred, 14 points above the headline, over the canvas.
    const QImage image = empty.grab().toImage();
    const QRgb canvas = Theme::color(ThemeColor::canvas).rgb();
    // The box is placed from the headline's real position, so font metrics don't matter.
    // Horizontally it covers 279 to 320. These are logical pixels while image.pixel() takes device
    // pixels, so the two agree at a device pixel ratio of 1.
    const QRect icon((600 - 42) / 2, empty.titleLabel()->y() - 14 - 42, 42, 42);
    // Counts the pixels that differ from the canvas. QRect's bottom() and right() are the last row
    // and column inside it, hence the <= in both loops.
    const auto marked = [&image, canvas](const QRect &area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += image.pixel(x, y) != canvas;
        return count;
    };
    // Something is drawn in the box, and the four bands around it are bare: above, left, right,
    // and the 14 rows down to the headline. Together they pin the symbol's size and place, which
    // the count alone would not.
    EXPECT_GT(marked(icon), 40);
    EXPECT_EQ(marked(QRect(0, 0, 600, icon.top())), 0);
    EXPECT_EQ(marked(QRect(0, icon.top(), icon.left(), 42)), 0);
    EXPECT_EQ(marked(QRect(icon.right() + 1, icon.top(), 600 - icon.right() - 1, 42)), 0);
    EXPECT_EQ(marked(QRect(0, icon.bottom() + 1, 600, 14)), 0);
}

TEST_F(ViewsTest, PageColumnsAreCappedAndCentred)
{
    PageShell shell(QStringLiteral("Portfolio"), QStringLiteral("holdings"), QStringLiteral("Synced 2m ago"), 900);
    // Built without a parent, before it is on any page; the cap of 900 checked below must
    // therefore come from the shell it ends up in.
    auto *column = new PageColumn(new QLabel(QStringLiteral("body")));
    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->addWidget(column);
    shell.setContent(content);

    layOut(shell, QSize(2000, 700));
    auto *header = shell.findChild<QWidget *>(QStringLiteral("pageHeader"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width(), 900 - 48);
    // The capped column starts at (2000 - 900) / 2 = 550 and its margin of 24 puts the header at
    // 574, with 900 - 48 = 852 left for it. The body has to start at the same x, or title and
    // content would not line up.
    EXPECT_EQ(header->mapTo(&shell, QPoint(0, 0)).x(), (2000 - 900) / 2 + 24);
    EXPECT_EQ(column->cap(), 900);
    EXPECT_EQ(column->content()->width(), 900 - 48);
    EXPECT_EQ(column->content()->mapTo(&shell, QPoint(0, 0)).x(), header->mapTo(&shell, QPoint(0, 0)).x());

    auto *rule = shell.findChild<QWidget *>(QStringLiteral("pageRule"));
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->height(), 1);
    // The rule is not capped: it runs across the whole window.
    EXPECT_EQ(rule->width(), 2000);

    // Narrower than the cap: the whole width less the margins.
    layOut(shell, QSize(600, 700));
    EXPECT_EQ(header->width(), 600 - 48);
    EXPECT_EQ(rule->width(), 600);

    EXPECT_EQ(shell.findChild<QLabel *>(QStringLiteral("pageEyebrow"))->text(), QStringLiteral("HOLDINGS"));
}

// A short subtitle stays on one line wherever the row has room for it, with or without actions beside the title
// (Qt's hint for a wrapping label is a few words wide, and the title block was given only that); in a narrow page it
// wraps, and the header is as tall as its lines.
TEST_F(ViewsTest, ASubtitleWrapsOnlyWhereTheHeaderIsShort)
{
    const QString text = QStringLiteral("16 holdings · kite, manual");
    // The 600 wide case with a button is the tight one that must still not wrap; at 150 it must
    // wrap even without a button.
    const struct {
        int width;
        bool actions;
        bool wraps;
    } cases[] = {{1000, true, false}, {1000, false, false}, {600, true, false}, {150, true, true}, {150, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << (c.actions ? " with actions" : " alone"));
        PageShell shell(QStringLiteral("Portfolio"), std::nullopt, text, 900);
        if (c.actions)
            shell.setActions(new QPushButton(QStringLiteral("Import CSV")));
        layOut(shell, QSize(c.width, 500));
        auto *subtitle = shell.findChild<QLabel *>(QStringLiteral("pageSubtitle"));
        auto *header = shell.findChild<QWidget *>(QStringLiteral("pageHeader"));
        ASSERT_TRUE(subtitle && header);
        const QFontMetrics metrics(subtitle->font());
        // A label of n lines is n line spacings tall less one leading, as no leading follows the
        // last line. Adding it back makes the division exact: with a spacing of 16 and a leading
        // of 1, two lines are 31 tall, and 32 / 16 is 2 where 31 / 16 would give 1.
        const int lines = (subtitle->height() + metrics.leading()) / metrics.lineSpacing();
        if (c.wraps) {
            EXPECT_GE(lines, 2);
        } else {
            EXPECT_EQ(lines, 1) << subtitle->width() << " wide for " << metrics.horizontalAdvance(text);
            // One line alone could also be a clipped one, so the label must be as wide as the
            // whole text.
            EXPECT_GE(subtitle->width(), metrics.horizontalAdvance(text));
        }
        // Every line shows: the label is as tall as its text at its width, inside the header.
        EXPECT_GE(subtitle->height(), subtitle->heightForWidth(subtitle->width()));
        EXPECT_LE(subtitle->mapTo(header, QPoint(0, subtitle->height())).y(), header->height());
    }
}

TEST_F(ViewsTest, ColumnOutsideAnyPageUsesTheDefaultCapFixedAtFirstUse)
{
    // The value is kept for the life of the process, and another test may already have fixed it,
    // so the test compares with whatever the first call returns rather than with a number.
    const int first = PageShell::defaultCap();
    UiScale::setForTesting(2.0);
    EXPECT_EQ(PageShell::defaultCap(), first);
    QWidget loose;
    // The parent is a plain QWidget, so there is no page to take a cap from.
    auto *column = new PageColumn(new QLabel(QStringLiteral("x")), &loose);
    EXPECT_EQ(column->cap(), first);
}

TEST_F(ViewsTest, PageWithoutEyebrowOrSubtitleShowsOnlyItsTitle)
{
    PageShell shell(QStringLiteral("Chat"), std::nullopt, std::nullopt, 900);
    // findChild also finds hidden widgets, so the labels must not exist at all; an empty label
    // would still take up space in the header.
    EXPECT_FALSE(shell.findChild<QLabel *>(QStringLiteral("pageEyebrow")));
    EXPECT_FALSE(shell.findChild<QLabel *>(QStringLiteral("pageSubtitle")));
    EXPECT_EQ(shell.title(), QStringLiteral("Chat"));
}

TEST_F(ViewsTest, CardFrameTakesTheFullWidthWithItsPadding)
{
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *card = new CardFrame({8, ThemeColor::surface, ThemeColor::hairline, 16});
    auto *label = new QLabel(QStringLiteral("short"));
    card->setContent(label);
    layout->addWidget(card);
    // Takes the spare height, so that the card isn't stretched down the window.
    layout->addStretch();
    layOut(host, QSize(700, 300));
    EXPECT_EQ(card->width(), 700);
    // The position is relative to the card: 16 is the last value given to it, its padding on the
    // left and top.
    EXPECT_EQ(label->pos(), QPoint(16, 16));
}

// A page as the shell will show it, written out for a look in both appearances.
void renderScaffold(Appearance::Mode mode, const QString &file)
{
    // Forced before anything is built or painted, and still in force on return; the fixture's
    // TearDown lifts it.
    Appearance::instance().forceMode(mode);
    PageShell shell(QStringLiteral("Settings"), QStringLiteral("Workspace"),
                    QStringLiteral("Keys, connections and preferences"), UiScale::scaled(880));
    auto *actions = new QPushButton(QStringLiteral("Refresh Now"));
    shell.setActions(actions);

    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setSpacing(18);

    auto *statusRow = new QWidget;
    auto *statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addWidget(new StatusDot(true, false), 0, Qt::AlignTop);
    auto *statusText = new QLabel(QStringLiteral("Core connected · 127.0.0.1"));
    statusText->setFont(Theme::ui(12, QFont::Medium));
    statusLayout->addWidget(statusText, 1);
    statusLayout->addWidget(new StatusDot(false, true), 0, Qt::AlignTop);
    auto *attention = new QLabel(QStringLiteral("Broker login expired"));
    attention->setFont(Theme::ui(12, QFont::Medium));
    statusLayout->addWidget(attention);

    auto *card = new CardFrame({qreal(UiScale::scaled(8)), ThemeColor::surface, ThemeColor::hairline,
                                qreal(UiScale::scaled(16))});
    card->setContent(statusRow);
    bodyLayout->addWidget(new PageColumn(new RuledSection(QStringLiteral("Connection"), card)));
    bodyLayout->addWidget(new EmptySurface(QStringLiteral("No conversations yet"),
                                           QStringLiteral("Ask about a holding, a sector or an IPO. The agent answers "
                                                          "from your portfolio and the day's news."),
                                           QStringLiteral("bubble.left.and.bubble.right")),
                          1);
    shell.setContent(body);
    // Wider than the page's cap of 880 at zoom 1.0, so the picture also shows the bare canvas at
    // the sides.
    shell.resize(1100, 680);
    shell.show();
    QCoreApplication::processEvents();
    const QImage image = shell.grab().toImage();
    // QImage::save() doesn't create directories. A failed ASSERT below leaves only this function,
    // so the other appearance is still rendered.
    QDir().mkpath(quorvanta::test::testOutputDir());
    ASSERT_TRUE(image.save(quorvanta::test::testOutputDir() + QStringLiteral("/") + file));
    // Asks for the colour by mode, which proves that the forced appearance reached the painting.
    EXPECT_EQ(image.pixelColor(1, 1).rgb(), Theme::color(ThemeColor::canvas, mode).rgb());
}

TEST_F(ViewsTest, ScaffoldScreenshotsInBothAppearances)
{
    renderScaffold(Appearance::Mode::light, QStringLiteral("kit-page-light.png"));
    renderScaffold(Appearance::Mode::dark, QStringLiteral("kit-page-dark.png"));
}

} // namespace

// On any page, a control that the keyboard gives the focus to is scrolled into view by that one key, in both
// directions: from the header (outside the page's scroll area) into content scrolled away above or below, and
// back; a click's focus scrolls nothing.
TEST_F(ViewsTest, AControlTheKeyboardFocusesIsScrolledIntoViewOnEveryPage)
{
    PageShell page(QStringLiteral("Portfolio"), std::nullopt, std::nullopt, 900);
    auto *header = new QPushButton(QStringLiteral("Update"));
    page.setActions(header);
    auto *body = new QWidget;
    auto *scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    // A scroll area takes Tab focus by default and would be a stop between the header and the
    // first control, so that one key would not reach it.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    QList<QPushButton *> buttons;
    for (int i = 0; i < 30; ++i) {
        buttons << new QPushButton(QStringLiteral("Control %1").arg(i), content);
        // Thirty controls of at least 40 need 1200 or more in a window 400 high, so there is
        // always something to scroll.
        buttons.last()->setMinimumHeight(40);
        column->addWidget(buttons.last());
    }
    scroll->setWidget(content);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(scroll);
    page.setContent(body);
    page.resize(600, 400);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, quorvanta::test::kHungAfterMs));
    // Qt gives keyboard focus only within the active window; without it hasFocus() and
    // focusWidget() below would fail whatever the page does.
    page.activateWindow();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page, quorvanta::test::kHungAfterMs));

    // The whole control has to be inside the viewport; a partly visible one does not count.
    const auto inView = [&](QWidget *w) {
        return scroll->viewport()->rect().contains(QRect(w->mapTo(scroll->viewport(), QPoint()), w->size()));
    };
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    // Scrolled to the end: Tab from the header lands on the first control, above the view, and shows it.
    bar->setValue(bar->maximum());
    header->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(header->hasFocus());
    // Makes sure that the key has something to do: focusing the header must not itself have
    // scrolled the control into view.
    ASSERT_FALSE(inView(buttons.first()));
    QTest::keyClick(header, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), buttons.first());
    EXPECT_TRUE(inView(buttons.first()));

    // Backtab from the header (the focus chain wraps) to the last control, below the view.
    bar->setValue(0);
    header->setFocus(Qt::TabFocusReason);
    ASSERT_FALSE(inView(buttons.last()));
    QTest::keyClick(header, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), buttons.last());
    EXPECT_TRUE(inView(buttons.last()));

    // A click focuses where the pointer is: the page stays where it was.
    bar->setValue(0);
    // The last control still has the focus from the Backtab step, and focusing it again would
    // change nothing. Moving the focus away first makes the next line a real focus change, to a
    // control far below the view.
    buttons[5]->setFocus(Qt::MouseFocusReason);
    buttons.last()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(bar->value(), 0);
}
