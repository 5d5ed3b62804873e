// The supervision loop against the fake core: retries, relaunches, exhaustion, stop and restart.
#include "EventRecorder.h"
#include "support/Eventually.h"
#include "support/FakeCore.h"
#include "support/LoopbackShutdown.h"
#include "support/OpenDescriptors.h"

#include <QJsonArray>
#include <QTest>

#include <gmock/gmock.h>

#include <atomic>
#include <cerrno>
#include <sys/wait.h>

using namespace quorvanta;
using namespace quorvanta::test;
using namespace std::chrono_literals;
using Kind = CoreSupervisor::Event::Kind;
using Event = CoreSupervisor::Event;

namespace {

// A shutdown hook that sends the real request and remembers what it was given.
struct ShutdownHook
{
    // Atomic, so the hook may write these on one thread while the test reads them on another.
    std::atomic<int> calls = 0;
    std::atomic<double> timeout = 0;

    // The returned function keeps a pointer to this object, so the hook has to outlive each
    // supervisor it is given to. A call is counted before the request is sent, so a request that
    // goes wrong still shows in the count.
    CoreSupervisor::ShutdownRequest hook()
    {
        return [this](const QString &token, CorePort port, double seconds) {
            ++calls;
            // Holds the value of the latest call, not a history.
            timeout = seconds;
            LoopbackShutdown::post(token, port.number(), seconds);
        };
    }
};

// Supervisors are locals of the test bodies and so are destroyed before the fixture's members,
// which their spawn target, event handler and shutdown hook rely on. A test that needs its own
// core or recorder declares them ahead of its supervisor for the same reason.
class SupervisorTest : public ::testing::Test
{
protected:
    // Wires a supervisor to the fixture's core, recorder and hook without starting it. The same
    // identifier goes to the supervisor and to the spawn target. Tests that need another delay or
    // limit copy fastTiming(), change that value and pass the copy.
    std::unique_ptr<CoreSupervisor> make(CoreSupervisor::Timing timing = fastTiming())
    {
        auto supervisor =
            std::make_unique<CoreSupervisor>(timing, QString("launch-id"), core.spawnTarget("launch-id"), events.handler());
        supervisor->setShutdownRequest(shutdown.hook());
        return supervisor;
    }
    pid_t startedPid(int index) const
    {
        // Fetched once, so the bounds check and the lookup use the same list even if another core
        // starts in between.
        const auto starts = core.starts();
        return index < starts.size() ? starts[index]["pid"].toInt() : -1;
    }

    FakeCore core;
    EventRecorder events;
    ShutdownHook shutdown;
};

// Positive when b is the later moment.
double secondsBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

} // namespace

// The retries form one series: a single Starting, one LaunchFailed for each of the three attempts,
// then Exhausted. A second Starting would mean that a retry was treated as a new run.
TEST_F(SupervisorTest, FailedLaunchesAreRetriedAfterGrowingPausesThenGivenUp)
{
    // The blanks and the tab around the line are deliberate: the expected detail below has them
    // trimmed.
    core.setScenario({{"handshake", "exit_before_ready"}, {"stderr_last_line", "  ModuleNotFoundError: No module named 'x'\t"}});
    auto timing = fastTiming();
    // Large enough to measure: 0.3 s after the first failure and 0.6 s after the second.
    timing.backoffBaseSeconds = 0.3;
    auto supervisor = make(timing);
    supervisor->start();
    ASSERT_TRUE(supervisor->waitForLoopExit(30));

    const QString failed = "Core exited before completing its handshake.";
    const QString detail = "ModuleNotFoundError: No module named 'x'";
    EXPECT_EQ(events.events(), (std::vector{Event::starting(), Event::launchFailed(failed), Event::launchFailed(failed),
                                            Event::launchFailed(failed), Event::exhausted(detail)}));
    EXPECT_EQ(supervisor->state(), CoreSupervisor::State::RestartExhausted);
    EXPECT_EQ(supervisor->lastError(), detail);
    EXPECT_EQ(core.starts().size(), 3);
    // The pause after the n-th failure is n times the base: each launch starts no earlier than that.
    const auto failures = events.times(Kind::LaunchFailed);
    // Must stop the test on a mismatch, because the lines below index up to failures[2].
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_GE(secondsBetween(failures[0], failures[1]), 0.3);
    EXPECT_GE(secondsBetween(failures[1], failures[2]), 0.6);
}

TEST_F(SupervisorTest, ExhaustedWithoutStandardErrorNamesTheAttempts)
{
    // With no stderr line to quote, the message falls back to the number of attempts, where the
    // test above gets the last error line.
    core.setScenario({{"handshake", "exit_before_ready"}});
    auto supervisor = make();
    supervisor->start();
    ASSERT_TRUE(supervisor->waitForLoopExit(30));
    EXPECT_EQ(events.last(Kind::Exhausted)->message, "Core failed to start 3\u00d7.");
}

TEST_F(SupervisorTest, ARetryCanSucceed)
{
    // Each start takes the next entry of the sequence: the first core exits before its handshake,
    // the second has an empty scenario and behaves normally.
    core.setScenario({{"sequence", QJsonArray{QJsonObject{{"handshake", "exit_before_ready"}}, QJsonObject{}}}});
    auto supervisor = make();
    supervisor->start();
    ASSERT_TRUE(events.waitFor(Kind::Ready));
    EXPECT_EQ(events.kinds(), (std::vector{Kind::Starting, Kind::LaunchFailed, Kind::Ready}));
    // Success leaves no error behind from the failed attempt before it.
    EXPECT_EQ(supervisor->lastError(), std::nullopt);
    supervisor->requestStop();
    EXPECT_TRUE(supervisor->waitForLoopExit(30));
}

TEST_F(SupervisorTest, StopDuringBackoffEndsWithoutAnotherAttempt)
{
    core.setScenario({{"handshake", "exit_before_ready"}});
    auto timing = fastTiming();
    // The pause is longer than the 10 s allowed for the loop's exit below, so the test passes only
    // if the stop cuts the pause short.
    timing.backoffBaseSeconds = 30;
    auto supervisor = make(timing);
    supervisor->start();
    ASSERT_TRUE(events.waitFor(Kind::LaunchFailed));
    supervisor->requestStop();
    ASSERT_TRUE(supervisor->waitForLoopExit(10));
    // A stop during the pause is reported as Stopped, not as Exhausted.
    EXPECT_EQ(events.kinds(), (std::vector{Kind::Starting, Kind::LaunchFailed, Kind::Stopped}));
    EXPECT_EQ(core.starts().size(), 1);
}

TEST_F(SupervisorTest, FatalFailureEndsTheLoopAndALaterStartTriesAgain)
{
    // Captured by reference in the spawn target, so it is declared before the supervisor and
    // outlives it. Flipping it between two starts changes what the same supervisor finds.
    std::atomic<bool> pythonInstalled = false;
    CoreSupervisor supervisor(
        fastTiming(), QString("id"),
        [&]() -> std::expected<CoreSupervisor::SpawnSpec, CoreSupervisor::LaunchError> {
            if (!pythonInstalled)
                return std::unexpected(CoreSupervisor::LaunchError::pythonNotFound());
            return core.spawnSpec("id");
        },
        events.handler());
    supervisor.setShutdownRequest(shutdown.hook());

    supervisor.start();
    ASSERT_TRUE(supervisor.waitForLoopExit(10));
    const QString message = CoreSupervisor::LaunchError::pythonNotFound().message();
    // Said to be final: no attempt follows until the next start.
    EXPECT_EQ(events.events(), (std::vector{Event::starting(), Event::launchFailed(message, true)}));
    // A fatal failure ends in Stopped without an Exhausted event, unlike running out of attempts,
    // which ends in RestartExhausted.
    EXPECT_EQ(supervisor.state(), CoreSupervisor::State::Stopped);
    EXPECT_EQ(supervisor.lastError(), message);

    // The user fixes the cause and presses Start (or Restart, which starts when no loop runs).
    pythonInstalled = true;
    supervisor.start();
    ASSERT_TRUE(events.waitFor(Kind::Ready));
    // The recorder keeps the events of both starts, so the list begins with the two from the
    // failed one.
    EXPECT_EQ(events.kinds(), (std::vector{Kind::Starting, Kind::LaunchFailed, Kind::Starting, Kind::Ready}));
    supervisor.requestStop();
    EXPECT_TRUE(supervisor.waitForLoopExit(30));
}

TEST_F(SupervisorTest, CrashRelaunchesAtOnceWithTheLastErrorLine)
{
    // Each run lasts about 0.4 s, twice the 0.2 s set below as the stable limit.
    core.setScenario({{"crash_after", 0.4}, {"stderr_last_line", "RuntimeError: boom"}});
    auto timing = fastTiming();
    timing.stableRunSeconds = 0.2; // every run is stable: the unstable count goes back to zero each time
    auto supervisor = make(timing);
    supervisor->start();
    // A fifth Ready means four crashes have gone by. If they counted as short runs, the third
    // would have exhausted the supervisor and this wait would fail.
    ASSERT_TRUE(events.waitFor(Kind::Ready, 5));
    supervisor->requestStop();
    ASSERT_TRUE(supervisor->waitForLoopExit(30));

    const auto kinds = events.kinds();
    // Four full rounds of three events and the fifth Starting and Ready make at least 14. Just the
    // first ten are compared, because the stop may arrive before or after a further crash.
    ASSERT_GE(kinds.size(), 10u);
    EXPECT_EQ(std::vector(kinds.begin(), kinds.begin() + 10),
              (std::vector{Kind::Starting, Kind::Ready, Kind::Crashed, Kind::Starting, Kind::Ready, Kind::Crashed,
                           Kind::Starting, Kind::Ready, Kind::Crashed, Kind::Starting}));
    EXPECT_EQ(events.last(Kind::Crashed)->detail, "RuntimeError: boom");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), Kind::Exhausted), 0);
    for (int i = 0; i < int(core.starts().size()); ++i)
        EXPECT_FALSE(processRunning(startedPid(i)));
}

// The third short run ends in Exhausted in place of Crashed, so the list holds two crashes for
// three runs.
TEST_F(SupervisorTest, ThreeShortRunsExhaustAndTheCountSurvivesANewStart)
{
    core.setScenario({{"exit_at_once", true}}); // a clean exit counts like a crash
    auto supervisor = make();
    supervisor->start();
    ASSERT_TRUE(supervisor->waitForLoopExit(30));
    const QString message = "The core kept dying immediately after start (3 consecutive short runs). "
                            "Fix the reported error and press Restart.";
    EXPECT_EQ(events.kinds(), (std::vector{Kind::Starting, Kind::Ready, Kind::Crashed, Kind::Starting, Kind::Ready,
                                           Kind::Crashed, Kind::Starting, Kind::Ready, Kind::Exhausted}));
    EXPECT_EQ(events.last(Kind::Exhausted)->message, message);
    EXPECT_EQ(supervisor->lastError(), message);
    EXPECT_EQ(supervisor->connection(), std::nullopt);

    // One more short run is enough this time. Had the start reset the count, two Crashed events
    // would come before Exhausted.
    supervisor->start();
    ASSERT_TRUE(supervisor->waitForLoopExit(30));
    const auto kinds = events.kinds();
    EXPECT_EQ(std::vector(kinds.end() - 3, kinds.end()), (std::vector{Kind::Starting, Kind::Ready, Kind::Exhausted}));
}

TEST_F(SupervisorTest, StopSendsTheShutdownRequestAndTheCoreLeaves)
{
    auto supervisor = make();
    supervisor->start();
    ASSERT_TRUE(events.waitFor(Kind::Ready));
    supervisor->start(); // ignored while the loop runs
    supervisor->requestStop();
    ASSERT_TRUE(supervisor->waitForLoopExit(30));

    // The second start() left no trace: no further Starting here, and one process start at the end
    // of the test.
    EXPECT_EQ(events.kinds(), (std::vector{Kind::Starting, Kind::Ready, Kind::Stopped}));
    EXPECT_EQ(shutdown.calls, 1);
    // The hook receives the checkpoint timeout, which is a different setting from the grace period
    // after which the core is killed.
    EXPECT_EQ(shutdown.timeout, fastTiming().checkpointTimeoutSeconds);
    const auto requests = core.requests();
    // Guards the lookups of requests[0] below.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0]["method"], "POST");
    EXPECT_EQ(requests[0]["path"], "/shutdown");
    EXPECT_EQ(requests[0]["body"], "{}");
    EXPECT_EQ(requests[0]["authorized"], true);
    EXPECT_EQ(supervisor->state(), CoreSupervisor::State::Stopped);
    EXPECT_EQ(supervisor->lastError(), std::nullopt);
    EXPECT_FALSE(processRunning(startedPid(0)));
    EXPECT_EQ(core.starts().size(), 1);
}

TEST_F(SupervisorTest, CoreThatIgnoresShutdownIsKilledAfterTheGrace)
{
    core.setScenario({{"ignore_shutdown", true}});
    auto timing = fastTiming();
    // Kept short because this test has to sit through the whole grace period.
    timing.shutdownGraceSeconds = 0.5;
    auto supervisor = make(timing);
    supervisor->start();
    ASSERT_TRUE(events.waitFor(Kind::Ready));
    supervisor->requestStop();
    ASSERT_TRUE(supervisor->waitForLoopExit(30));
    // A core that had to be killed during a stop is still reported as Stopped, not as Crashed.
    EXPECT_EQ(events.kinds(), (std::vector{Kind::Starting, Kind::Ready, Kind::Stopped}));
    // The core was asked to leave before it was killed.
    EXPECT_EQ(core.requests().size(), 1);
    EXPECT_FALSE(processRunning(startedPid(0)));
}

TEST_F(SupervisorTest, RestartStopsAndLaunchesANewCoreInTheSameLoop)
{
    auto supervisor = make();
    supervisor->start();
    ASSERT_TRUE(events.waitFor(Kind::Ready));
    // Taken before the restart, so the new core's connection can be compared with it.
    const auto first = supervisor->connection();
    supervisor->requestRestart();
    // The number counts Ready events since the recorder was made, so 2 means the relaunched core.
    ASSERT_TRUE(events.waitFor(Kind::Ready, 2));
    EXPECT_EQ(events.kinds(), (std::vector{Kind::Starting, Kind::Ready, Kind::Stopped, Kind::Starting, Kind::Ready}));
    EXPECT_TRUE(supervisor->loopAlive());
    // The relaunch uses up the request. If it stayed set, the new core would be restarted as well.
    EXPECT_FALSE(supervisor->restartRequested());
    EXPECT_NE(supervisor->connection(), first);
    EXPECT_EQ(supervisor->connection()->launchID, "launch-id"); // the same identifier for every launch
    EXPECT_FALSE(processRunning(startedPid(0)));
    EXPECT_TRUE(processRunning(startedPid(1)));
    supervisor->requestStop();
    ASSERT_TRUE(supervisor->waitForLoopExit(30));
}

TEST_F(SupervisorTest, RestartDuringBackoffActsOnceTheNextCoreIsReady)
{
    core.setScenario({{"sequence", QJsonArray{QJsonObject{{"handshake", "exit_before_ready"}}, QJsonObject{}}}});
    auto timing = fastTiming();
    // Leaves time for the restart request to arrive while the loop is still pausing.
    timing.backoffBaseSeconds = 0.5;
    auto supervisor = make(timing);
    supervisor->start();
    ASSERT_TRUE(events.waitFor(Kind::LaunchFailed));
    supervisor->requestRestart();
    ASSERT_TRUE(events.waitFor(Kind::Ready, 2));
    // The request waits through the retry: the second core becomes ready, is stopped at once, and
    // a third takes its place.
    EXPECT_EQ(events.kinds(), (std::vector{Kind::Starting, Kind::LaunchFailed, Kind::Ready, Kind::Stopped,
                                           Kind::Starting, Kind::Ready}));
    // The failed start, the one that was stopped and its replacement. The third lies past the end
    // of the two-entry sequence and has to come up normally too.
    EXPECT_EQ(core.starts().size(), 3);
    supervisor->requestStop();
    ASSERT_TRUE(supervisor->waitForLoopExit(30));
}

// Neither request cancels the other. The relaunched core gets as far as Ready before the stop
// takes effect, and the loop then ends.
TEST_F(SupervisorTest, StopAndRestartTogetherRestartOnceThenStop)
{
    auto supervisor = make();
    supervisor->start();
    ASSERT_TRUE(events.waitFor(Kind::Ready));
    supervisor->requestRestart();
    supervisor->requestStop();
    ASSERT_TRUE(supervisor->waitForLoopExit(30));
    EXPECT_EQ(events.kinds(), (std::vector{Kind::Starting, Kind::Ready, Kind::Stopped, Kind::Starting, Kind::Ready,
                                           Kind::Stopped}));
}

TEST_F(SupervisorTest, ProcessesLeftBehindDoNotHoldUpAStop)
{
    // Two ways for a process to outlive the core. Each round has its own core and recorder, so
    // events and grandchildren are counted from zero.
    for (const char *grandchild : {"group", "setsid"}) {
        SCOPED_TRACE(grandchild);
        FakeCore local;
        local.setScenario({{"grandchild", grandchild}});
        EventRecorder recorded;
        auto timing = fastTiming();
        // The process left behind holds the pipe open, so its end may not come when the core
        // exits. This limit keeps the supervisor from waiting for it without end.
        timing.pipeDrainSeconds = 0.5;
        CoreSupervisor supervisor(timing, QString("id"), local.spawnTarget("id"), recorded.handler());
        supervisor.setShutdownRequest(shutdown.hook());
        supervisor.start();
        ASSERT_TRUE(recorded.waitFor(Kind::Ready));
        ASSERT_EQ(local.grandchildren().size(), 1);
        supervisor.requestStop();
        ASSERT_TRUE(supervisor.waitForLoopExit(30));
        EXPECT_EQ(recorded.kinds(), (std::vector{Kind::Starting, Kind::Ready, Kind::Stopped}));
        // Our read end is closed: the process that kept the pipe writes into nothing and ends.
        const pid_t left = local.grandchildren()[0];
        // Polled, because the process notices the closed pipe when it next writes, not at the
        // moment of the stop.
        EXPECT_TRUE(test::eventually([&] { return !processRunning(left); }));
    }
}

TEST_F(SupervisorTest, ProcessLeftInASessionOfItsOwnDoesNotHoldUpACrashOrAFailedLaunch)
{
    {
        SCOPED_TRACE("crash");
        FakeCore local;
        // Only the first core leaves a process behind and crashes; the second runs normally, so
        // reaching its Ready shows that the relaunch was not held up.
        local.setScenario({{"sequence", QJsonArray{QJsonObject{{"grandchild", "setsid"}, {"crash_after", 0.2}},
                                                   QJsonObject{}}}});
        EventRecorder recorded;
        auto timing = fastTiming();
        timing.pipeDrainSeconds = 0.5;
        CoreSupervisor supervisor(timing, QString("id"), local.spawnTarget("id"), recorded.handler());
        supervisor.setShutdownRequest(shutdown.hook());
        supervisor.start();
        ASSERT_TRUE(recorded.waitFor(Kind::Ready, 2));
        EXPECT_EQ(recorded.kinds(), (std::vector{Kind::Starting, Kind::Ready, Kind::Crashed, Kind::Starting, Kind::Ready}));
        supervisor.requestStop();
        ASSERT_TRUE(supervisor.waitForLoopExit(30));
    }
    {
        SCOPED_TRACE("failed launch");
        FakeCore local;
        local.setScenario({{"grandchild", "setsid"}, {"handshake", "exit_before_ready"}});
        EventRecorder recorded;
        auto timing = fastTiming();
        timing.pipeDrainSeconds = 0.5;
        // With a single attempt the first failure also exhausts the supervisor, and LaunchFailed
        // is still reported before Exhausted.
        timing.maxLaunchAttempts = 1;
        CoreSupervisor supervisor(timing, QString("id"), local.spawnTarget("id"), recorded.handler());
        supervisor.start();
        ASSERT_TRUE(supervisor.waitForLoopExit(30));
        EXPECT_EQ(recorded.kinds(), (std::vector{Kind::Starting, Kind::LaunchFailed, Kind::Exhausted}));
    }
}

TEST_F(SupervisorTest, FiftyLaunchStopCyclesLeaveNoDescriptorAndNoChild)
{
    auto supervisor = make();
    // A failed ASSERT returns from this lambda alone, not from the test, which is why the loop
    // below checks HasFatalFailure(). The argument is the running total of Ready events, so it has
    // to grow by one with each cycle.
    const auto cycle = [&](int n) {
        supervisor->start();
        ASSERT_TRUE(events.waitFor(Kind::Ready, n));
        supervisor->requestStop();
        ASSERT_TRUE(supervisor->waitForLoopExit(30));
    };
    cycle(1); // the first cycle may open what lives for the whole process
    const QSet<QString> before = test::openDescriptors();
    // Runs cycles 2 to 51, the 50 that are measured; with the first one that makes the 51 Stopped
    // events checked below.
    for (int n = 2; n <= 51; ++n) {
        cycle(n);
        if (HasFatalFailure())
            return;
    }
    EXPECT_TRUE(test::noDescriptorOpenedSince(before)) << "after 50 cycles";
    EXPECT_EQ(events.times(Kind::Stopped).size(), 51u);
    // Cleared so that ECHILD can only come from the call below. That call would return 0 for a
    // child still running and a process id for a zombie.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1); // no child left, not even a zombie
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(SupervisorTest, WaitForLoopExitAndDestruction)
{
    auto supervisor = make();
    EXPECT_TRUE(supervisor->waitForLoopExit(0)); // no loop
    EXPECT_FALSE(supervisor->loopAlive());
    EXPECT_EQ(supervisor->currentStderrText(), QString());

    core.setScenario({{"ignore_shutdown", true}});
    supervisor->start();
    ASSERT_TRUE(events.waitFor(Kind::Ready));
    // False means that the time ran out with the loop still alive.
    EXPECT_FALSE(supervisor->waitForLoopExit(0.2)); // a running core is not stopped by waiting
    // This core ignores the shutdown request, so destruction has to go as far as killing it. The
    // process is checked right after, without polling.
    supervisor.reset(); // destruction stops the core
    EXPECT_FALSE(processRunning(startedPid(0)));
}

// The loop's end as a future: finished when no loop runs, left running by a restart, finished by the stop and
// by destruction; each loop has its own.
TEST_F(SupervisorTest, TheLoopsEndIsAFutureOfEachLoop)
{
    auto supervisor = make();
    EXPECT_TRUE(supervisor->loopEnded().isFinished()) << "no loop";

    supervisor->start();
    // Taken from the running loop, so the restart below is judged against the future of the loop
    // it happens in.
    const QFuture<void> first = supervisor->loopEnded();
    ASSERT_TRUE(events.waitFor(Kind::Ready));
    supervisor->requestRestart();
    ASSERT_TRUE(events.waitFor(Kind::Ready, 2));
    EXPECT_FALSE(first.isFinished()) << "a restart goes on in the same loop";

    supervisor->requestStop();
    ASSERT_TRUE(test::eventually([&] { return first.isFinished(); }));
    EXPECT_FALSE(supervisor->loopAlive()) << "finished with the loop, not before";
    // The future ends by finishing, not by being cancelled, so code waiting on it sees a normal
    // end.
    EXPECT_FALSE(first.isCanceled());

    supervisor->start();
    const QFuture<void> second = supervisor->loopEnded();
    EXPECT_FALSE(second.isFinished()) << "the next loop's end, not the last one's";
    // The third Ready overall: the first loop produced two, one of them by its restart.
    ASSERT_TRUE(events.waitFor(Kind::Ready, 3));
    supervisor.reset();
    // Checked without polling: the loop must have ended by the time the destructor returns.
    EXPECT_TRUE(second.isFinished()) << "destruction ends the loop";
}
