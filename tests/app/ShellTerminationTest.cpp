// Quitting stops the core before the event loop is told to end, and keeps the loop turning meanwhile.

#include "ShellTestSupport.h"

#include "app/shell/Termination.h"

#include <QTimer>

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return quitCalled; }, 5000));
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

} // namespace quorvanta::testing
