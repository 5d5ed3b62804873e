// One launch attempt against the fake core: the spawn specification, the handshake and its failures.
#include "EventRecorder.h"
#include "support/Eventually.h"
#include "support/FakeCore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvanta;
using namespace quorvanta::test;
using Kind = CoreSupervisor::Event::Kind;

namespace {

// A clock that stands still until released and then runs at the system's pace: a deadline counted from a moment
// the test chooses (once the core has started), not from a launch a loaded machine may still be working through.
class HeldClock final : public Clock
{
public:
    // Wall-clock time is not held: a date read from this clock is the real one even before
    // release().
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    // Time goes on from m_held without a jump over the wait. Made at 0 s, released at 5 s and read
    // at 6 s, the clock gives m_held + (6 - 5), which is 1 s after m_held and not 6 s.
    std::chrono::steady_clock::time_point steadyNow() const override
    {
        // Acquire pairs with the release store in release(): a thread that reads true here also
        // sees the m_releasedAt written before it, which is a plain field with no lock of its own.
        if (!m_running.load(std::memory_order_acquire))
            return m_held;
        return m_held + (std::chrono::steady_clock::now() - m_releasedAt);
    }
    // A second call changes nothing, since moving m_releasedAt forward would make steadyNow() go
    // backwards. The check and the store are separate steps, so the calls have to come from one
    // thread, as they do here.
    void release()
    {
        if (m_running.load(std::memory_order_relaxed))
            return;
        // Has to come before the store of the flag. Otherwise a reader could find the flag set
        // while m_releasedAt is still the clock's epoch, and add a huge span to m_held.
        m_releasedAt = std::chrono::steady_clock::now();
        m_running.store(true, std::memory_order_release);
    }

private:
    const std::chrono::steady_clock::time_point m_held = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_releasedAt{};
    std::atomic<bool> m_running{false};
};

} // namespace

TEST(SpawnSpec, MinimalEnvironmentAndCommandLine)
{
    FakeCore core;
    ASSERT_TRUE(core.isValid());
    QProcessEnvironment app;
    app.insert("PATH", "/usr/bin");
    app.insert("HOME", "/home/u");
    app.insert("SECRET_TOKEN", "must-not-leak");
    const QString data = core.dataDir() + "/nested/data";

    // The data folder lies two levels below dataDir() and the test does not make it, so the call
    // has to create the missing parent as well.
    auto spec = CoreSupervisor::makeSpawnSpec("id-1", core.runtimeRoot(), data, core.python(), app);
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->executable, core.python());
    EXPECT_EQ(spec->arguments, QStringList({"-m", "quorvanta", "--launch-id", "id-1"}));
    EXPECT_EQ(spec->workingDirectory, core.runtimeRoot());
    // The whole map is compared, so a variable passed on by mistake fails the test just as a
    // missing one does. SECRET_TOKEN is there to show the first.
    EXPECT_EQ(spec->environment, (QMap<QString, QString>{{"PATH", "/usr/bin"},
                                                         {"HOME", "/home/u"},
                                                         {"QUORVANTA_DATA_DIR", data},
                                                         {"PYTHONDONTWRITEBYTECODE", "1"}}));
    EXPECT_TRUE(QFileInfo(data).isDir());
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(data).constData(), &info), 0);
    // st_mode also holds the file type, and the mask leaves just the permission bits. A folder
    // made with mode 0777 under a umask of 022 would give 0755 here.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Without PATH and HOME in the application's environment, neither is passed; with site-packages, the
    // interpreter's search path is the root and that folder.
    QDir(core.runtimeRoot()).mkdir("site-packages");
    // The data folder exists by now, so this call also shows that a folder left by an earlier
    // launch is accepted.
    spec = CoreSupervisor::makeSpawnSpec("id-1", core.runtimeRoot(), data, core.python(), QProcessEnvironment());
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->environment, (QMap<QString, QString>{{"QUORVANTA_DATA_DIR", data},
                                                         {"PYTHONDONTWRITEBYTECODE", "1"},
                                                         {"PYTHONPATH", core.runtimeRoot() + ":" + core.runtimeRoot() + "/site-packages"},
                                                         {"PYTHONNOUSERSITE", "1"}}));
}

TEST(SpawnSpec, FatalFailures)
{
    FakeCore core;
    const QString data = core.dataDir() + "/never";
    // The interpreter is looked for before the data folder is made. With the steps the other way
    // round, a launch that cannot succeed would leave an empty folder behind.
    auto spec = CoreSupervisor::makeSpawnSpec("id", core.runtimeRoot(), data, core.runtimeRoot() + "/.venv/bin/none",
                                              QProcessEnvironment());
    ASSERT_FALSE(spec);
    EXPECT_EQ(spec.error(), CoreSupervisor::LaunchError::pythonNotFound());
    EXPECT_FALSE(QFileInfo::exists(data)); // the data directory is not touched

    // A plain file where a parent folder is needed makes the creation fail with ENOTDIR whoever
    // runs the test. A folder without write permission would not stop root.
    QFile blocker(core.dataDir() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    spec = CoreSupervisor::makeSpawnSpec("id", core.runtimeRoot(), blocker.fileName() + "/data", core.python(),
                                         QProcessEnvironment());
    ASSERT_FALSE(spec);
    EXPECT_EQ(spec.error().kind, CoreSupervisor::LaunchError::Kind::Fatal);
    EXPECT_EQ(spec.error().message(), "Could not create Quorvanta data directory: Not a directory");
}

TEST(CoreLaunch, HandshakeGivesTheConnectionAndTheCoreSeesOnlyWhatWeGive)
{
    FakeCore core;
    ASSERT_TRUE(core.isValid());
    EventRecorder events;
    const int inheritable = ::open("/dev/null", O_RDONLY); // without close-on-exec: must not reach the core
    {
        // The supervisor has a block of its own, so the inheritable descriptor stays open for its
        // whole life and is closed after it is gone.
        CoreSupervisor supervisor(fastTiming(), QString("launch-7"), core.spawnTarget("launch-7"), events.handler());
        supervisor.start();
        ASSERT_TRUE(events.waitFor(Kind::Ready));
        const auto connection = *events.last(Kind::Ready)->connection;
        EXPECT_EQ(connection.launchID, "launch-7");
        EXPECT_GE(connection.token.size(), 20);
        EXPECT_EQ(supervisor.connection(), connection);
        EXPECT_EQ(supervisor.state(), CoreSupervisor::State::Ready);
        EXPECT_EQ(events.kinds(), (std::vector{Kind::Starting, Kind::Ready}));
        // The stop is a request. The wait makes sure the supervisor's loop has ended before the
        // supervisor is destroyed and the start records are read.
        supervisor.requestStop();
        EXPECT_TRUE(supervisor.waitForLoopExit(30));
    }
    ::close(inheritable);

    const auto starts = core.starts();
    ASSERT_EQ(starts.size(), 1);
    const QJsonObject start = starts[0];
    // The core's start record lists the descriptors it found open: the three standard ones, so the
    // inheritable one was closed on the way.
    EXPECT_EQ(start["fds"].toArray(), QJsonArray({0, 1, 2}));
    // Equal ids mean that the core leads a process group of its own. A signal sent to that group
    // reaches the children that stay in it, but not the test process.
    EXPECT_EQ(start["pgid"], start["pid"]);
    EXPECT_EQ(start["launch_id"], "launch-7");
    // The system reports a working directory with its symbolic links resolved, while the root may
    // be written through one. canonicalPath() brings both to the same form.
    EXPECT_EQ(QDir(start["cwd"].toString()).canonicalPath(), QDir(core.runtimeRoot()).canonicalPath());
    QStringList names = start["env"].toObject().keys();
    names.removeAll("LC_CTYPE"); // the interpreter may set its locale itself
    names.sort();
    QStringList expected{"PATH", "QUORVANTA_DATA_DIR", "PYTHONDONTWRITEBYTECODE"};
    // HOME is handed over only when the application has it, so the expectation follows the
    // environment the tests run in.
    if (qEnvironmentVariableIsSet("HOME"))
        expected << "HOME";
    expected.sort();
    EXPECT_EQ(names, expected);
}

TEST(CoreLaunch, EachHandshakeFailureHasItsMessage)
{
    struct Case
    {
        const char *handshake;
        QString message;
        // Only the cases that wait for the watchdog get a short one.
        double watchdogSeconds = 30;
    };
    // The 2.5 s watchdog is told as "2s" in the message. The other cases fail through what the
    // core prints or by its exit, and keep the 30 s so that a slow machine does not turn them into
    // a timeout.
    const Case cases[] = {
        {"crlf", "Core started but did not complete its handshake within 2s.", 2.5},
        {"never_ready", "Core started but did not complete its handshake within 2s.", 2.5},
        {"missing_port", "Core handshake was incomplete at QUORVANTA_READY."},
        {"bad_port", "Core handshake was incomplete at QUORVANTA_READY."},
        // A number beyond the range of ports is never narrowed into one (this one would wrap to 8080).
        {"port=4294975376", "Core announced port 4294975376, which is not between 1 and 65535."},
        {"port=0", "Core announced port 0, which is not between 1 and 65535."},
        {"ready_first", "Core handshake was incomplete at QUORVANTA_READY."},
        {"exit_before_ready", "Core exited before completing its handshake."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.handshake);
        FakeCore core;
        core.setScenario({{"handshake", c.handshake}});
        EventRecorder events;
        auto timing = fastTiming();
        timing.handshakeWatchdogSeconds = c.watchdogSeconds;
        // With one attempt the events are exactly a start, one failure and the exhaustion. A
        // second attempt would add a failure and another start record.
        timing.maxLaunchAttempts = 1;
        // The supervisor's time runs once the core has started: a loaded machine may take longer than the
        // watchdog to bring the interpreter up, and the watchdog would then end a core that never ran.
        HeldClock clock;
        // The supervisor has to read the same clock object that release() acts on, so the clock is
        // declared first and outlives it.
        CoreSupervisor supervisor(timing, QString("id"), core.spawnTarget("id"), events.handler(), clock);
        supervisor.start();
        // A start record is the sign that the interpreter is up. This wait runs on real time,
        // which the held clock does not touch, so it uses up none of the watchdog's 2.5 s.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !core.starts().isEmpty(); }, 120000)) << "the core never started";
        clock.release();
        ASSERT_TRUE(supervisor.waitForLoopExit(60));
        EXPECT_EQ(events.events(), (std::vector{CoreSupervisor::Event::starting(),
                                                CoreSupervisor::Event::launchFailed(c.message),
                                                CoreSupervisor::Event::exhausted("Core failed to start 1\u00d7.")}));
        // A failed attempt leaves no process behind.
        ASSERT_EQ(core.starts().size(), 1);
        EXPECT_FALSE(processRunning(core.starts()[0]["pid"].toInt()));
    }
}

TEST(CoreLaunch, SpawnFailureIsRetryableAndAThrowingTargetIsFatal)
{
    EventRecorder events;
    auto timing = fastTiming();
    timing.maxLaunchAttempts = 2;
    CoreSupervisor missing(timing, QString("id"),
                           [] { return CoreSupervisor::SpawnSpec{"/nonexistent/python", {}, {}, {}}; },
                           events.handler());
    missing.start();
    ASSERT_TRUE(missing.waitForLoopExit(30));
    // errno 2 is ENOENT: there is no file at the path to run.
    const QString message = "Could not launch core: spawn /nonexistent/python failed (errno 2)";
    // Two attempts give two failures but a single Starting event, and the last message carries the
    // number of attempts.
    EXPECT_EQ(events.events(),
              (std::vector{CoreSupervisor::Event::starting(), CoreSupervisor::Event::launchFailed(message),
                           CoreSupervisor::Event::launchFailed(message),
                           CoreSupervisor::Event::exhausted("Core failed to start 2\u00d7.")}));

    EventRecorder thrown;
    // The return type is spelled out because the body returns nothing: it would otherwise be
    // deduced as void and not fit a spawn target.
    CoreSupervisor throwing(
        timing, QString("id"),
        []() -> std::expected<CoreSupervisor::SpawnSpec, CoreSupervisor::LaunchError> {
            throw std::runtime_error("no");
        },
        thrown.handler());
    throwing.start();
    ASSERT_TRUE(throwing.waitForLoopExit(30));
    // The exception's text is not passed on; the failure is told as a missing interpreter.
    // Although two attempts are allowed, there is neither a second failure nor an Exhausted event.
    EXPECT_EQ(thrown.events(),
              (std::vector{CoreSupervisor::Event::starting(),
                           CoreSupervisor::Event::launchFailed(CoreSupervisor::LaunchError::pythonNotFound().message(),
                                                               true)}));
}

TEST(CoreLaunch, ReadyLinePrintedJustBeforeExitStillCounts)
{
    FakeCore core;
    core.setScenario({{"exit_at_once", true}});
    EventRecorder events;
    auto timing = fastTiming();
    // With a limit of one unstable run, the exit right after the handshake leads to Exhausted at
    // once. A higher limit would allow a restart and with it more events.
    timing.maxUnstableRuns = 1;
    CoreSupervisor supervisor(timing, QString("id"), core.spawnTarget("id"), events.handler());
    supervisor.start();
    ASSERT_TRUE(supervisor.waitForLoopExit(30));
    EXPECT_EQ(events.kinds(), (std::vector{Kind::Starting, Kind::Ready, Kind::Exhausted}));
}

TEST(CoreLaunch, FloodedStandardErrorKeepsTheNewestBytes)
{
    FakeCore core;
    core.setScenario({{"stderr_flood", 200000}});
    EventRecorder events;
    CoreSupervisor supervisor(fastTiming(), QString("id"), core.spawnTarget("id"), events.handler());
    supervisor.start();
    ASSERT_TRUE(events.waitFor(Kind::Ready));
    QString text;
    // The whole flood was written before the handshake; the drain may still be reading its end.
    ASSERT_TRUE(test::eventually([&] {
        // The text is captured by reference, so the value of the last poll stays for the size
        // check and for the comparison with the tail after the exit.
        text = supervisor.currentStderrText();
        return text.endsWith("flood line 011111\n");
    })) << text.right(40).toStdString();
    // The limit counts bytes, not lines. The awaited line has 18 bytes and 32768 = 1820 * 18 + 8,
    // so with lines of that length the kept text begins with the last 8 bytes of a cut one.
    EXPECT_EQ(text.toUtf8().size(), 32768);
    supervisor.requestStop();
    ASSERT_TRUE(supervisor.waitForLoopExit(30));
    // The tail stays readable after the loop has ended, and stopping the core neither adds to it
    // nor clears it.
    EXPECT_EQ(supervisor.stderrTail(), text);
}
