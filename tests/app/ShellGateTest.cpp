// The start-up gates of the main window: splash, sign-in, first-run setup, root navigation.

#include "ShellTestSupport.h"
#include "support/Eventually.h"
#include "support/Settle.h"

#include "app/kit/AppFonts.h"
#include "app/kit/SheetSize.h"
#include "app/kit/Theme.h"
#include "app/shell/RootView.h"
#include "app/shell/SetupView.h"
#include "app/shell/SignInView.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace quorvanta::testing {

using Gate = MainWindow::Gate;

TEST(ShellGates, SignedOutUserPassesSplashSignInSetupAndReachesTheRoot)
{
    ShellHarness shell;
    ASSERT_TRUE(shell.server.started());
    QElapsedTimer sinceCreation;
    sinceCreation.start();
    // A splash long enough that the keyring's read (off the main thread) ends well inside it on a busy machine.
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(2500));
    EXPECT_EQ(window.size(), MainWindow::openingSizeIn(SheetSize::screenRoom(&window)));
    EXPECT_EQ(window.minimumSize(), MainWindow::minimumSizeIn(SheetSize::screenRoom(&window)));

    window.show();
    // The gate is built under the splash once its first frame has been painted and the session read.
    ASSERT_TRUE(window.splash());
    EXPECT_TRUE(window.splash()->isVisible());
    ASSERT_TRUE(test::eventually([&] { return window.gateWidget() != nullptr; }));
    EXPECT_EQ(window.gate(), Gate::signIn);
    EXPECT_TRUE(window.splash()->isVisible());
    quorvanta::test::settle();
    saveShot(window, QStringLiteral("shell-splash.png"));
    ASSERT_TRUE(test::eventually([&] { return window.authReady(); }));
    EXPECT_FALSE(window.booted()) << "the session is known, the splash holds on for its minimum";

    ASSERT_TRUE(test::eventually([&] { return window.booted(); }));
    EXPECT_GE(sinceCreation.elapsed(), 2500) << "the splash held for less than its minimum";
    EXPECT_FALSE(window.splash());
    EXPECT_EQ(window.gate(), Gate::signIn);
    EXPECT_EQ(shell.coreStarts, 0) << "the core runs only for a signed-in user";
    auto *google = shell.find<QPushButton>(QStringLiteral("googleSignIn"));
    ASSERT_TRUE(google);
    EXPECT_TRUE(google->isEnabled());
    EXPECT_FALSE(shell.find<QPushButton>(QStringLiteral("appleSignIn"))->isVisible());
    saveShot(window, QStringLiteral("shell-signin.png"));

    QTest::mouseClick(google, Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return window.gate() == Gate::setup; }));
    EXPECT_EQ(shell.auth->phase(), AuthManager::Phase::SignedIn);
    ASSERT_TRUE(test::eventually([&] { return shell.coreStarts == 1; })) << "setup starts the core";
    saveShot(window, QStringLiteral("shell-setup.png"));

    auto *key = shell.find<QLineEdit>(QStringLiteral("setupKey"));
    ASSERT_TRUE(key);
    QTest::keyClicks(key, QStringLiteral("sk-test-123"));
    QTest::mouseClick(shell.find<QPushButton>(QStringLiteral("setupLaunch")), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return window.gate() == Gate::root; }));
    ASSERT_EQ(shell.setupCalls.size(), 1u);
    EXPECT_EQ(shell.setupCalls[0].provider, QStringLiteral("openai"));
    EXPECT_EQ(shell.setupCalls[0].model, QStringLiteral("gpt-5.6-luna"));
    EXPECT_EQ(shell.setupCalls[0].key, QStringLiteral("sk-test-123"));
    ASSERT_TRUE(test::eventually([&] { return shell.coreStarts == 2; })) << "the root starts the core too";
    EXPECT_TRUE(window.findChild<RootView *>());
}

// The window opens at its default size where the screen has room for it, else as large as the room; its minimum
// yields only to a room smaller than it.
TEST(ShellWindow, OpeningSizeAndMinimumForTheRoomOnTheScreen)
{
    struct Case
    {
        QSize room;
        QSize opening;
        QSize minimum;
    };
    for (const Case &c : {
             Case{{1920, 1050}, {1320, 840}, {1040, 680}}, // a large screen
             Case{{1320, 840}, {1320, 840}, {1040, 680}},  // just room for it
             Case{{1362, 742}, {1320, 742}, {1040, 680}},  // 1,366 × 768 less a frame with a title bar
             Case{{1200, 900}, {1200, 840}, {1040, 680}},  // narrower than the default only
             Case{{1040, 680}, {1040, 680}, {1040, 680}},  // the minimum's own size
             Case{{1000, 600}, {1000, 600}, {1000, 600}},  // smaller than the minimum both ways
             Case{{1280, 620}, {1280, 620}, {1040, 620}},  // shorter than the minimum only
             Case{{}, {1320, 840}, {1040, 680}},           // no screen known
         }) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.room.width()).arg(c.room.height()).toStdString());
        EXPECT_EQ(MainWindow::openingSizeIn(c.room), c.opening);
        EXPECT_EQ(MainWindow::minimumSizeIn(c.room), c.minimum);
    }
}

// On the screen the tests run on, the window as it opens lies with its frame inside the screen's available area,
// its minimum no larger than that area; a size given to it before it shows is its own.
TEST(ShellWindow, OpensWithItsFrameInsideTheScreensAvailableAreaAndKeepsAGivenSize)
{
    {
        ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true);
        MainWindow &window = shell.makeWindow(std::chrono::milliseconds(50));
        shell.boot();
        const QRect area = window.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(window.frameGeometry()))
            << "frame " << window.frameGeometry().width() << "x" << window.frameGeometry().height() << "+"
            << window.frameGeometry().x() << "+" << window.frameGeometry().y();
        const QSize room = area.size().shrunkBy(SheetSize::windowFrame(&window));
        EXPECT_EQ(window.size(), MainWindow::openingSizeIn(room));
        EXPECT_EQ(window.minimumSize(), MainWindow::minimumSizeIn(room));
    }
    {
        ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true);
        MainWindow &window = shell.makeWindow(std::chrono::milliseconds(50));
        window.resize(MainWindow::defaultWindowSize + QSize(100, 100));
        shell.boot();
        EXPECT_EQ(window.size(), MainWindow::defaultWindowSize + QSize(100, 100));
    }
}

// Nothing but the splash stands before its first frame, drawn with the faces registered for it; then the one
// screen the stored session asks for is built (never the sign-in screen first), with every face registered
// before any of it is made.
TEST(ShellGates, TheGateWaitsForTheFirstFrameAndFindsEveryFace)
{
    const QString family = QString::fromLatin1(Theme::groteskFamily);
    AppFonts::forgetForTesting();
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true);
    QStringList stylesAtFirstPage;
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(200), [&](MainWindow::Options &options) {
        options.pages = [&](NavItem, QWidget *parent) -> QWidget * {
            if (stylesAtFirstPage.isEmpty())
                stylesAtFirstPage = QFontDatabase::styles(family);
            return new QWidget(parent);
        };
    });
    EXPECT_FALSE(window.gateWidget());
    QStringList firstFrameStyles = QFontDatabase::styles(family);
    firstFrameStyles.sort();
    EXPECT_EQ(firstFrameStyles, QStringList({QStringLiteral("Regular"), QStringLiteral("SemiBold")}));
    // What the first frame draws with resolves to the application's own faces, not a fallback.
    QFont title(family);
    title.setWeight(QFont::DemiBold);
    EXPECT_EQ(QFontInfo(title).family(), family);
    EXPECT_EQ(QFontInfo(title).styleName(), QStringLiteral("SemiBold"));
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), family);
    EXPECT_EQ(QFontInfo(QApplication::font()).styleName(), QStringLiteral("Regular"));

    window.show();
    ASSERT_TRUE(test::eventually([&] { return window.gate() == Gate::root && window.gateWidget(); }));
    EXPECT_EQ(window.gateBuilds(), 1) << "a screen was built before the session had been read";
    EXPECT_FALSE(window.booted());
    ASSERT_TRUE(test::eventually([&] { return window.booted(); }));
    ASSERT_FALSE(stylesAtFirstPage.isEmpty()) << "the root built no page";
    EXPECT_EQ(stylesAtFirstPage.size(), 5) << stylesAtFirstPage.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(stylesAtFirstPage.contains(QStringLiteral("Medium")));
    EXPECT_TRUE(stylesAtFirstPage.contains(QStringLiteral("ExtraBold")));
}

// A zoom change before the first frame builds nothing early: once the frame is painted the one screen is built
// at the new scale, and the first frame's work runs once, though the splash's end asks for it again.
TEST(ShellGates, AZoomBeforeTheFirstFrameBuildsTheScreenOnceAfterIt)
{
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true);
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(200));
    int firstFrames = 0;
    QObject::connect(&window, &MainWindow::firstFramePainted, &window, [&] { ++firstFrames; });
    shell.app->setUiZoom(1.1);
    QTest::qWait(50); // a window in which no screen may be built before the first frame
    EXPECT_FALSE(window.gateWidget()) << "a screen was built before the first frame";
    EXPECT_EQ(firstFrames, 0);

    window.show();
    ASSERT_TRUE(test::eventually([&] { return window.booted() && window.gateWidget(); }));
    QTest::qWait(50); // a window in which the splash's end may build the screen no second time
    EXPECT_EQ(window.gate(), Gate::root);
    EXPECT_EQ(window.gateBuilds(), 1);
    EXPECT_EQ(firstFrames, 1);
}

// A splash that ends without ever being painted (a window never exposed) still leads to the one screen, and the
// first frame's work runs once.
TEST(ShellGates, ASplashThatEndsUnpaintedStillBuildsTheScreen)
{
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true);
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(200));
    int firstFrames = 0;
    QObject::connect(&window, &MainWindow::firstFramePainted, &window, [&] { ++firstFrames; });
    // Installed after the window's own filter, so it sees the splash's paints first and drops them.
    struct DropPaints final : QObject
    {
        QPointer<QWidget> splash;
        int dropped = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && splash && watched == splash.data()) {
                ++dropped;
                return true;
            }
            return false;
        }
    } dropPaints;
    dropPaints.splash = window.splash();
    qApp->installEventFilter(&dropPaints);

    window.show();
    const bool built = QTest::qWaitFor([&] { return window.booted() && window.gateWidget(); }, quorvanta::test::kHungAfterMs);
    qApp->removeEventFilter(&dropPaints);
    ASSERT_TRUE(built);
    QTest::qWait(50); // a window in which the splash's end may build the screen no second time
    EXPECT_GT(dropPaints.dropped, 0) << "the splash was never asked to paint";
    EXPECT_EQ(window.gate(), Gate::root);
    EXPECT_EQ(window.gateBuilds(), 1);
    EXPECT_EQ(firstFrames, 1);
}

TEST(ShellGates, RestoredSessionBuildsTheRootBehindTheSplashAndStartsTheCore)
{
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true);
    // A long splash, so a busy machine still builds the root and starts the core while it covers the window.
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(4000));
    window.show();
    ASSERT_TRUE(test::eventually([&] { return window.gate() == Gate::root; }));
    EXPECT_FALSE(window.booted()) << "the root is built while the splash still covers the window";
    ASSERT_TRUE(test::eventually([&] { return shell.coreStarts == 1; }));
    EXPECT_FALSE(window.booted());
    ASSERT_TRUE(test::eventually([&] { return window.booted(); }));
    EXPECT_EQ(window.gate(), Gate::root);
}

TEST(ShellGates, ASlowKeyringHoldsTheSplashWhileTheWindowStaysLive)
{
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true);
    shell.holdKeyringReads();
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(50));
    window.show();
    ASSERT_TRUE(test::eventually([&] { return shell.heldVault->reading.load(); }));

    // Long past the splash's minimum, the read still waits (as on an unlock prompt): the splash stays, and the
    // main thread goes on turning its loop.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    // However loaded the machine, the loop turns while the read waits: the ticks come without the read ending.
    EXPECT_TRUE(test::eventually([&] { return ticks >= 3; }));
    EXPECT_TRUE(shell.heldVault->reading.load());
    EXPECT_FALSE(window.booted());
    ASSERT_TRUE(window.splash());
    EXPECT_TRUE(window.splash()->isVisible());

    shell.heldVault->release();
    ASSERT_TRUE(test::eventually([&] { return window.booted(); }));
    EXPECT_EQ(window.gate(), Gate::root);
    EXPECT_EQ(shell.auth->sessionToken(), QStringLiteral("restored-session-token"));
}

TEST(ShellGates, GateFollowsSignOutAndSetupBothWays)
{
    ShellHarness shell(/*setupDone=*/false, /*signedIn=*/true);
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(50));
    shell.boot();
    EXPECT_EQ(window.gate(), Gate::setup);

    // Signing out shows the sign-in screen at once and starts the drain.
    ASSERT_TRUE(awaitTask(shell.auth->signOut()));
    EXPECT_EQ(window.gate(), Gate::signIn);
    EXPECT_EQ(shell.drains, 1);
    ASSERT_TRUE(awaitTask(shell.auth->signOut()));
    EXPECT_EQ(shell.drains, 1) << "no change of phase, no second drain";
    EXPECT_TRUE(window.findChild<SignInView *>());
    EXPECT_FALSE(window.findChild<SetupView *>(QString(), Qt::FindChildrenRecursively) &&
                 window.findChild<SetupView *>()->isVisible());
}

TEST(ShellGates, ARestoreThatFindsNoSessionSignsOutAndDrainsToo)
{
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true);
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(50));
    shell.boot();
    ASSERT_EQ(window.gate(), Gate::root);
    EXPECT_EQ(shell.drains, 0) << "signing in drains nothing";

    // The session is gone from the keyring; the restore that runs again with a zoom change finds none.
    (void)shell.vault.remove(QStringLiteral("auth.session"));
    shell.app->setUiZoom(1.1);
    ASSERT_TRUE(test::eventually([&] { return window.gate() == Gate::signIn; }));
    EXPECT_EQ(shell.auth->phase(), AuthManager::Phase::SignedOut);
    EXPECT_EQ(shell.drains, 1);
}

TEST(ShellGates, SignInFailureShowsTheNoticeAndReenablesGoogle)
{
    ShellHarness shell;
    ASSERT_TRUE(shell.server.started());
    shell.server.script(QJsonObject{{QStringLiteral("path"), QStringLiteral("/v1/auth/exchange")},
                                    {QStringLiteral("status"), 403},
                                    {QStringLiteral("body"), QStringLiteral("{\"detail\":\"not allowed\"}")}});
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(50));
    shell.boot();
    auto *google = shell.find<QPushButton>(QStringLiteral("googleSignIn"));
    auto *notice = shell.find<QLabel>(QStringLiteral("signInNotice"));
    ASSERT_TRUE(google && notice);
    EXPECT_FALSE(notice->isVisible());
    QTest::mouseClick(google, Qt::LeftButton);
    EXPECT_FALSE(google->isEnabled()) << "disabled while the attempt runs";
    ASSERT_TRUE(test::eventually([&] { return shell.auth->notice().has_value(); }));
    EXPECT_EQ(window.gate(), Gate::signIn);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), *shell.auth->notice());
    // Beside the text, the warning symbol as a picture.
    const auto labels = shell.find<QWidget>(QStringLiteral("signInNoticeRow"))->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](const QLabel *label) { return !label->pixmap().isNull() && label->isVisible(); }));
    saveShot(window, QStringLiteral("shell-sign-in-notice.png"));
    EXPECT_TRUE(google->isEnabled());
    EXPECT_EQ(google->text(), QStringLiteral("Continue with Google"));
}

TEST(ShellGates, NoBrowserShowsTheSentenceAndTheLinkInAFieldOfItsOwn)
{
    ShellHarness shell;
    shell.opener.opens = false;
    shell.opener.onOpen = nullptr; // no browser follows the page either
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(50));
    window.resize(MainWindow::minimumWindowSize);
    shell.boot();
    auto *google = shell.find<QPushButton>(QStringLiteral("googleSignIn"));
    auto *notice = shell.find<QLabel>(QStringLiteral("signInNotice"));
    auto *link = shell.find<QLineEdit>(QStringLiteral("signInNoticeLink"));
    ASSERT_TRUE(google && notice && link);
    EXPECT_FALSE(link->isVisible());
    QTest::mouseClick(google, Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return shell.auth->notice().has_value(); })) << "waited for the deadline";
    ASSERT_EQ(shell.opener.urls.size(), 1);
    const QString page = shell.opener.urls.first().toString(QUrl::FullyEncoded);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().startsWith("Google sign-in didn't complete: No browser could be opened"))
        << notice->text().toStdString();
    EXPECT_FALSE(notice->text().contains("http")) << "the link is not in the wrapped sentence";
    EXPECT_TRUE(link->isVisible());
    EXPECT_TRUE(link->isReadOnly());
    EXPECT_EQ(link->text(), page) << "the whole link, to copy";
    EXPECT_TRUE(google->isEnabled());
    // However long the link, the card keeps its width inside the smallest window.
    EXPECT_LE(link->width(), 460);
    EXPECT_LE(notice->width(), 460);
    saveShot(window, QStringLiteral("shell-sign-in-no-browser.png"));

    // The split itself: only a trailing http(s) link is taken out.
    struct Row { const char *notice, *sentence, *link; };
    const Row rows[] = {
        {"Sign-in was canceled.", "Sign-in was canceled.", ""},
        {"The link was: https://a.example/x?y=1", "The link was:", "https://a.example/x?y=1"},
        {"See https://a.example/x for help.", "See https://a.example/x for help.", ""},
        {"", "", ""},
    };
    for (const Row &row : rows) {
        const auto [sentence, trailing] = SignInView::splitTrailingLink(QString::fromUtf8(row.notice));
        EXPECT_EQ(sentence, QString::fromUtf8(row.sentence)) << row.notice;
        EXPECT_EQ(trailing, QString::fromUtf8(row.link)) << row.notice;
    }
}

} // namespace quorvanta::testing
