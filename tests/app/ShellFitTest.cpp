// The shell's own screens at their hardest sizes, the smallest window at 100 % and at 200 %, in light and dark:
// no text is cut at its edges, with an ellipsis or inside a figure or a word (sign-in, set-up, the sidebar with the
// error banner, the command palette, the splash, the tray panel at 100 %), and Tab walks each screen's controls in
// reading order with a visible focus ring.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellTestSupport.h"

#include "app/kit/AppStyle.h"
#include "app/kit/SplashView.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/RootView.h"
#include "app/shell/TrayPanel.h"
#include "platform/Clock.h"
#include "support/KeyboardWalk.h"
#include "support/TextFit.h"
#include "support/Settle.h"

namespace quorvanta::testing {

namespace {

struct FitCase
{
    bool dark;
    double zoom;
};

std::string fitName(const ::testing::TestParamInfo<FitCase> &info)
{
    return std::string(info.param.dark ? "Dark" : "Light") + (info.param.zoom > 1.5 ? "At200" : "At100");
}

class ShellFit : public ::testing::TestWithParam<FitCase>
{
protected:
    void SetUp() override
    {
        desktop.setDark(GetParam().dark);
        AppStyle::install();
        AppStyle::apply();
    }
    void TearDown() override
    {
        UiScale::resetForTesting();
        AppStyle::apply();
    }
    // No text is cut at its edges, cut with an ellipsis or broken inside a figure or a word.
    static void expectWhole(const QWidget *root, const QString &where)
    {
        EXPECT_TRUE(test::noClippedText(root, where));
        EXPECT_TRUE(test::noCutOrBrokenText(root, where));
    }
    QString where(const QString &screen) const
    {
        return screen + (GetParam().dark ? QStringLiteral("-dark") : QStringLiteral("-light"))
               + (GetParam().zoom > 1.5 ? QStringLiteral("-200") : QStringLiteral("-100"));
    }
    // The window at its smallest, at the case's zoom, once the gate has passed the splash.
    MainWindow &boot(ShellHarness &shell)
    {
        MainWindow &window = shell.makeWindow(std::chrono::milliseconds(30));
        window.resize(MainWindow::minimumWindowSize);
        shell.boot();
        if (GetParam().zoom != 1.0)
            shell.app->setUiZoom(GetParam().zoom);
        EXPECT_TRUE(test::layoutsSettled());
        return window;
    }

    ScopedDesktop desktop{/*reduceMotion=*/true};
};

} // namespace

TEST_P(ShellFit, SignInAndSetUpFitAndWalkInReadingOrder)
{
    {
        ShellHarness shell;
        MainWindow &window = boot(shell);
        ASSERT_EQ(window.gate(), MainWindow::Gate::signIn);
        expectWhole(&window, where(QStringLiteral("sign-in")));
        ASSERT_TRUE(test::focusByKeyboard(shell.find<QWidget>(QStringLiteral("googleSignIn"))));
        EXPECT_TRUE(test::tabsThroughInReadingOrder(&window, where(QStringLiteral("sign-in"))));
    }
    {
        ShellHarness shell(/*setupDone=*/false, /*signedIn=*/true);
        MainWindow &window = boot(shell);
        ASSERT_EQ(window.gate(), MainWindow::Gate::setup);
        expectWhole(&window, where(QStringLiteral("setup")));
        saveShot(window, QStringLiteral("shell-fit-%1.png").arg(where(QStringLiteral("setup"))));
        ASSERT_TRUE(test::focusByKeyboard(shell.find<QWidget>(QStringLiteral("setupProvider"))));
        EXPECT_TRUE(test::tabsThroughInReadingOrder(&window, where(QStringLiteral("setup"))));
    }
}

TEST_P(ShellFit, SidebarBannerAndPaletteFitAndWalkInReadingOrder)
{
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true);
    MainWindow &window = boot(shell);
    ASSERT_EQ(window.gate(), MainWindow::Gate::root);
    shell.app->setLastError(QStringLiteral("The core stopped answering. It is being restarted; your holdings and "
                                           "notes are safe."));
    ASSERT_TRUE(test::layoutsSettled());
    auto *root = shell.find<RootView>(QStringLiteral("rootView"));
    ASSERT_TRUE(root);
    expectWhole(&window, where(QStringLiteral("root")));
    // The banner lies over the page's header and hides it: its text never mixes with the page title's.
    QWidget *banner = root->banner();
    ASSERT_TRUE(banner->isVisible());
    const QRect bannerArea(banner->mapTo(&window, QPoint(0, 0)), banner->size());
    const QImage withPage = window.grab(bannerArea).toImage();
    root->page()->hide();
    const QImage withoutPage = window.grab(bannerArea).toImage();
    root->page()->show();
    EXPECT_EQ(withPage, withoutPage) << "the page shows through the banner";
    saveShot(window, QStringLiteral("shell-fit-%1.png").arg(where(QStringLiteral("root"))));
    ASSERT_TRUE(test::focusByKeyboard(root->firstControl()));
    EXPECT_TRUE(test::tabsThroughInReadingOrder(&window, where(QStringLiteral("root"))));

    shell.app->setShowPalette(true);
    ASSERT_TRUE(test::eventually([&] { return root->palette() && root->palette()->isVisible(); }));
    ASSERT_TRUE(test::layoutsSettled());
    expectWhole(root->palette(), where(QStringLiteral("palette")));
    saveShot(window, QStringLiteral("shell-fit-%1.png").arg(where(QStringLiteral("palette"))));
}

TEST_P(ShellFit, SplashAndTrayPanelFit)
{
    UiScale::setForTesting(GetParam().zoom);
    AppStyle::apply();
    SystemClock clock;
    SplashView splash(clock);
    splash.resize(MainWindow::minimumWindowSize);
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash, quorvanta::test::kHungAfterMs));
    expectWhole(&splash, where(QStringLiteral("splash")));

    // The tray panel grows with the zoom: its header and "Open window" fit at 200 % as at 100 %.
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true);
    UiScale::setForTesting(GetParam().zoom);
    TrayPanel panel(*shell.app, {});
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, quorvanta::test::kHungAfterMs));
    ASSERT_TRUE(test::layoutsSettled());
    expectWhole(&panel, where(QStringLiteral("tray")));
    EXPECT_EQ(panel.width(), GetParam().zoom > 1.5 ? 640 : 320);
    saveShot(panel, QStringLiteral("shell-fit-%1.png").arg(where(QStringLiteral("tray"))));
}

INSTANTIATE_TEST_SUITE_P(SmallestWindow, ShellFit,
                         ::testing::Values(FitCase{false, 1.0}, FitCase{true, 1.0}, FitCase{false, 2.0},
                                           FitCase{true, 2.0}),
                         fitName);

} // namespace quorvanta::testing
