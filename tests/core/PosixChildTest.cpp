#include "core/FDDrain.h"
#include "support/Eventually.h"
#include "core/PosixChild.h"
#include "support/FakeCore.h"
#include "support/OpenDescriptors.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

#include <csignal>
#include <memory>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

using namespace quorvanta;
using namespace std::chrono_literals;

namespace {

std::unique_ptr<PosixChild> spawnShell(const QString &script, std::optional<QString> directory = {},
                                       QMap<QString, QString> environment = {{"PATH", "/usr/bin:/bin"}})
{
    auto child = PosixChild::spawn("/bin/sh", {"-c", script}, directory, environment);
    EXPECT_TRUE(child.has_value());
    return child ? std::move(*child) : nullptr;
}

// Everything the child writes on standard output, read to the end.
QString outputOf(PosixChild &child)
{
    FDDrain out(child.stdoutFD());
    EXPECT_TRUE(out.join(10s));
    child.exitStatus();
    return out.ringText();
}

pid_t processGroupOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 2 ? fields[2].toInt() : -1;
}

} // namespace

TEST(PosixChild, ExitIsDecoded)
{
    const std::pair<const char *, ChildExit> cases[] = {
        {"exit 0", {true, 0, false}},
        {"exit 3", {false, 3, false}},
        {"kill -9 $$", {false, -1, true}},
        {"kill -15 $$", {false, -1, true}},
    };
    for (const auto &[script, expected] : cases) {
        SCOPED_TRACE(script);
        auto child = spawnShell(script);
        ASSERT_TRUE(child);
        EXPECT_EQ(child->exitStatus(), expected);
        EXPECT_EQ(child->pollExit(), expected); // recorded once, read again
    }
}

// Launched by something that ignores child-exit signals (or asks for no zombies), this process inherits that
// through exec, and the system would reap each child itself: its exit never reported, a crashed core unnoticed and
// a stop waiting out its grace period. The exit is still reported; an ignored disposition is back to the default
// and a handler someone installed stays, without the no-zombie flag.
namespace {
void countChildSignal(int) {}
} // namespace

TEST(PosixChild, ExitIsReportedWhenTheLauncherLeftChildExitsIgnored)
{
    struct sigaction before = {};
    ASSERT_EQ(::sigaction(SIGCHLD, nullptr, &before), 0);
    // Put back however the test ends, so that no later test runs with child exits ignored.
    const std::unique_ptr<struct sigaction, void (*)(struct sigaction *)> restore(
        &before, [](struct sigaction *saved) { ::sigaction(SIGCHLD, saved, nullptr); });
    const struct
    {
        const char *name;
        void (*handler)(int);
        int flags;
    } cases[] = {
        {"ignored", SIG_IGN, 0},
        {"ignored, no zombies", SIG_IGN, SA_NOCLDWAIT},
        {"a handler, no zombies", countChildSignal, SA_NOCLDWAIT | SA_RESTART},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        struct sigaction inherited = {};
        inherited.sa_handler = c.handler;
        inherited.sa_flags = c.flags;
        sigemptyset(&inherited.sa_mask);
        ASSERT_EQ(::sigaction(SIGCHLD, &inherited, nullptr), 0);

        auto quick = spawnShell("exit 3");
        ASSERT_TRUE(quick);
        EXPECT_EQ(quick->exitStatus(), (ChildExit{false, 3, false}));
        auto later = spawnShell("sleep 0.2; exit 4"); // as the supervisor watches a running core
        ASSERT_TRUE(later);
        ASSERT_TRUE(test::eventually([&] { return later->pollExit().has_value(); })) << "the exit was lost";
        EXPECT_EQ(later->pollExit(), (ChildExit{false, 4, false}));

        struct sigaction now = {};
        ASSERT_EQ(::sigaction(SIGCHLD, nullptr, &now), 0);
        EXPECT_EQ(now.sa_flags & SA_NOCLDWAIT, 0);
        EXPECT_EQ(now.sa_handler, c.handler == SIG_IGN ? SIG_DFL : c.handler);
    }
}

TEST(PosixChild, MissingExecutableFailsWithTheSpawnErrorAndLeaksNothing)
{
    const QSet<QString> before = test::openDescriptors();
    const auto child = PosixChild::spawn("/nonexistent/python3", {}, {}, {});
    ASSERT_FALSE(child);
    EXPECT_EQ(child.error().kind, PosixChild::SpawnFailure::Kind::Spawn);
    EXPECT_EQ(child.error().errorNumber, ENOENT);
    EXPECT_EQ(child.error().message(), "spawn /nonexistent/python3 failed (errno 2)");
    EXPECT_TRUE(test::noDescriptorOpenedSince(before));
}

TEST(PosixChild, PollExitOnARunningChildReapsAnewEachTime)
{
    auto child = spawnShell("read line || exit 7; exit 5"); // stdin is /dev/null: read meets its end at once
    ASSERT_TRUE(child);
    EXPECT_EQ(child->exitStatus(), (ChildExit{false, 7, false}));

    auto sleeper = spawnShell("sleep 0.3; exit 4");
    ASSERT_TRUE(sleeper);
    EXPECT_EQ(sleeper->pollExit(), std::nullopt);
    EXPECT_EQ(sleeper->pollExit(), std::nullopt);
    ASSERT_TRUE(test::eventually([&] { return sleeper->pollExit().has_value(); }));
    EXPECT_EQ(sleeper->pollExit(), (ChildExit{false, 4, false}));
}

TEST(PosixChild, ChildGetsExactlyItsEnvironmentDirectoryAndOwnGroup)
{
    QTemporaryDir directory;
    auto child = spawnShell("echo \"$PWD\"; env | sort; exit 0", directory.path(), {{"PATH", "/usr/bin:/bin"}, {"A", "1 2"}});
    ASSERT_TRUE(child);
    const QStringList lines = outputOf(*child).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(QDir(lines[0]).canonicalPath(), QDir(directory.path()).canonicalPath());
    EXPECT_THAT(lines.mid(1), ::testing::IsSupersetOf({QStringLiteral("A=1 2"), QStringLiteral("PATH=/usr/bin:/bin")}));
    for (const QString &line : lines.mid(1))
        EXPECT_TRUE(line.startsWith("A=") || line.startsWith("PATH=") || line.startsWith("PWD=") ||
                    line.startsWith("SHLVL=") || line.startsWith("_="))
            << line.toStdString(); // the shell adds only its own
}

TEST(PosixChild, LeadsANewProcessGroup)
{
    auto child = spawnShell("sleep 5");
    ASSERT_TRUE(child);
    EXPECT_EQ(processGroupOf(child->pid()), child->pid());
    EXPECT_NE(child->pid(), ::getpgrp());
    EXPECT_TRUE(child->killGroupAndWait());
}

TEST(PosixChild, NoDescriptorOfOursReachesTheChild)
{
    const int inheritable = ::open("/dev/null", O_RDONLY); // deliberately without close-on-exec
    ASSERT_GE(inheritable, 3);
    auto child = PosixChild::spawn(
        "python3",
        {"-c", "import os\nfds=[]\nfor fd in range(1024):\n  try: os.fstat(fd); fds.append(fd)\n  except OSError: pass\nprint(fds)"},
        {}, {{"PATH", qEnvironmentVariable("PATH")}});
    ::close(inheritable);
    ASSERT_TRUE(child);
    EXPECT_EQ(outputOf(**child).trimmed(), "[0, 1, 2]");
}

TEST(PosixChild, KillGroupTakesTheWholeGroupAndEndsThePipes)
{
    auto child = spawnShell("sleep 30 & sleep 30");
    ASSERT_TRUE(child);
    FDDrain out(child->stdoutFD());
    EXPECT_TRUE(child->killGroupAndWait());
    EXPECT_TRUE(child->exitStatus().signaled);
    EXPECT_TRUE(out.join(10s)); // the background sleep held the pipe too
}

TEST(PosixChild, WaitGroupGoneGivesUpOnALivingGroup)
{
    auto child = spawnShell("sleep 30");
    ASSERT_TRUE(child);
    EXPECT_FALSE(child->waitGroupGone({10ms, 3}));
    EXPECT_EQ(child->pollExit(), std::nullopt);
    EXPECT_TRUE(child->killGroupAndWait({10ms, 500}));
}

namespace {

// Launches `sleep 300` from a thread of its own that ends before this returns.
std::unique_ptr<PosixChild> spawnFromEndedThread()
{
    std::unique_ptr<PosixChild> sleeper;
    std::thread([&] {
        auto child = PosixChild::spawn("sleep", {"300"}, {}, {{"PATH", "/usr/bin:/bin"}});
        if (child)
            sleeper = std::move(*child);
    }).join();
    return sleeper;
}

const char parentDeathPidFile[] = "QUORVANTA_TEST_PARENT_DEATH_PID_FILE";

} // namespace

TEST(PosixChild, OutlivesTheThreadThatLaunchedIt)
{
    auto sleeper = spawnFromEndedThread();
    ASSERT_TRUE(sleeper);
    QTest::qWait(300); // a time in which nothing may happen: a parent-death signal tied to the ended thread lands
    EXPECT_EQ(sleeper->pollExit(), std::nullopt);
    EXPECT_TRUE(test::processRunning(sleeper->pid()));
    EXPECT_TRUE(sleeper->killGroupAndWait());
}

// The parent of ParentKilledTakesItsChildAlong: launches a child from a thread that ends, writes the child's pid
// to the file the variable names and waits to be killed. Skipped when run on its own.
TEST(PosixChild, DISABLED_ParentThatLaunchesAndWaits)
{
    const QString pidFile = qEnvironmentVariable(parentDeathPidFile);
    if (pidFile.isEmpty())
        GTEST_SKIP() << "only run as the parent of ParentKilledTakesItsChildAlong";
    auto sleeper = spawnFromEndedThread();
    ASSERT_TRUE(sleeper);
    QFile file(pidFile + ".part");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(sleeper->pid()));
    file.close();
    ASSERT_TRUE(QFile::rename(pidFile + ".part", pidFile));
    std::this_thread::sleep_for(120s); // killed by the test that launched it long before this ends
}

TEST(PosixChild, ParentKilledTakesItsChildAlong)
{
    // The parent is this test binary again, running only the test above, launched the way the core is.
    QTemporaryDir scratch;
    const QString pidFile = scratch.filePath("child.pid");
    QMap<QString, QString> environment;
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (const QString &name : own.keys()) {
        if (!name.startsWith("GTEST_"))
            environment.insert(name, own.value(name));
    }
    environment.insert(parentDeathPidFile, pidFile);
    auto parent = PosixChild::spawn(QFile::symLinkTarget("/proc/self/exe"),
                                    {"--gtest_filter=PosixChild.DISABLED_ParentThatLaunchesAndWaits",
                                     "--gtest_also_run_disabled_tests"},
                                    {}, environment);
    ASSERT_TRUE(parent);
    FDDrain parentOut((*parent)->stdoutFD());
    FDDrain parentErr((*parent)->stderrFD());
    ASSERT_TRUE(test::eventually([&] { return QFile::exists(pidFile) || (*parent)->pollExit(); }));
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << parentOut.ringText().toStdString() << parentErr.ringText().toStdString();
    const pid_t child = file.readAll().toInt();
    ASSERT_GT(child, 0);
    EXPECT_TRUE(test::processRunning(child)); // the ended launching thread did not take it

    ::kill((*parent)->pid(), SIGKILL); // no orderly stop of anything
    EXPECT_TRUE((*parent)->exitStatus().signaled);
    EXPECT_TRUE(test::eventually([&] { return !test::processRunning(child); }));
    if (test::processRunning(child))
        ::kill(child, SIGKILL);
    (*parent)->killGroupAndWait();
}
