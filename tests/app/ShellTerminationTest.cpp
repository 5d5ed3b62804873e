// Quitting stops the core before the event loop is told to end, and keeps the loop turning meanwhile.

#include "ShellTestSupport.h"
#include "support/Eventually.h"

#include "app/shell/Termination.h"

#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

namespace quorvanta::testing {

TEST(ShellTermination, QuitWaitsForTheShutdownWhileTheLoopKeepsTurning)
{
    bool stopped = false;
    bool quitCalled = false;
    bool stoppedAtQuit = false;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);

    auto shutdown = [&]() -> QCoro::Task<> {
        QTimer stop;
        stop.setSingleShot(true);
        stop.start(150);
        co_await stop; // the bounded stop of the core
        stopped = true;
    };
    auto stopping = shutDownThenQuit(
        [&] {
            quitCalled = true;
            stoppedAtQuit = stopped;
        },
        shutdown);
    EXPECT_FALSE(quitCalled) << "quit must not run before the core has stopped";
    ASSERT_TRUE(test::eventually([&] { return quitCalled; }));
    EXPECT_TRUE(stoppedAtQuit);
    EXPECT_GT(ticks, 5) << "the event loop kept running during the stop";
}

TEST(ShellTermination, WithoutAStateThatStartedTheCoreQuitIsImmediate)
{
    setCurrentAppState(nullptr);
    bool quitCalled = false;
    auto stopping = shutDownThenQuit([&] { quitCalled = true; });
    EXPECT_TRUE(quitCalled);
}

// Quit's key works from the window and from inside a window-modal sheet over it (which blocks the window's own
// shortcuts), once per press; quitting takes the sheet off screen with the window.
TEST(ShellTermination, QuitWorksWhateverSheetIsOpen)
{
    ShellHarness shell(true, true);
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(30));
    shell.boot();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, quorvanta::test::kHungAfterMs));
    QSignalSpy quits(&window, &MainWindow::quitRequested);

    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits.size(), 1) << "no sheet open";

    auto *sheet = new QDialog(&window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto *field = new QLineEdit(sheet);
    new QVBoxLayout(sheet);
    sheet->layout()->addWidget(field);
    sheet->open();
    ASSERT_EQ(sheet->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, quorvanta::test::kHungAfterMs));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("q"));
    EXPECT_EQ(field->text(), "q") << "the letter alone is typed";
    EXPECT_EQ(quits.size(), 1);

    QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits.size(), 2) << "from inside the sheet";
    QTest::keyClick(sheet, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits.size(), 3) << "with the focus on the sheet itself";

    window.hideForQuit();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(sheet->isVisible()) << "a sheet does not stay on screen after quitting";
}

} // namespace quorvanta::testing
