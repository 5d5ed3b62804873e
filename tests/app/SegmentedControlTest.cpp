// The kit's segmented picker: what a screen reader meets (a named group of radio buttons, the chosen one
// checked from the start), the keyboard (one Tab stop, the arrows, Home and End move the choice and the focus
// ring with it), and the room each segment gets at every zoom.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellTestSupport.h"
#include "support/Settle.h"

#include "app/kit/AppStyle.h"
#include "app/kit/PageShell.h"
#include "app/kit/SegmentedControl.h"
#include "app/kit/Theme.h"
#include "state/UiScale.h"
#include "support/Contrast.h"
#include "support/KeyboardWalk.h"
#include "support/TextFit.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSignalSpy>

namespace quorvanta::testing {

namespace {

const QStringList kPanes = {QStringLiteral("Account"),     QStringLiteral("Models"),      QStringLiteral("Keys"),
                            QStringLiteral("Connections"), QStringLiteral("Preferences"), QStringLiteral("Support")};

// A picker of the six settings panes between two fields, in a window of its own.
struct PickerWindow
{
    explicit PickerWindow(int chosen = 0)
    {
        auto *row = new QHBoxLayout(&window);
        before = new QLineEdit(&window);
        before->setObjectName(QStringLiteral("before"));
        picker = new SegmentedControl(QStringLiteral("Settings section"), &window);
        picker->setObjectName(QStringLiteral("picker"));
        for (int i = 0; i < kPanes.size(); ++i)
            picker->addSegment(i, kPanes[i], QStringLiteral("segment.") + kPanes[i]);
        picker->select(chosen);
        after = new QLineEdit(&window);
        after->setObjectName(QStringLiteral("after"));
        row->addWidget(before);
        row->addWidget(picker);
        row->addWidget(after);
        row->addStretch(1);
        QObject::connect(picker, &SegmentedControl::chosen, picker, [this](int id) { choices << id; });
        window.resize(1400, 80); // room for the one row
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, quorvanta::test::kHungAfterMs));
    }

    QWidget window;
    QLineEdit *before;
    SegmentedControl *picker;
    QLineEdit *after;
    QList<int> choices;
};

QAccessible::State stateOf(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget)->state();
}

} // namespace

TEST(SegmentedControl, ScreenReadersMeetANamedGroupOfRadioButtonsWithTheChoiceChecked)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    PickerWindow w(/*chosen=*/2);
    QAccessibleInterface *group = QAccessible::queryAccessibleInterface(w.picker);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Settings section"));
    ASSERT_EQ(group->childCount(), kPanes.size());
    for (int i = 0; i < kPanes.size(); ++i) {
        SCOPED_TRACE(kPanes[i].toStdString());
        QAccessibleInterface *segment = group->child(i);
        ASSERT_TRUE(segment);
        EXPECT_EQ(segment->role(), QAccessible::RadioButton) << "not a check box";
        EXPECT_EQ(segment->text(QAccessible::Name), kPanes[i]);
        EXPECT_TRUE(segment->state().checkable);
        EXPECT_EQ(segment->state().checked, i == 2) << "the choice made before anything happened is marked";
    }

    // Pressing a segment through the accessibility interface chooses it, as a click does.
    QAccessibleInterface *keys = QAccessible::queryAccessibleInterface(w.picker->segment(4));
    ASSERT_TRUE(keys->actionInterface());
    keys->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(w.picker->selected(), 4);
    EXPECT_EQ(w.choices, QList<int>{4});
    EXPECT_TRUE(stateOf(w.picker->segment(4)).checked);
    EXPECT_FALSE(stateOf(w.picker->segment(2)).checked);

    // A count beside the text is read with it.
    w.picker->segment(0)->setCount(QStringLiteral("3"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.picker->segment(0))->text(QAccessible::Name),
              QStringLiteral("Account, 3"));
}

TEST(SegmentedControl, OneTabStopWhoseArrowsMoveTheChoiceAndTheRing)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    PickerWindow w(/*chosen=*/1);
    ASSERT_TRUE(test::focusByKeyboard(w.before));
    QTest::keyClick(w.before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.picker->segment(1)) << "Tab lands on the chosen segment";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.after) << "one Tab stop for the whole picker";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), w.picker->segment(1));

    struct Step { Qt::Key key; int chosen; };
    const Step steps[] = {
        {Qt::Key_Right, 2}, {Qt::Key_Down, 3}, {Qt::Key_Left, 2}, {Qt::Key_Up, 1},
        {Qt::Key_End, 5},   {Qt::Key_Right, 0}, // past the last wraps to the first
        {Qt::Key_Left, 5},  {Qt::Key_Home, 0},
    };
    QList<int> expected;
    for (const Step &s : steps) {
        SCOPED_TRACE(QKeySequence(s.key).toString().toStdString());
        QWidget *focused = QApplication::focusWidget();
        const QImage ringed = w.picker->grab().toImage();
        QTest::keyClick(focused, s.key);
        expected << s.chosen;
        EXPECT_EQ(w.picker->selected(), s.chosen);
        EXPECT_EQ(QApplication::focusWidget(), w.picker->segment(s.chosen)) << "the focus follows the choice";
        EXPECT_TRUE(w.picker->segment(s.chosen)->isChecked());
        EXPECT_NE(w.picker->grab().toImage(), ringed);
    }
    EXPECT_EQ(w.choices, expected) << "each move is the user's choice";
    // The walk finds one stop for the picker, marked while focused.
    EXPECT_EQ(test::tabStops(&w.window).count(w.picker->segment(0)), 1);
    for (int i = 1; i < kPanes.size(); ++i)
        EXPECT_FALSE(test::tabStops(&w.window).contains(w.picker->segment(i)));
    ASSERT_TRUE(test::focusByKeyboard(w.before));
    EXPECT_TRUE(test::tabsThroughInReadingOrder(&w.window, QStringLiteral("picker window")));
}

// The ring on the focused segment stands 3:1 apart from what lies on either side of it: the page outside and the
// chosen segment's wash inside, light and dark, at 100 % and 200 %. Read from the painted pixels, across the left
// edge and down through the top edge: the ring is where the focused picture differs from the unfocused one.
TEST(SegmentedControl, TheFocusRingStandsApartFromTheChosenSegmentAndThePage)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    AppStyle::install();
    for (const bool dark : {false, true}) {
        desktop.setDark(dark);
        Appearance::instance().forceMode(dark ? Appearance::Mode::dark : Appearance::Mode::light);
        for (const double zoom : {1.0, 2.0}) {
            const QString where = QStringLiteral("%1-%2").arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                      .arg(int(zoom * 100));
            SCOPED_TRACE(where.toStdString());
            UiScale::setForTesting(zoom);
            AppStyle::apply();
            PickerWindow w(/*chosen=*/1);
            w.window.resize(UiScale::scaled(1000), UiScale::scaled(80));
            SegmentButton *chosen = w.picker->segment(1);
            ASSERT_TRUE(test::focusByKeyboard(w.before));
            const QImage plain = w.window.grab().toImage();
            ASSERT_TRUE(test::focusByKeyboard(chosen));
            const QImage ringed = w.window.grab().toImage();
            const qreal ratio = ringed.devicePixelRatio();
            const QRect edge(chosen->mapTo(&w.window, QPoint(0, 0)) * ratio, chosen->size() * ratio);
            // Across the left edge at half height, and down through the top edge at a quarter of the width (clear
            // of the text): from two pixels outside to the middle.
            const auto across = [&](const QImage &image, bool row) {
                QList<QColor> pixels;
                const int reach = (row ? edge.width() : edge.height()) / 2;
                for (int i = -2; i < reach; ++i)
                    pixels << image.pixelColor(row ? QPoint(edge.left() + i, edge.center().y())
                                                   : QPoint(edge.left() + edge.width() / 4, edge.top() + i));
                return pixels;
            };
            for (const bool row : {true, false}) {
                const test::DrawnLine ring = test::firstDrawnRun(across(plain, row), across(ringed, row));
                ASSERT_TRUE(ring.found) << (row ? "no ring across the left edge" : "no ring down the top edge");
                EXPECT_GE(ring.contrast(), 3.0)
                    << (row ? "left" : "top") << " edge: the ring (" << ring.drawn.size() << " px, "
                    << ring.drawn.first().name().toStdString() << ") between " << ring.before.name().toStdString()
                    << " outside and " << ring.after.name().toStdString() << " inside";
            }
            saveShot(w.window, QStringLiteral("segmented-focus-ring-%1.png").arg(where));
        }
    }
    Appearance::instance().forceMode(std::nullopt);
    UiScale::resetForTesting();
    AppStyle::apply();
}

// "Connections" and "Preferences" keep every letter at 200 %: each segment has the room its text and padding
// need; a picker of a set width is at least that wide; and where its row does not fit, the segments wrap onto
// further rows inside the picker rather than be squeezed or cut off.
TEST(SegmentedControl, EverySegmentKeepsTheRoomItsTextNeedsAtEveryZoom)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    for (const double zoom : {0.8, 1.0, 1.5, 2.0}) {
        SCOPED_TRACE(zoom);
        UiScale::setForTesting(zoom);
        for (const int windowWidth : {1600, 260}) {
            for (const int track : {0, 320}) {
                SCOPED_TRACE(::testing::Message() << "window " << windowWidth << ", track " << track);
                QWidget window;
                auto *row = new QHBoxLayout(&window);
                auto *picker = new SegmentedControl(QStringLiteral("Settings section"), &window);
                picker->setTrackWidth(track);
                for (int i = 0; i < kPanes.size(); ++i)
                    picker->addSegment(i, kPanes[i], QStringLiteral("segment.") + kPanes[i]);
                row->addWidget(picker);
                row->addStretch(1);
                window.resize(windowWidth, 60);
                window.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, quorvanta::test::kHungAfterMs));
                ASSERT_TRUE(quorvanta::test::layoutsSettled());
                EXPECT_GE(picker->sizeHint().width(), track);
                const bool wide = picker->width() >= picker->sizeHint().width();
                if (wide) {
                    EXPECT_GE(picker->width(), track);
                }
                const int pad = UiScale::scaled(12);
                QSet<int> rows;
                for (SegmentButton *segment : picker->segments()) {
                    SCOPED_TRACE(segment->text().toStdString());
                    const QRect text = segment->textRect();
                    EXPECT_EQ(text.width(), segment->fontMetrics().horizontalAdvance(segment->text()));
                    EXPECT_GE(text.left(), pad);
                    EXPECT_LE(text.left() + text.width() + pad, segment->width()) << "the text reaches into the padding";
                    EXPECT_GE(segment->height(), segment->fontMetrics().height() + 2 * UiScale::scaled(8));
                    EXPECT_TRUE(picker->rect().contains(segment->geometry())) << "cut off by the picker's edge";
                    rows.insert(segment->y());
                }
                EXPECT_EQ(rows.size() == 1, wide) << "one row exactly when it has room for one";
                EXPECT_TRUE(test::noClippedText(&window));
            }
        }
    }
    UiScale::resetForTesting();
}

// A count that grows after the picker is shown (the portfolio's holdings: "" while loading, then 494, 4 949,
// 19 794) widens its segment: every digit shows inside the segment's padding, in a picker that its page lays out
// at the leading edge, at 100 % and 200 %, light and dark. Shrinking back gives the room back.
TEST(SegmentedControl, ACountThatGrowsAfterShowingGetsTheRoomItsDigitsNeed)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    const QStringList counts = {QString(), QStringLiteral("7"), QStringLiteral("494"), QStringLiteral("4949"),
                                QStringLiteral("19794"), QStringLiteral("3")};
    for (const bool dark : {false, true}) {
        desktop.setDark(dark);
        for (const double zoom : {1.0, 2.0}) {
            SCOPED_TRACE(::testing::Message() << (dark ? "dark" : "light") << " at " << zoom);
            UiScale::setForTesting(zoom);
            QWidget page;
            auto *column = new QVBoxLayout(&page);
            auto *picker = new SegmentedControl(QStringLiteral("Portfolio tabs"), &page);
            for (const QString &tab : {QStringLiteral("Equities"), QStringLiteral("Cash"), QStringLiteral("Activity")})
                picker->addSegment(int(picker->segments().size()), tab, QStringLiteral("tab.") + tab, QStringLiteral("banknote"));
            picker->select(0);
            column->addWidget(picker, 0, Qt::AlignLeft);
            column->addStretch(1);
            page.resize(1400, 200);
            page.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, quorvanta::test::kHungAfterMs));
            for (const QString &count : counts) {
                SCOPED_TRACE(count.toStdString());
                picker->segment(0)->setCount(count);
                picker->segment(1)->setCount(count.isEmpty() ? QString() : QStringLiteral("2"));
                // The page lays the picker out again on its next turn.
                EXPECT_TRUE(test::eventually([&] { return picker->width() == picker->sizeHint().width(); }))
                    << "the picker keeps to the room it had: " << picker->width() << " for " << picker->sizeHint().width();
                EXPECT_TRUE(test::noClippedText(&page, QStringLiteral("count ") + count));
                // A segment's size hint is its padding around the symbol, the text and the count.
                for (SegmentButton *segment : picker->segments()) {
                    EXPECT_GE(segment->width(), segment->sizeHint().width())
                        << segment->text().toStdString() << ": the count reaches into the padding or past the edge";
                    EXPECT_TRUE(picker->rect().contains(segment->geometry())) << segment->text().toStdString();
                }
                EXPECT_EQ(picker->segment(0)->y(), picker->segment(2)->y()) << "one row, as there is room for it";
            }
            saveShot(page, QStringLiteral("segment-counts-%1-%2.png").arg(dark ? "dark" : "light").arg(zoom > 1.5 ? 200 : 100));
        }
    }
    UiScale::resetForTesting();
}

// In a page header at 200 % in a narrow page, the picker goes under the title and wraps its segments instead of
// squeezing them ("nnectio"); with room, it stands level with the title at the trailing end.
TEST(SegmentedControl, InAPageHeaderItMovesUnderTheTitleRatherThanSqueeze)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    UiScale::setForTesting(2.0);
    for (const int width : {2400, 600}) {
        SCOPED_TRACE(width);
        PageShell page(QStringLiteral("Settings"), std::nullopt, std::nullopt, UiScale::scaled(880));
        auto *picker = new SegmentedControl(QStringLiteral("Settings section"));
        for (int i = 0; i < kPanes.size(); ++i)
            picker->addSegment(i, kPanes[i], QStringLiteral("segment.") + kPanes[i]);
        page.setActions(picker);
        page.resize(width, 700);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, quorvanta::test::kHungAfterMs));
        ASSERT_TRUE(quorvanta::test::layoutsSettled());
        auto *title = page.findChild<QLabel *>(QStringLiteral("pageTitle"));
        const QRect titleBox(title->mapTo(&page, QPoint(0, 0)), title->size());
        const QRect pickerBox(picker->mapTo(&page, QPoint(0, 0)), picker->size());
        EXPECT_FALSE(titleBox.intersects(pickerBox));
        if (width > 2000) {
            EXPECT_GT(pickerBox.left(), titleBox.right()) << "beside the title";
            EXPECT_EQ(picker->size(), picker->sizeHint());
        } else {
            EXPECT_GT(pickerBox.top(), titleBox.bottom()) << "under the title";
            EXPECT_LE(pickerBox.right(), page.width());
        }
        for (SegmentButton *segment : picker->segments()) {
            EXPECT_GE(segment->width(), segment->sizeHint().width()) << segment->text().toStdString();
            EXPECT_TRUE(picker->rect().contains(segment->geometry())) << segment->text().toStdString();
        }
        EXPECT_TRUE(test::noClippedText(&page));
    }
    UiScale::resetForTesting();
}

} // namespace quorvanta::testing
