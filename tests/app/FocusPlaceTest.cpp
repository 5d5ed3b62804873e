// The user's place when a control goes off under the focus, and when a sheet closes: a page (a sidebar beside a
// scroll area, a group of controls part way down it, more controls after) where Qt alone hands the focus of a control
// that is disabled or hidden down the Tab chain, scrolling the page to what comes next, and a sheet opened from a
// control the focus is not on (a screen reader's press action) gives it back to the sidebar.

#include "support/KeyboardWalk.h"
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
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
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

} // namespace

// Each kind of control going off and hiding under the focus: the focus stays in its group, which reads as the
// control, the page stays where it was with the control in view, Tab goes on from the group to what follows the
// control, and the control has the focus back once it is on again.
TEST(FocusPlace, AControlGoingOffKeepsTheFocusInItsGroupAndTakesItBack)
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
            page.partner->setEnabled(false); // nothing else in the group to take the focus
            const auto turn = [&](bool on) {
                if (hides)
                    FocusPlace::setVisible(page.control, on);
                else
                    FocusPlace::setEnabled(page.control, on);
            };

            turn(false);
            EXPECT_EQ(QApplication::focusWidget(), page.group) << "the focus is on " << focusName().toStdString();
            EXPECT_EQ(FocusPlace::holder(), page.group);
            EXPECT_EQ(spokenName(page.group), controlName);
            EXPECT_EQ(page.scrolled(), atRest) << "the page moved";

            turn(true);
            EXPECT_EQ(QApplication::focusWidget(), target) << "the focus is on " << focusName().toStdString();
            EXPECT_EQ(FocusPlace::holder(), nullptr);
            EXPECT_TRUE(spokenName(page.group).isEmpty()) << "the group keeps the control's name";
            EXPECT_EQ(page.scrolled(), atRest) << "the page moved";

            // From the held place Tab goes to what follows the control, not back to the top of the page.
            page.partner->setEnabled(true);
            turn(false);
            QTest::keyClick(page.group, Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), page.partner) << "the focus is on " << focusName().toStdString();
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
    {
        PlacePage page(button.make);
        ASSERT_TRUE(focusByKeyboard(page.control));
        page.partner->setEnabled(false);
        FocusPlace::setEnabled(page.control, false, page.partner);
        EXPECT_EQ(QApplication::focusWidget(), page.group) << "the focus is on " << focusName().toStdString();
        page.sidebar->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(FocusPlace::holder(), nullptr) << "the place is let go once the user moves on";
        FocusPlace::setEnabled(page.control, true);
        EXPECT_EQ(QApplication::focusWidget(), page.sidebar) << "the focus is on " << focusName().toStdString();
    }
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
            ASSERT_TRUE(QTest::qWaitFor([&] { return sheet && sheet->isVisible(); }, 3000)) << "no sheet opened";
            if (offMeanwhile)
                FocusPlace::setEnabled(opener, false);
            QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet.data(), Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet; }, 3000)) << "Escape left the sheet open";
            // The window manager hands activation back to the window under the sheet.
            page.window->activateWindow();
            QApplication::setActiveWindow(page.window.get());
            if (offMeanwhile) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == page.group; }, 3000))
                    << "the focus is on " << focusName().toStdString();
                FocusPlace::setEnabled(opener, true);
            }
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == opener; }, 3000))
                << "the focus is on " << focusName().toStdString();
        }
    }

    // No opener named: back to what had the focus as the sheet opened.
    PlacePage page(kKinds[0].make);
    ASSERT_TRUE(focusByKeyboard(page.after));
    QPointer<QDialog> sheet = new QDialog(page.window.get());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    openSheet(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet && sheet->isVisible(); }, 3000));
    sheet->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet; }, 3000));
    page.window->activateWindow();
    QApplication::setActiveWindow(page.window.get());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == page.after; }, 3000))
        << "the focus is on " << focusName().toStdString();
}
