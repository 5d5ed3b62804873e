// Every sheet and confirmation the pages open from a control, in the window with the real pages over the demo core
// at 200 %, opened by a click, by Space and by a screen reader's press action (which leaves the focus where it was,
// here in the sidebar): Escape closes it and the focus is back on the control that opened it, never the sidebar.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellDemoPages.h"

#include "app/kit/AppStyle.h"
#include "app/kit/FocusPlace.h"
#include "state/UiScale.h"
#include "support/KeyboardWalk.h"
#include "support/Press.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>

#include <functional>

namespace quorvanta::testing {

using quorvanta::test::focusByKeyboard;
using quorvanta::test::focusName;
using quorvanta::test::Press;

namespace {

// A sheet, the screen it opens from and the control there that opens it (the first of the names shown).
struct SheetOpener
{
    const char *sheet;
    std::function<void(AppState &)> screen;
    QStringList opener;
};

QList<SheetOpener> sheetOpeners()
{
    const auto page = [](NavItem item) { return [item](AppState &app) { app.setSelection(item); }; };
    const auto stocks = [](std::optional<QString> subject) {
        return [subject](AppState &app) {
            app.setSelection(NavItem::research);
            app.setResearchMode(ResearchMode::stocks);
            app.setResearchOpenSubject(subject);
        };
    };
    const auto pane = [](SettingsPane settings) {
        return [settings](AppState &app) {
            app.setSelection(NavItem::settings);
            app.setSettingsPane(settings);
        };
    };
    const auto ipo = [](AppState &app) {
        app.setSelection(NavItem::research);
        app.setResearchMode(ResearchMode::ipos);
        app.setIpoOpenOfferingID(QStringLiteral("ipo_nilgiri"));
    };
    const auto tcs = stocks(QStringLiteral("TCS"));
    return {
        {"import", page(NavItem::portfolio), {QStringLiteral("portfolio.import")}},
        {"symbol-picker", stocks(std::nullopt), {QStringLiteral("research.newResearch")}},
        {"sizing", stocks(std::nullopt), {QStringLiteral("research.sizing")}},
        {"inputs", stocks(std::nullopt), {QStringLiteral("research.inputs")}},
        {"csv-import", pane(SettingsPane::connections), {QStringLiteral("importCsvButton")}},
        {"profile", pane(SettingsPane::preferences),
         {QStringLiteral("editProfileButton"), QStringLiteral("setUpProfileButton")}},
        {"diagnostic-review", pane(SettingsPane::support), {QStringLiteral("support.build")}},
        {"export", tcs, {QStringLiteral("dossier.export")}},
        {"dossier-inputs", tcs, {QStringLiteral("dossier.supplyData")}},
        {"statements", tcs, {QStringLiteral("dossier.statements")}},
        {"macro", tcs, {QStringLiteral("dossier.macro")}},
        {"dossier-restart", tcs, {QStringLiteral("dossier.restart")}},
        {"ipo-restart", ipo, {QStringLiteral("restart")}},
        {"chat-clear", page(NavItem::chat), {QStringLiteral("chat.clearHistory")}},
    };
}

QDialog *shownDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

QAbstractButton *shownOpener(QWidget &window, const QStringList &names)
{
    for (const QString &name : names)
        for (QAbstractButton *candidate : window.findChildren<QAbstractButton *>(name))
            if (candidate->isVisible() && candidate->isEnabled())
                return candidate;
    return nullptr;
}

class ShellSheetFocus : public ::testing::Test
{
protected:
    void TearDown() override
    {
        UiScale::resetForTesting();
        AppStyle::apply();
    }
};

} // namespace

TEST_F(ShellSheetFocus, EverySheetGivesTheFocusBackToItsOpenerByClickKeyAndPressAction)
{
    DemoWindow demo(QSize(1040, 680));
    ShellHarness &shell = demo.shell;
    MainWindow &window = demo.window;
    ASSERT_EQ(window.gate(), MainWindow::Gate::root);
    ASSERT_TRUE(zoomTo(window, *shell.app, 2.0)) << "the old root view stays";
    EXPECT_TRUE(test::eventually([&] { return shell.app->conn().connection == AppState::Conn::connected; }));
    ControlTraffic traffic(*shell.app);
    for (const SheetOpener &sheet : sheetOpeners()) {
        for (const Press how : {Press::click, Press::key, Press::pressAction}) {
            SCOPED_TRACE(std::string(sheet.sheet) + ", " + quorvanta::test::pressName(how));
            const QPointer<RootView> root = window.findChild<RootView *>();
            ASSERT_TRUE(root);
            sheet.screen(*shell.app);
            EXPECT_TRUE(test::eventually([&] { return !root->isAnimating(); }));
            EXPECT_TRUE(traffic.awaitAnswered());
            QPointer<QAbstractButton> opener;
            ASSERT_TRUE(test::eventually([&] { return (opener = shownOpener(window, sheet.opener)) != nullptr; }))
                << "no opener shown";
            // The sidebar has the focus before a click or a press action, the opener before Space.
            QWidget *sidebar = window.findChild<QWidget *>(QStringLiteral("navList"));
            ASSERT_TRUE(sidebar);
            ASSERT_TRUE(focusByKeyboard(how == Press::key ? static_cast<QWidget *>(opener) : sidebar));
            quorvanta::test::press(opener, how);
            // A sheet may open only once what it shows is made off this thread (the diagnostic report).
            QPointer<QDialog> dialog;
            ASSERT_TRUE(test::eventually([&] { return (dialog = shownDialog()) != nullptr; })) << "no sheet opened";
            EXPECT_TRUE(traffic.awaitAnswered());
            ASSERT_TRUE(test::eventually(
                [&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == dialog; }))
                << "the focus is on " << focusName().toStdString();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            ASSERT_TRUE(test::eventually([&] { return !dialog || !dialog->isVisible(); })) << "Escape left it open";
            // The window manager hands activation back to the window under the sheet, which focuses what it last had.
            window.activateWindow();
            QApplication::setActiveWindow(&window);
            EXPECT_TRUE(test::eventually([&] { return QApplication::focusWidget() == opener.data(); }))
                << "after closing, the focus is on " << focusName().toStdString();
            EXPECT_TRUE(traffic.awaitAnswered());
        }
    }
}

} // namespace quorvanta::testing
