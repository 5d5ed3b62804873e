// The building blocks of the settings panes: card headings and notes, help buttons, fact rows, the tile that
// opens a pane, the sizes that follow the interface zoom and those that stay fixed, and the pane surface that leaves
// its scrolling to the page.
#include "SettingsTestSupport.h"
#include "support/Eventually.h"

#include "app/kit/ElidedLabel.h"
#include "app/kit/Motion.h"
#include "app/kit/OverlayScrollArea.h"
#include "pages/settings/SettingsBlocks.h"

#include <QLabel>
#include <QLayout>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace quorvanta;
using namespace quorvanta::test;
using quorvanta::testing::ScopedDesktop;

namespace {

// Adds nothing to the shared settings fixture; it gives these tests a suite name of their own.
class SettingsBlocks : public SettingsFixture
{
};

TEST_F(SettingsBlocks, CardShowsUpperCasedTitleWithHelpNamedByTheTitleAsWritten)
{
    // The second argument is the note and the third the help text. Passing no note leaves the
    // label out altogether, which the null check at the end confirms.
    SettingsCard card(QStringLiteral("Market data"), std::nullopt, QStringLiteral("Where prices come from."));
    EXPECT_EQ(card.titleLabel()->text(), QStringLiteral("MARKET DATA"));
    ASSERT_NE(card.infoButton(), nullptr);
    // The upper case belongs to the visible heading alone; the spoken name is built from the title
    // as it was passed in.
    EXPECT_EQ(card.infoButton()->accessibleName(), QStringLiteral("About Market data"));
    EXPECT_EQ(card.infoButton()->toolTip(), QStringLiteral("Where prices come from."));
    EXPECT_EQ(card.noteLabel(), nullptr);
}

TEST_F(SettingsBlocks, CardNoteLineStaysEvenWhenEmpty)
{
    SettingsCard bare(QStringLiteral("Keys"));
    EXPECT_EQ(bare.noteLabel(), nullptr);
    EXPECT_EQ(bare.infoButton(), nullptr);

    // An empty string is still a value for the optional note, unlike leaving the argument out. The
    // label therefore exists and keeps its line, so the card does not jump when a note text
    // arrives later.
    SettingsCard empty(QStringLiteral("Keys"), QString());
    ASSERT_NE(empty.noteLabel(), nullptr);
    empty.resize(400, 200);
    // A child counts as visible only once its window is shown, and its height is settled when the
    // layout has run, hence the event pass before the checks.
    empty.show();
    QApplication::processEvents();
    EXPECT_TRUE(empty.noteLabel()->isVisible());
    EXPECT_GT(empty.noteLabel()->height(), 0);
}

TEST_F(SettingsBlocks, InfoButtonOpensPopoverAndEscapeClosesIt)
{
    QWidget host;
    // The host is the parent and lives on the stack, so it deletes the button at the end of the
    // test.
    auto *info = new InfoButton(QStringLiteral("Telemetry"), QStringLiteral("Nothing is uploaded."), &host);
    host.show();
    EXPECT_FALSE(info->shown());
    QTest::mouseClick(info, Qt::LeftButton);
    // Fatal checks, since the lines below reach into the popover and it must exist by then.
    ASSERT_TRUE(info->shown());
    ASSERT_NE(info->popover(), nullptr);
    EXPECT_EQ(info->popover()->width(), 320);
    EXPECT_EQ(info->popover()->text()->text(), QStringLiteral("Nothing is uploaded."));
    QTest::keyClick(info->popover(), Qt::Key_Escape);
    // Waits instead of checking at once, because the popover may finish closing after the key
    // press has been handled.
    EXPECT_TRUE(test::eventually([&] { return !info->shown(); }));
}

TEST_F(SettingsBlocks, FactRowFacesTintAndSpokenLabel)
{
    // With no tint and no monospaced flag the value takes the plain ink colour and the 12 point
    // text face; the next row sets both and gets 11 points.
    FactRow plain(QStringLiteral("Mode"), QStringLiteral("RESEARCH"));
    EXPECT_EQ(plain.accessibleName(), QStringLiteral("Mode: RESEARCH"));
    EXPECT_EQ(plain.valueLabel()->palette().color(QPalette::WindowText), Theme::color(ThemeColor::ink));
    EXPECT_EQ(plain.valueLabel()->font().family(), QString::fromLatin1(Theme::groteskFamily));
    EXPECT_DOUBLE_EQ(Theme::layoutPoints(plain.valueLabel()->font()), 12.0);

    FactRow mono(QStringLiteral("App"), QStringLiteral("1.0.0"), true, ThemeColor::ok);
    EXPECT_EQ(mono.valueLabel()->font().family(), QString::fromLatin1(Theme::monoFamily));
    EXPECT_DOUBLE_EQ(Theme::layoutPoints(mono.valueLabel()->font()), 11.0);
    EXPECT_EQ(mono.valueLabel()->palette().color(QPalette::WindowText), Theme::color(ThemeColor::ok));
    EXPECT_TRUE(mono.valueLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);

    // Setting a value without a tint returns the colour to plain ink. A caller that wants to keep
    // a status colour has to pass it again with each new value.
    mono.setValue(QStringLiteral("1.0.1"));
    EXPECT_EQ(mono.accessibleName(), QStringLiteral("App: 1.0.1"));
    EXPECT_EQ(mono.valueLabel()->palette().color(QPalette::WindowText), Theme::color(ThemeColor::ink));
}

TEST_F(SettingsBlocks, LongFactKeyWrapsInsideItsColumn)
{
    FactRow row(QStringLiteral("A fact name far longer than the key column can hold on one line"), QStringLiteral("v"));
    row.resize(600, 200);
    row.show();
    QApplication::processEvents();
    // The key keeps its fixed column however long its text is, so it has to grow downwards.
    EXPECT_EQ(row.keyLabel()->width(), FactRow::keyColumnWidth);
    EXPECT_TRUE(row.keyLabel()->wordWrap());
    // One and a half line heights separate one line from two without depending on exact font
    // metrics: with a 16 px line the limit is 24, which one line stays under and two lines exceed.
    EXPECT_GT(row.keyLabel()->height(), QFontMetrics(row.keyLabel()->font()).height() * 3 / 2);
    EXPECT_GE(row.valueLabel()->x(), FactRow::keyColumnWidth);
}

TEST_F(SettingsBlocks, CardOfShortFactsHasNoGapsBetweenRows)
{
    SettingsSurface surface;
    // The note can wrap, so the card's height depends on its width. That is the case in which
    // spare height could end up between the rows.
    auto *card = new SettingsCard(QStringLiteral("Privacy"), QStringLiteral("A note long enough to wrap onto a second "
                                                                             "line when the card is narrow enough."));
    QList<FactRow *> rows;
    for (const char *value : {"system keyring \u00b7 none stored", "Never requested, never loaded", "127.0.0.1 loopback"}) {
        rows << new FactRow(QStringLiteral("Key"), QString::fromUtf8(value), false, std::nullopt, std::nullopt, card);
        card->addWidget(rows.last());
    }
    surface.addCard(card);
    // Much taller than three short facts need, so a layout that shares out the spare height would
    // stretch the rows and fail the check below.
    surface.resize(700, 600);
    surface.show();
    QApplication::processEvents();
    // The same limit of one and a half lines as for the wrapped key, used the other way round:
    // each row has to stay below it.
    const int line = QFontMetrics(rows.first()->valueLabel()->font()).height();
    for (FactRow *row : rows)
        EXPECT_LT(row->height(), line * 3 / 2) << row->value().toStdString() << " fits one line at this width";
}

// A surface that does not scroll itself, in a page that scrolls: as tall as its column at every change, a card
// added after it shows, a note wrapping onto more lines as the page narrows, and a card taken away; it never
// scrolls its column inside, the page does.
TEST_F(SettingsBlocks, ASurfaceThatDoesNotScrollItselfFollowsItsColumnsHeight)
{
    OverlayScrollArea page;
    auto *body = new QWidget;
    auto *stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    auto *surface = new SettingsSurface;
    surface->setScrollsItself(false);
    // The stretch lets the surface fill a page that is taller than its column, which is why the
    // check below accepts a surface higher than the column but not a lower one.
    stack->addWidget(surface, 1);
    page.setWidget(body);
    surface->addCard(new SettingsCard(QStringLiteral("First"), QStringLiteral("A short note.")));
    page.resize(700, 300);
    page.show();
    QWidget *column = surface->columnWidget();
    // Layout requests are posted and not handled at once, so the pending ones are delivered first.
    // Then two things must hold: the surface has no scroll range of its own, and the bottom edge
    // of the column lies within its height. Either one alone could miss a column that is cut off.
    const auto holdsItsColumn = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return surface->verticalScrollBar()->maximum() == 0
               && column->mapTo(surface->widget(), QPoint(0, column->height())).y() <= surface->height();
    };
    ASSERT_TRUE(test::eventually(holdsItsColumn));
    // Kept so that the next step has to show real growth; a surface still at its old height would
    // not pass.
    const int shortHeight = surface->height();

    QList<SettingsCard *> added;
    for (int i = 0; i < 4; ++i) {
        added << new SettingsCard(QStringLiteral("More %1").arg(i),
                                  QStringLiteral("A note long enough to wrap onto a second line, and a third, when the "
                                                 "page is narrow enough for it to need them."));
        surface->addCard(added.last());
    }
    EXPECT_TRUE(test::eventually([&] { return holdsItsColumn() && surface->height() > shortHeight; }))
        << "cards added: the surface is " << surface->height() << " high for a column of " << column->height();
    // The height has not vanished but moved outwards: the page, 300 px high, now has a range to
    // scroll.
    EXPECT_GT(page.verticalScrollBar()->maximum(), 0) << "the page scrolls what the surface no longer shows";
    EXPECT_FALSE(surface->overlayBar()->isVisible());

    // Taken after the cards were added, so the growth measured next comes from narrowing alone;
    // the page height stays at 300.
    const int wideHeight = surface->height();
    page.resize(360, 300);
    EXPECT_TRUE(test::eventually([&] { return holdsItsColumn() && surface->height() > wideHeight; }))
        << "narrowed: the notes wrap onto more lines, the surface is " << surface->height() << " high";

    // Deleting a widget also takes it out of its layout, so the surface gets no call of its own
    // and has to follow the change through the layout. With the first card left, the page fits
    // again and its scroll range returns to zero.
    for (SettingsCard *card : added)
        delete card;
    EXPECT_TRUE(test::eventually([&] { return holdsItsColumn() && page.verticalScrollBar()->maximum() == 0; }))
        << "cards taken away: the page still scrolls " << page.verticalScrollBar()->maximum() << " px";
}

TEST_F(SettingsBlocks, ZoomScalesPaddingAndGapsButNotTheKeyColumnOrDot)
{
    settingsState();
    // Set before the widgets are built, so that they are created at this zoom. A padding of 24 is
    // 16 times 1.5, and the gap between cards follows the same sum.
    UiScale::setForTesting(1.5);
    SettingsCard card(QStringLiteral("Account"));
    EXPECT_EQ(card.layout()->contentsMargins().left(), 24);
    SettingsSurface surface;
    EXPECT_EQ(surface.column()->spacing(), 24);
    FactRow row(QStringLiteral("Key"), QStringLiteral("Value"));
    // The key column keeps its 132 px; scaled, it would be 198.
    EXPECT_EQ(row.keyLabel()->width(), 132);
    StatusTile tile(QStringLiteral("Keys"), QStringLiteral("none stored"), ThemeColor::inkMuted, SettingsPane::keys,
                    *state);
    QWidget *dot = nullptr;
    // The dot is found by its size. If it followed the zoom it would no longer measure 7 by 7, the
    // search would find nothing and the pointer would stay null.
    for (QWidget *w : tile.findChildren<QWidget *>())
        if (w->size() == QSize(7, 7))
            dot = w;
    EXPECT_NE(dot, nullptr) << "the status dot stays 7 × 7";
}

TEST_F(SettingsBlocks, StatusTileSpeaksWholeValueAndOpensItsPane)
{
    AppState &app = settingsState();
    const QString longValue = QStringLiteral("a display name far too long to fit into a narrow status tile at all");
    StatusTile tile(QStringLiteral("Account"), longValue, ThemeColor::ok, SettingsPane::support, app);
    // Narrow enough to force the value to be cut, at the height the tile itself asks for.
    tile.resize(140, tile.sizeHint().height());
    tile.show();
    QApplication::processEvents();
    EXPECT_EQ(tile.labelLabel()->text(), QStringLiteral("ACCOUNT"));
    EXPECT_NE(tile.valueLabel()->displayedText(), longValue) << "the value is cut to one line";
    // The spoken label carries the whole value, even though the visible one is shortened, and ends
    // with what a click does.
    EXPECT_EQ(tile.accessibleName(), QStringLiteral("Account: ") + longValue + QStringLiteral(". Open Support."));
    EXPECT_EQ(StatusTile::accessibleLabel(QStringLiteral("Keys"), QStringLiteral("none stored"), SettingsPane::keys),
              QStringLiteral("Keys: none stored. Open Keys."));

    // Makes sure the shell starts on another pane; otherwise the check after the click could pass
    // without the click doing anything.
    ASSERT_EQ(app.shell().settingsPane, SettingsPane::account);
    QTest::mouseClick(&tile, Qt::LeftButton);
    EXPECT_EQ(app.shell().settingsPane, SettingsPane::support);
}

TEST_F(SettingsBlocks, HoverFillSwitchesAtOnceWhenMotionIsReduced)
{
    AppState &app = settingsState();
    // Starts with reduced motion switched on, and the check below stops the test if that setting
    // did not reach the motion rules.
    ScopedDesktop desktop(true);
    ASSERT_FALSE(Motion::motionOK());
    StatusTile tile(QStringLiteral("Core"), QStringLiteral("running"), ThemeColor::ok, SettingsPane::support, app);
    tile.show();
    QEvent enter(QEvent::Enter);
    // Sent directly, so the test needs no real pointer, and handled before the call returns. The
    // fill can therefore be read on the next line with no waiting.
    QApplication::sendEvent(&tile, &enter);
    EXPECT_TRUE(tile.hovering());
    EXPECT_DOUBLE_EQ(tile.hoverProgress(), 1.0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&tile, &leave);
    EXPECT_DOUBLE_EQ(tile.hoverProgress(), 0.0);

    // Motion is allowed again for the second half. The fill starts from the 0.0 left by the leave
    // event, so a value below 1.0 right after entering shows that it is easing and not jumping.
    desktop.reduceMotion(false);
    QApplication::sendEvent(&tile, &enter);
    EXPECT_LT(tile.hoverProgress(), 1.0) << "with motion the fill eases in";
    // An exact comparison is intended: the fill has to arrive at its full value and not stop just
    // short of it.
    EXPECT_TRUE(test::eventually([&] { return tile.hoverProgress() == 1.0; }));
}

TEST_F(SettingsBlocks, AnnouncementChangesTheSpokenNameOnly)
{
    QLabel note(QStringLiteral("Key saved."));
    // The message goes into both the accessible name and the description of the label.
    announce(&note, QStringLiteral("Key saved."));
    EXPECT_EQ(note.accessibleName(), QStringLiteral("Key saved."));
    EXPECT_EQ(note.accessibleDescription(), QStringLiteral("Key saved."));
    Announcer announcer;
    announcer.say(QStringLiteral("Keys"));
    EXPECT_EQ(announcer.lastAnnouncement(), QStringLiteral("Keys"));
    EXPECT_EQ(announcer.accessibleName(), QStringLiteral("Keys"));
    // The announcer exists for its spoken name alone and has no size, so it takes up no room in a
    // pane.
    EXPECT_EQ(announcer.size(), QSize(0, 0));
}

} // namespace
