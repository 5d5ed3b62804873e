// The user's place when a control goes off under the focus, and when a sheet closes: a page (a sidebar beside a
// scroll area, a group of controls part way down it, more controls after) where Qt alone hands the focus of a control
// that is disabled or hidden down the Tab chain, scrolling the page to what comes next, and a sheet opened from a
// control the focus is not on (a screen reader's press action) gives it back to the sidebar. The place kept is seen
// (the focus ring where the control stands) and heard (the control's role and name), not a bare container.

#include "support/KeyboardWalk.h"
#include "support/Eventually.h"
#include "support/Press.h"

#include "app/kit/ActionButton.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/PageShell.h"
#include "app/kit/SheetDialog.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

// The window: a sidebar, then a page (the kit's frame) that scrolls, with a group of controls (`control`, then `partner`) 900 px down
// it, scrolled into the middle of the view, and a button after a long stretch below.
struct PlacePage
{
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QListWidget *sidebar = nullptr;
    QScrollArea *scroll = nullptr;
    QWidget *group = nullptr;
    QPushButton *before = nullptr;
    QWidget *control = nullptr;
    QPushButton *partner = nullptr;
    QPushButton *after = nullptr;

    explicit PlacePage(const std::function<QWidget *(QWidget *group)> &make)
    {
        window->setObjectName(QStringLiteral("window"));
        auto *row = new QHBoxLayout(window.get());
        sidebar = new QListWidget(window.get());
        sidebar->setObjectName(QStringLiteral("sidebar"));
        sidebar->addItems({QStringLiteral("Research"), QStringLiteral("Portfolio")});
        sidebar->setCurrentRow(0);
        row->addWidget(sidebar);
        // The kit's page frame, which scrolls its content to whatever the keyboard's focus goes to.
        auto *shell = new PageShell(QStringLiteral("Page"), std::nullopt, std::nullopt, PageShell::defaultCap());
        row->addWidget(shell, 1);
        scroll = new QScrollArea;
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setWidgetResizable(true);
        shell->setContent(scroll);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->addSpacing(900);
        group = new QWidget(content);
        group->setObjectName(QStringLiteral("group"));
        auto *controls = new QHBoxLayout(group);
        before = new QPushButton(QStringLiteral("Sources"), group);
        before->setObjectName(QStringLiteral("before"));
        controls->addWidget(before);
        control = make(group);
        controls->addWidget(control);
        partner = new QPushButton(QStringLiteral("Stop"), group);
        partner->setObjectName(QStringLiteral("partner"));
        controls->addWidget(partner);
        column->addWidget(group);
        column->addSpacing(1500);
        after = new QPushButton(QStringLiteral("Further down"), content);
        after->setObjectName(QStringLiteral("after"));
        column->addWidget(after);
        scroll->setWidget(content);
        window->resize(700, 500);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), quorvanta::test::kHungAfterMs));
        scroll->verticalScrollBar()->setValue(900 - 200);
    }

    int scrolled() const { return scroll->verticalScrollBar()->value(); }
    bool inView(const QWidget *w) const
    {
        return scroll->viewport()->rect().contains(QRect(w->mapTo(scroll->viewport(), QPoint()), w->size()));
    }
};

struct Kind
{
    const char *name;
    std::function<QWidget *(QWidget *group)> make;
};

const Kind kKinds[] = {
    {"push button", [](QWidget *g) { return new QPushButton(QStringLiteral("Refresh state"), g); }},
    {"kit action button",
     [](QWidget *g) {
         return new ActionButton(QStringLiteral("Refresh state"), QStringLiteral("arrow.clockwise"),
                                 ActionButton::Look::prominent, g);
     }},
    {"switch",
     [](QWidget *g) {
         auto *box = new QCheckBox(QStringLiteral("Refresh state"), g);
         box->setChecked(true);
         return box;
     }},
    {"tool button",
     [](QWidget *g) {
         auto *button = new QToolButton(g);
         button->setAccessibleName(QStringLiteral("Refresh state"));
         return button;
     }},
    {"text field",
     [](QWidget *g) {
         auto *field = new QLineEdit(g);
         field->setAccessibleName(QStringLiteral("Refresh state"));
         return field;
     }},
    {"picker",
     [](QWidget *g) {
         auto *combo = new QComboBox(g);
         combo->addItems({QStringLiteral("Daily"), QStringLiteral("Weekly")});
         combo->setAccessibleName(QStringLiteral("Refresh state"));
         return combo;
     }},
    // A card whose field has the focus, the whole card going off.
    {"card holding a field",
     [](QWidget *g) {
         auto *card = new QWidget(g);
         card->setAccessibleName(QStringLiteral("Refresh state"));
         auto *inner = new QHBoxLayout(card);
         auto *field = new QLineEdit(card);
         field->setObjectName(QStringLiteral("innerField"));
         inner->addWidget(field);
         card->setFocusProxy(field);
         return card;
     }},
};

QWidget *focusTarget(QWidget *control)
{
    QWidget *inner = control->findChild<QWidget *>(QStringLiteral("innerField"));
    return inner ? inner : control;
}

QString spokenName(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

QAccessible::Role spokenRole(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->role() : QAccessible::NoRole;
}

// The window's pixels where `widget` stands.
QImage lookOf(QWidget *window, QWidget *widget)
{
    return window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())).toImage();
}

} // namespace

// Each kind of control going off and hiding under the focus: the focus stays where the control stands, on a mark
// drawn as the focus ring there and read as the control, the page stays where it was with the control in view, Tab
// and Shift+Tab go on from the mark to what follows and precedes the control, and the control has the focus back
// once it is on again.
TEST(FocusPlace, AControlGoingOffKeepsTheFocusWhereItStandsAndTakesItBack)
{
    for (const Kind &kind : kKinds) {
        for (const bool hides : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (hides ? ", hidden" : ", disabled"));
            PlacePage page(kind.make);
            QWidget *target = focusTarget(page.control);
            ASSERT_TRUE(focusByKeyboard(target));
            const int atRest = page.scrolled();
            ASSERT_TRUE(page.inView(page.control));
            const QString controlName = spokenName(page.control);
            ASSERT_FALSE(controlName.isEmpty());
            const auto turn = [&](bool on) {
                if (hides)
                    FocusPlace::setVisible(page.control, on);
                else
                    FocusPlace::setEnabled(page.control, on);
            };

            const QRect place(page.control->mapTo(page.group, QPoint(0, 0)), page.control->size());
            const QAccessible::Role controlRole = spokenRole(page.control);

            turn(false);
            QWidget *holder = FocusPlace::holder();
            ASSERT_TRUE(holder) << "the focus is on " << focusName().toStdString();
            EXPECT_EQ(QApplication::focusWidget(), holder) << "the focus is on " << focusName().toStdString();
            EXPECT_EQ(holder->parentWidget(), page.group);
            EXPECT_EQ(FocusPlace::heldFor(), page.control);
            // Seen where the control stands, and heard as the control, unavailable.
            EXPECT_TRUE(holder->isVisible());
            EXPECT_EQ(holder->geometry(), place);
            EXPECT_EQ(spokenName(holder), controlName);
            EXPECT_EQ(spokenRole(holder), controlRole);
            EXPECT_TRUE(QAccessible::queryAccessibleInterface(holder)->state().focused);
            EXPECT_TRUE(QAccessible::queryAccessibleInterface(holder)->state().disabled);
            EXPECT_TRUE(spokenName(page.group).isEmpty()) << "the group takes the control's name";
            EXPECT_EQ(page.scrolled(), atRest) << "the page moved";
            const QImage held = lookOf(page.window.get(), holder);

            turn(true);
            EXPECT_EQ(QApplication::focusWidget(), target) << "the focus is on " << focusName().toStdString();
            EXPECT_EQ(FocusPlace::holder(), nullptr);
            EXPECT_EQ(page.scrolled(), atRest) << "the page moved";

            // The ring is what shows the place: gone once the user moves on, the control still off.
            turn(false);
            ASSERT_TRUE(FocusPlace::holder());
            page.sidebar->setFocus(Qt::TabFocusReason);
            EXPECT_EQ(FocusPlace::holder(), nullptr);
            QApplication::processEvents();
            EXPECT_NE(lookOf(page.window.get(), page.control), held) << "the place kept looked as if it had no focus";
            turn(true);

            // From the held place Tab goes to what follows the control, Shift+Tab to what precedes it.
            for (const auto &[key, next] : {std::pair{Qt::Key_Tab, static_cast<QWidget *>(page.partner)},
                                            std::pair{Qt::Key_Backtab, static_cast<QWidget *>(page.before)}}) {
                ASSERT_TRUE(focusByKeyboard(target));
                turn(false);
                ASSERT_TRUE(FocusPlace::holder());
                QTest::keyClick(FocusPlace::holder(), key);
                EXPECT_EQ(QApplication::focusWidget(), next) << "the focus is on " << focusName().toStdString();
                turn(true);
            }
        }
    }
}

// The heir of a control going off: the control taking its place takes the focus when it can (Stop for Run); one that
// is off itself leaves it to the group. A user who moves on while the control is off keeps the focus where they put
// it when the control comes back.
TEST(FocusPlace, TheHeirTakesTheFocusAndAUserWhoMovedOnKeepsIt)
{
    const Kind &button = kKinds[0];
    {
        PlacePage page(button.make);
        ASSERT_TRUE(focusByKeyboard(page.control));
        FocusPlace::setVisible(page.control, false, page.partner);
        EXPECT_EQ(QApplication::focusWidget(), page.partner) << "the focus is on " << focusName().toStdString();
        FocusPlace::setVisible(page.control, true);
        EXPECT_EQ(QApplication::focusWidget(), page.partner) << "the heir keeps what it was given";
    }
    // Send going off as its field empties, then out of sight as Stop takes its place: the place kept for it goes
    // on to Stop. Stop going as the turn ends, with Send still off, has the place kept for Send.
    {
        PlacePage page(button.make);
        ASSERT_TRUE(focusByKeyboard(page.control));
        FocusPlace::setEnabled(page.control, false);
        ASSERT_EQ(FocusPlace::heldFor(), page.control);
        page.partner->hide();
        FocusPlace::setVisible(page.partner, true);
        FocusPlace::setVisible(page.control, false, page.partner);
        EXPECT_EQ(QApplication::focusWidget(), page.partner) << "the focus is on " << focusName().toStdString();
        FocusPlace::setVisible(page.control, true);
        FocusPlace::setVisible(page.partner, false, page.control);
        EXPECT_EQ(FocusPlace::heldFor(), page.control);
        EXPECT_EQ(QApplication::focusWidget(), FocusPlace::holder()) << "the focus is on " << focusName().toStdString();
        EXPECT_EQ(spokenName(FocusPlace::holder()), QStringLiteral("Refresh state"));
        FocusPlace::setEnabled(page.control, true);
        EXPECT_EQ(QApplication::focusWidget(), page.control) << "the focus is on " << focusName().toStdString();
    }
    {
        PlacePage page(button.make);
        ASSERT_TRUE(focusByKeyboard(page.control));
        page.partner->setEnabled(false);
        FocusPlace::setEnabled(page.control, false, page.partner);
        EXPECT_EQ(FocusPlace::heldFor(), page.partner) << "the heir in its place, off, has the place kept for it";
        EXPECT_EQ(QApplication::focusWidget(), FocusPlace::holder()) << "the focus is on " << focusName().toStdString();
        page.sidebar->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(FocusPlace::holder(), nullptr) << "the place is let go once the user moves on";
        FocusPlace::setEnabled(page.control, true);
        EXPECT_EQ(QApplication::focusWidget(), page.sidebar) << "the focus is on " << focusName().toStdString();
    }
}

// A part going out of sight with the place of a control in it kept (an editor going once its key is saved): the mark
// still stands for that control, named as it; the part back with the control still off, the mark stands where the
// control is; the control on again takes the focus.
TEST(FocusPlace, APartGoingWithAKeptPlaceInItStillStandsForItsControl)
{
    PlacePage page(kKinds[0].make);
    ASSERT_TRUE(focusByKeyboard(page.control));
    const QRect place(page.control->mapTo(page.group, QPoint(0, 0)), page.control->size());
    FocusPlace::setEnabled(page.control, false);
    FocusPlace::setVisible(page.group, false);
    QWidget *holder = FocusPlace::holder();
    ASSERT_TRUE(holder) << "the focus is on " << focusName().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), holder) << "the focus is on " << focusName().toStdString();
    EXPECT_FALSE(page.group->isAncestorOf(holder));
    EXPECT_EQ(FocusPlace::heldFor(), page.control);
    EXPECT_EQ(spokenName(holder), QStringLiteral("Refresh state"));
    EXPECT_TRUE(holder->isVisible());

    FocusPlace::setVisible(page.group, true);
    ASSERT_TRUE(FocusPlace::holder());
    EXPECT_EQ(QApplication::focusWidget(), FocusPlace::holder()) << "the focus is on " << focusName().toStdString();
    EXPECT_EQ(FocusPlace::holder()->geometry(), place);
    EXPECT_EQ(spokenName(FocusPlace::holder()), QStringLiteral("Refresh state"));

    FocusPlace::setEnabled(page.control, true);
    EXPECT_EQ(QApplication::focusWidget(), page.control) << "the focus is on " << focusName().toStdString();
}

// A sheet and a confirmation opened from a control by click, key and press action give the focus back to that
// control when Escape closes them; an opener that went off meanwhile has its group hold the focus until it is back;
// a sheet opened with no opener gives the focus back to what had it.
TEST(FocusPlace, ASheetGivesTheFocusBackToWhatOpenedItHoweverItWasOpened)
{
    for (const Press how : {Press::click, Press::key, Press::pressAction}) {
        for (const bool offMeanwhile : {false, true}) {
            SCOPED_TRACE(std::string(pressName(how)) + (offMeanwhile ? ", the opener off meanwhile" : ""));
            PlacePage page(kKinds[0].make);
            auto *opener = static_cast<QPushButton *>(page.control);
            QPointer<QDialog> sheet;
            QObject::connect(opener, &QPushButton::clicked, opener, [&] {
                sheet = new QDialog(page.window.get());
                sheet->setAttribute(Qt::WA_DeleteOnClose);
                auto *field = new QLineEdit(sheet);
                field->setObjectName(QStringLiteral("sheetField"));
                openSheet(sheet, opener);
            });
            if (how == Press::pressAction) {
                ASSERT_TRUE(focusByKeyboard(page.sidebar));
            } else if (how == Press::key) {
                ASSERT_TRUE(focusByKeyboard(opener));
            }
            press(opener, how);
            ASSERT_TRUE(test::eventually([&] { return sheet && sheet->isVisible(); })) << "no sheet opened";
            if (offMeanwhile)
                FocusPlace::setEnabled(opener, false);
            QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet.data(), Qt::Key_Escape);
            ASSERT_TRUE(test::eventually([&] { return !sheet; })) << "Escape left the sheet open";
            // The window manager hands activation back to the window under the sheet.
            page.window->activateWindow();
            QApplication::setActiveWindow(page.window.get());
            if (offMeanwhile) {
                EXPECT_TRUE(test::eventually(
                    [&] { return FocusPlace::holder() && QApplication::focusWidget() == FocusPlace::holder(); }))
                    << "the focus is on " << focusName().toStdString();
                EXPECT_EQ(FocusPlace::heldFor(), opener);
                FocusPlace::setEnabled(opener, true);
            }
            EXPECT_TRUE(test::eventually([&] { return QApplication::focusWidget() == opener; }))
                << "the focus is on " << focusName().toStdString();
        }
    }

    // No opener named: back to what had the focus as the sheet opened.
    PlacePage page(kKinds[0].make);
    ASSERT_TRUE(focusByKeyboard(page.after));
    QPointer<QDialog> sheet = new QDialog(page.window.get());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    openSheet(sheet, nullptr);
    ASSERT_TRUE(test::eventually([&] { return sheet && sheet->isVisible(); }));
    sheet->reject();
    ASSERT_TRUE(test::eventually([&] { return !sheet; }));
    page.window->activateWindow();
    QApplication::setActiveWindow(page.window.get());
    EXPECT_TRUE(test::eventually([&] { return QApplication::focusWidget() == page.after; }))
        << "the focus is on " << focusName().toStdString();
}
