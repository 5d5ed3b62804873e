// Screens at their hardest sizes, in both appearances: the sign-in screen at 200 % in the smallest window shows
// its whole explanation, and the command palette with no match shows its message at its padding below the divider
// with the list kept inside the rounded card.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellTestSupport.h"
#include "support/Settle.h"

#include "app/kit/SelectableList.h"
#include "app/kit/Spinner.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/RootView.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace quorvanta::testing {

namespace {

// The part of `widget` that is on screen: inside every ancestor up to the window.
QRect visiblePart(QWidget *widget)
{
    QRect rect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        rect &= QRect(up->mapTo(widget->window(), QPoint(0, 0)), up->size());
    return rect;
}

const char *modeName(bool dark)
{
    return dark ? "dark" : "light";
}

} // namespace

class ShellScreens : public ::testing::TestWithParam<bool>
{
};

TEST_P(ShellScreens, SignInAtTwiceTheSizeInTheSmallestWindowShowsItsWholeExplanation)
{
    const bool dark = GetParam();
    ScopedDesktop desktop(/*reduceMotion=*/true);
    desktop.setDark(dark);
    ShellHarness shell;
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(30));
    window.resize(MainWindow::minimumWindowSize);
    shell.boot();
    shell.app->setUiZoom(2.0);
    ASSERT_EQ(window.gate(), MainWindow::Gate::signIn);
    ASSERT_TRUE(test::layoutsSettled());

    auto *explanation = shell.find<QLabel>(QStringLiteral("signInExplanation"));
    ASSERT_TRUE(explanation);
    EXPECT_EQ(window.size(), MainWindow::minimumWindowSize);
    // Laid out at its full height for its width, and every line of it reachable: on screen, or on screen once
    // the content is scrolled to it.
    EXPECT_GE(explanation->height(), explanation->heightForWidth(explanation->width()));
    auto *scroll = shell.find<QScrollArea>(QStringLiteral("signInScroll"));
    ASSERT_TRUE(scroll);
    scroll->ensureWidgetVisible(explanation, 0, 0);
    EXPECT_EQ(visiblePart(explanation).size(), explanation->size());
    auto *google = shell.find<QWidget>(QStringLiteral("googleSignIn"));
    EXPECT_GE(google->height(), google->sizeHint().height());
    scroll->verticalScrollBar()->setValue(0);
    saveShot(window, QStringLiteral("shell-signin-200-smallest-%1.png").arg(QLatin1String(modeName(dark))));
}

TEST_P(ShellScreens, SignInWaitingForTheBrowserShowsANamedSpinner)
{
    const bool dark = GetParam();
    ScopedDesktop desktop(/*reduceMotion=*/false);
    desktop.setDark(dark);
    ShellHarness shell;
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(30));
    shell.boot();
    // The browser opens the page but the user has not finished there yet.
    const auto follow = shell.opener.onOpen;
    shell.opener.onOpen = nullptr;
    QTest::mouseClick(shell.find<QWidget>(QStringLiteral("googleSignIn")), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return shell.auth->awaitingBrowser(); }));

    auto *spinner = shell.find<Spinner>(QStringLiteral("signInSpinner"));
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_TRUE(spinner->isTurning());
    EXPECT_EQ(spinner->spinnerSize(), Spinner::Size::small);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(spinner)->text(QAccessible::Name),
              QStringLiteral("Waiting for the browser"));
    desktop.reduceMotion(true);
    EXPECT_FALSE(spinner->isTurning());
    EXPECT_TRUE(spinner->isVisible()) << "still shown while motion is reduced";
    saveShot(window, QStringLiteral("shell-signin-waiting-%1.png").arg(QLatin1String(modeName(dark))));

    // The user finishes in the browser: the wait ends and the spinner goes with the screen.
    ASSERT_FALSE(shell.opener.urls.isEmpty());
    follow(shell.opener.urls.last());
    ASSERT_TRUE(test::eventually([&] { return window.gate() == MainWindow::Gate::setup; }));
}

TEST_P(ShellScreens, PaletteWithNoMatchShowsItsMessageAtItsPaddingInsideTheCard)
{
    const bool dark = GetParam();
    ScopedDesktop desktop(/*reduceMotion=*/true);
    desktop.setDark(dark);
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true);
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(30));
    shell.boot();
    ASSERT_EQ(window.gate(), MainWindow::Gate::root);
    shell.app->setShowPalette(true);
    auto *root = shell.find<RootView>(QStringLiteral("rootView"));
    ASSERT_TRUE(test::eventually([&] { return root->palette() && root->palette()->isVisible(); }));
    CommandPalette *palette = root->palette();
    auto *query = palette->findChild<QLineEdit *>(QStringLiteral("paletteQuery"));
    QTest::keyClicks(query, QStringLiteral("xyz"));
    ASSERT_TRUE(test::layoutsSettled());

    auto *none = palette->findChild<QLabel *>(QStringLiteral("paletteEmpty"));
    ASSERT_TRUE(none && none->isVisible());
    QWidget *rule = palette->findChild<QWidget *>(QStringLiteral("paletteRule"));
    ASSERT_TRUE(rule);
    // The message's text starts 28 below the divider.
    const int ruleBottom = rule->mapTo(palette, QPoint(0, rule->height())).y();
    const int textTop = none->mapTo(palette, none->contentsRect().topLeft()).y();
    EXPECT_EQ(textTop - ruleBottom, 28);
    saveShot(window, QStringLiteral("shell-palette-no-match-%1.png").arg(QLatin1String(modeName(dark))));

    // With every row listed, the list's scroll bar lies inside the card's rounded corners.
    query->clear();
    ASSERT_TRUE(test::layoutsSettled());
    auto *scroll = palette->findChild<QScrollArea *>(QStringLiteral("paletteScroll"));
    ASSERT_TRUE(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    QWidget *card = palette->findChild<QWidget *>(QStringLiteral("paletteCard"));
    if (bar->isVisible()) {
        const QRect barInCard(bar->mapTo(card, QPoint(0, 0)), bar->size());
        const int radius = UiScale::scaled(10);
        EXPECT_LE(barInCard.right(), card->width() - 1 - 1) << "the bar covers the card's outline";
        EXPECT_LE(barInCard.bottom(), card->height() - 1 - radius) << "the bar runs into the bottom corner";
    }
    saveShot(window, QStringLiteral("shell-palette-all-%1.png").arg(QLatin1String(modeName(dark))));
}

INSTANTIATE_TEST_SUITE_P(BothAppearances, ShellScreens, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return std::string(modeName(info.param)); });

} // namespace quorvanta::testing
