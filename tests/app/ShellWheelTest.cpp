// The wheel over every page of the application (the real pages over the fake core playing the demo, in the
// smallest window at 200 %, where the pages scroll): a combo box, spin box or slider the user scrolls past keeps
// its value and the page scrolls on; only a focused one takes the turn.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellDemoPages.h"

#include "app/kit/AppStyle.h"
#include "app/shell/RootView.h"
#include "app/shell/SetupView.h"
#include "app/wiring/PageWiring.h"
#include "support/WheelTurn.h"

#include <QComboBox>

#include <functional>

namespace quorvanta::testing {

namespace {

// One page of the walk and how to reach it from the state.
struct WheelPage
{
    QString name;
    std::function<void(AppState &)> show;
};

QList<WheelPage> wheelPages()
{
    QList<WheelPage> out;
    const auto page = [](NavItem item) { return [item](AppState &app) { app.setSelection(item); }; };
    out << WheelPage{QStringLiteral("chat"), page(NavItem::chat)};
    out << WheelPage{QStringLiteral("portfolio"), page(NavItem::portfolio)};
    out << WheelPage{QStringLiteral("research-stocks"), [](AppState &app) {
                         app.setSelection(NavItem::research);
                         app.setResearchMode(ResearchMode::stocks);
                     }};
    out << WheelPage{QStringLiteral("research-ipos"), [](AppState &app) { app.setResearchMode(ResearchMode::ipos); }};
    out << WheelPage{QStringLiteral("research-audit"),
                     [](AppState &app) { app.setResearchMode(ResearchMode::system); }};
    out << WheelPage{QStringLiteral("dossier"), [](AppState &app) {
                         app.setResearchMode(ResearchMode::stocks);
                         app.setResearchOpenSubject(QStringLiteral("TCS"));
                     }};
    out << WheelPage{QStringLiteral("news"), [](AppState &app) {
                         app.setResearchOpenSubject(std::nullopt);
                         app.setSelection(NavItem::news);
                     }};
    for (const SettingsPane pane : SettingsPanes::all()) {
        out << WheelPage{QStringLiteral("settings-") + SettingsPanes::rawValue(pane), [pane](AppState &app) {
                             app.setSelection(NavItem::settings);
                             app.setSettingsPane(pane);
                         }};
    }
    return out;
}

} // namespace

TEST(ShellWheel, AnUnfocusedControlLeavesTheWheelToThePageOnEveryPage)
{
    DemoWindow demo(QSize(1040, 680));
    ShellHarness &shell = demo.shell;
    MainWindow &window = demo.window;
    ASSERT_EQ(window.gate(), MainWindow::Gate::root);
    QPointer<RootView> root = zoomTo(window, *shell.app, 2.0);
    ASSERT_TRUE(root) << "the root view made at 100 % stays";
    EXPECT_TRUE(test::eventually([&] { return shell.app->conn().connection == AppState::Conn::connected; }));
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, quorvanta::test::kHungAfterMs));

    ControlTraffic traffic(*shell.app);
    int controls = 0;
    for (const WheelPage &page : wheelPages()) {
        SCOPED_TRACE(page.name.toStdString());
        page.show(*shell.app);
        ASSERT_TRUE(root);
        EXPECT_TRUE(test::eventually([&] { return !root->isAnimating(); }));
        EXPECT_TRUE(traffic.awaitAnswered()) << "what the page loads on showing never came";
        const test::WheelWalk walk = test::walkWheelOverControls(root->page(), page.name);
        EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.join(QLatin1Char('\n')).toStdString();
        controls += walk.controls;
        if (page.name == QStringLiteral("settings-models")) {
            // The pane the fault was first seen on: its pickers stand in a page that scrolls at this size.
            EXPECT_GE(walk.inScrolling, 1) << "no picker of the Models pane in a scrolling page";
            EXPECT_TRUE(root->page()->findChild<QComboBox *>()) << "the Models pane shows no picker";
        }
    }
    EXPECT_GE(controls, 1) << "no control that takes the wheel was found on any page";
    shell.app->setUiZoom(1.0);
}


// The first-run set-up screen's provider and model pickers, at 200 % in the smallest window, where it scrolls.
TEST(ShellWheel, TheSetUpScreensPickersLeaveAnUnfocusedWheelToIt)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    AppStyle::install();
    ShellHarness shell;
    UiScale::setForTesting(2.0);
    AppStyle::apply();
    SetupView view(*shell.app, &shell.opener,
                   [](QString, QString, std::optional<QString>) -> QCoro::Task<bool> { co_return true; });
    view.resize(1040, 680);
    view.show();
    view.activateWindow();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view, quorvanta::test::kHungAfterMs));
    const test::WheelWalk walk = test::walkWheelOverControls(&view, QStringLiteral("set-up"));
    EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(walk.controls, 2) << "the provider and the model";
    EXPECT_GE(walk.inScrolling, 1) << "no picker in a part that scrolls";
    UiScale::resetForTesting();
    AppStyle::apply();
}

} // namespace quorvanta::testing
