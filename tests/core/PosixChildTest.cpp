#include "core/FDDrain.h"
#include "core/PosixChild.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

#include <csignal>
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

TEST(PosixChild, MissingExecutableFailsWithTheSpawnErrorAndLeaksNothing)
{
    const auto before = QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot).size();
    const auto child = PosixChild::spawn("/nonexistent/python3", {}, {}, {});
    ASSERT_FALSE(child);
    EXPECT_EQ(child.error().kind, PosixChild::SpawnFailure::Kind::Spawn);
    EXPECT_EQ(child.error().errorNumber, ENOENT);
    EXPECT_EQ(child.error().message(), "spawn /nonexistent/python3 failed (errno 2)");
    EXPECT_EQ(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot).size(), before);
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return sleeper->pollExit().has_value(); }, 10000));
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
