// A launch on a data folder: it runs, or hands itself to the application holding the folder, or says why it cannot;
// a launch while the holder quits waits for it to end and then runs; the folder's lock is the user's alone, and a
// folder that cannot hold it still gets one launch. Run on the test session's bus, each case with a bus name of its
// own; the holders are launches or their parts in this process, or a stand-in on a connection of its own.

#include "app/shell/Launch.h"
#include "support/Eventually.h"
#include "app/shell/SingleInstance.h"
#include "support/TestFiles.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QAbstractButton>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvanta::testing {

namespace {

using namespace std::chrono_literals;

// A bus name of its own per case: the shards of this binary share the session bus.
ApplicationBusName launchBusName()
{
    static int made = 0;
    return {QStringLiteral("in.quorvanta.test.Launch.p%1.n%2").arg(::getpid()).arg(++made)};
}

LaunchHandover::Timing launchTiming(std::chrono::milliseconds ownerWait = 10s)
{
    LaunchHandover::Timing timing;
    timing.retry = 20ms;
    timing.ownerWait = ownerWait;
    timing.quitWait = 20s;
    timing.callTimeout = 20s;
    return timing;
}

// The application a launch makes: what it was asked, and whether it says it is quitting.
struct LaunchedApp
{
    int made = 0;
    int shown = 0;
    int quittingAsked = 0;
    bool quitting = false;

    Launch::MakeApplication maker()
    {
        return [this] {
            ++made;
            return Launch::Application{std::make_unique<QObject>(), [this] { ++shown; },
                                       [this] {
                                           ++quittingAsked;
                                           return quitting;
                                       }};
        };
    }
};

bool busNameOwned(const QString &name)
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
}

// Counts the times the lock file is opened: each look a launch takes at the lock opens it once.
class LockLooks
{
public:
    explicit LockLooks(const QString &file) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_fd, QFile::encodeName(file).constData(), IN_OPEN);
    }
    ~LockLooks() { ::close(m_fd); }
    LockLooks(const LockLooks &) = delete;
    LockLooks &operator=(const LockLooks &) = delete;

    int count()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                ++m_count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return m_count;
    }

private:
    int m_fd;
    int m_count = 0;
};

// The part of an application that holds a folder: its lock and its service on the bus.
struct FolderHolder
{
    std::optional<DataFolderLock> lock;
    std::unique_ptr<ActivationService> service;
    LaunchedApp app;

    FolderHolder(const ApplicationBusName &name, const QString &folder, bool onBus)
    {
        auto taken = DataFolderLock::take(folder);
        if (auto *held = std::get_if<DataFolderLock>(&taken))
            lock.emplace(std::move(*held));
        if (!onBus)
            return;
        service = std::make_unique<ActivationService>(
            name, folder,
            ActivationService::Handlers{[this] { ++app.shown; },
                                        [this] {
                                            ++app.quittingAsked;
                                            return app.quitting;
                                        }});
        service->publish();
    }
};

// A holder that takes a call and never answers it, on a connection of its own that it can leave the bus with.
class SilentHolder final : public QDBusVirtualObject
{
public:
    SilentHolder(const ApplicationBusName &name, QString connection)
        : m_connection(std::move(connection)),
          m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connection))
    {
        m_bus->registerVirtualObject(name.objectPath(), this);
        m_bus->registerService(name.id);
    }
    // Ends as a process does: its connection closes with the call unanswered.
    void leaveBus()
    {
        m_bus.reset();
        QDBusConnection::disconnectFromBus(m_connection);
    }

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        if (message.member() == QLatin1String("Activate"))
            ++calls;
        return true; // taken, and never answered
    }

    std::atomic<int> calls = 0;

private:
    QString m_connection;
    std::optional<QDBusConnection> m_bus;
};

class LaunchTest : public ::testing::Test
{
protected:
    QTemporaryDir root;
    QString folder = root.filePath(QStringLiteral("data"));
    ApplicationBusName name = launchBusName();
};

TEST_F(LaunchTest, RunsOnAFreeFolderAndASecondLaunchRaisesItsWindowByEitherName)
{
    struct Case
    {
        const char *what;
        QString second;
    };
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::symlink(QFile::encodeName(folder).constData(), QFile::encodeName(root.filePath("link")).constData()), 0);
    const Case cases[] = {{"the same name", folder}, {"a link to it", root.filePath(QStringLiteral("link"))}};

    LaunchedApp first;
    Launch running(name, folder, first.maker(), launchTiming());
    running.start();
    EXPECT_EQ(running.outcome(), Launch::Outcome::running);
    EXPECT_EQ(first.made, 1);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int shownBefore = first.shown;
        LaunchedApp second;
        Launch launch(name, c.second, second.maker(), launchTiming());
        QSignalSpy ended(&launch, &Launch::ended);
        launch.start();
        ASSERT_TRUE(test::eventually([&] { return !ended.isEmpty(); }));
        EXPECT_EQ(launch.outcome(), Launch::Outcome::handedOver);
        EXPECT_EQ(ended.first().first().toInt(), 0);
        EXPECT_EQ(second.made, 0) << "a second application was made";
        EXPECT_EQ(launch.refusal(), nullptr);
        EXPECT_EQ(first.shown, shownBefore + 1) << "the running one's window was not shown";
    }
}

TEST_F(LaunchTest, RefusedWhenTheHolderCannotBeAskedSaysWhyAndEndsOnceTold)
{
    // Held by an application on another bus: nothing here answers for the name.
    auto held = DataFolderLock::take(folder);
    ASSERT_TRUE(std::holds_alternative<DataFolderLock>(held));

    LaunchedApp app;
    Launch launch(name, folder, app.maker(), launchTiming(200ms));
    QSignalSpy ended(&launch, &Launch::ended);
    launch.start();
    ASSERT_TRUE(test::eventually([&] { return launch.outcome() != Launch::Outcome::deciding; }));
    EXPECT_EQ(launch.outcome(), Launch::Outcome::refused);
    EXPECT_EQ(app.made, 0);
    QMessageBox *box = launch.refusal();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(box, quorvanta::test::kHungAfterMs));
    EXPECT_EQ(box->text(), QStringLiteral("Quorvanta is already open with this data folder, and it could not be "
                                          "brought forward."));
    EXPECT_TRUE(box->informativeText().contains(folder)) << box->informativeText().toStdString();
    EXPECT_TRUE(ended.isEmpty()) << "the launch ended before its box was read";
    box->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(test::eventually([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(ended.first().first().toInt(), 1);
}

// A launch while the holder quits waits for its lock, however the holder answers on its way out, for longer than a
// holder that is starting is given to come onto the bus; once the lock has gone, it runs.
TEST_F(LaunchTest, WhileTheHolderQuitsWaitsForItAndRuns)
{
    enum class Quit { saysQuittingThenLeavesTheBus, objectAlreadyGone, leavesTheBusWithoutAnswering };
    struct Case
    {
        const char *what;
        Quit quit;
    };
    const Case cases[] = {
        {"early: it says it is quitting, then its object leaves the bus", Quit::saysQuittingThenLeavesTheBus},
        {"late: its object has left the bus already", Quit::objectAlreadyGone},
        {"it leaves the bus without answering", Quit::leavesTheBusWithoutAnswering},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ApplicationBusName caseName = launchBusName();
        const QString caseFolder = root.filePath(QStringLiteral("quit%1").arg(++number));
        constexpr auto ownerWait = 300ms;

        std::optional<FolderHolder> holder;
        std::unique_ptr<SilentHolder> silent;
        holder.emplace(caseName, caseFolder, c.quit != Quit::leavesTheBusWithoutAnswering);
        ASSERT_TRUE(holder->lock);
        holder->app.quitting = true;
        if (c.quit == Quit::leavesTheBusWithoutAnswering) {
            silent = std::make_unique<SilentHolder>(caseName, QStringLiteral("silent-holder-%1").arg(number));
        } else {
            ASSERT_TRUE(test::eventually([&] { return busNameOwned(caseName.id); }));
            if (c.quit == Quit::objectAlreadyGone)
                holder->service.reset();
        }
        LockLooks looks(QDir(caseFolder).filePath(QLatin1String(DataFolderLock::fileName)));

        LaunchedApp app;
        Launch launch(caseName, caseFolder, app.maker(), launchTiming(ownerWait));
        launch.start();
        const QDeadlineTimer ownerBoundOver(ownerWait); // ends after the launch's own
        const auto deciding = [&] { return launch.outcome() == Launch::Outcome::deciding; };
        // Two more looks at the lock: the launch has had the holder's answer to the state set before them.
        const auto lookedTwiceMore = [&] {
            const int from = looks.count();
            return test::eventually([&] { return looks.count() >= from + 2 || !deciding(); });
        };

        switch (c.quit) {
        case Quit::saysQuittingThenLeavesTheBus: {
            ASSERT_TRUE(test::eventually([&] { return holder->app.quittingAsked > 0 || !deciding(); }));
            ASSERT_TRUE(test::eventually([&] { return ownerBoundOver.hasExpired(); }));
            const int asked = holder->app.quittingAsked;
            ASSERT_TRUE(test::eventually([&] { return holder->app.quittingAsked > asked || !deciding(); }));
            holder->service.reset();
            break;
        }
        case Quit::objectAlreadyGone:
            ASSERT_TRUE(test::eventually([&] { return ownerBoundOver.hasExpired(); }));
            break;
        case Quit::leavesTheBusWithoutAnswering:
            ASSERT_TRUE(test::eventually([&] { return silent->calls > 0 || !deciding(); }));
            silent->leaveBus();
            break;
        }
        ASSERT_TRUE(lookedTwiceMore());
        EXPECT_TRUE(deciding()) << "the launch did not wait for the holder to end";
        EXPECT_EQ(launch.refusal(), nullptr);

        holder.reset(); // the holder's process ends: its lock goes
        ASSERT_TRUE(test::eventually([&] { return !deciding(); }));
        EXPECT_EQ(launch.outcome(), Launch::Outcome::running);
        EXPECT_EQ(app.made, 1);
    }
}

// Whether another user can open the file: tried in a child process that has become that user.
bool openableByAnotherUser(const QString &file)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        ::_exit(fd >= 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(DataFolderLock, IsTheUsersAloneAndNotTakenByALockOnTheFolder)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    const QString file = QDir(folder).filePath(QLatin1String(DataFolderLock::fileName));

    // Another user who could open the folder holds a lock on it (flock -x on the folder).
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderFd, 0);
    ASSERT_EQ(::flock(folderFd, LOCK_EX | LOCK_NB), 0);

    {
        auto taken = DataFolderLock::take(folder);
        EXPECT_TRUE(std::holds_alternative<DataFolderLock>(taken)) << "a lock on the folder refused the owner";
        EXPECT_EQ(test::modeOf(folder), 0700u);
        EXPECT_EQ(test::modeOf(file), 0600u);
        if (::geteuid() == 0) {
            EXPECT_FALSE(openableByAnotherUser(file)) << "another user can open the lock file";
        }
        EXPECT_TRUE(std::holds_alternative<DataFolderLock::Busy>(DataFolderLock::take(folder)))
            << "the lock is not held";
    }
    ::close(folderFd);

    // What stood in the lock file's place while the folder was open to others is not what is locked.
    if (::geteuid() == 0) {
        ASSERT_EQ(::unlink(QFile::encodeName(file).constData()), 0);
        QFile planted(file);
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.close();
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        auto taken = DataFolderLock::take(folder);
        EXPECT_TRUE(std::holds_alternative<DataFolderLock>(taken));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
        EXPECT_EQ(info.st_uid, ::geteuid()) << "another user's file is locked";
        EXPECT_EQ(test::modeOf(file), 0600u);
    }
}

// A read-only disk where this process may mount one (as root); elsewhere a folder without write rights, which
// binds a user that is not root.
bool makeReadOnly(const QString &path)
{
    if (::geteuid() == 0)
        return ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", MS_RDONLY, "size=64k,mode=0755") == 0;
    return ::chmod(QFile::encodeName(path).constData(), 0555) == 0;
}

void undoReadOnly(const QString &path)
{
    if (::geteuid() == 0)
        ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    else
        ::chmod(QFile::encodeName(path).constData(), 0755);
}

TEST_F(LaunchTest, AFolderThatCannotHoldTheLockStillRunsOneLaunch)
{
    struct Case
    {
        const char *what;
        bool folderInside; // the data folder is missing under the read-only folder; else it is that folder
    };
    const Case cases[] = {{"a data folder that cannot be made", true}, {"a read-only data folder", false}};
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString readOnly = root.filePath(QStringLiteral("read-only%1").arg(++number));
        ASSERT_TRUE(QDir().mkpath(readOnly));
        if (!makeReadOnly(readOnly))
            GTEST_SKIP() << "no read-only folder can be made here";
        const std::unique_ptr<const QString, void (*)(const QString *)> undo(&readOnly, [](const QString *path) {
            undoReadOnly(*path);
        });
        const QString caseFolder = c.folderInside ? QDir(readOnly).filePath(QStringLiteral("data")) : readOnly;
        const ApplicationBusName caseName = launchBusName();

        {
            LaunchedApp first;
            Launch running(caseName, caseFolder, first.maker(), launchTiming());
            running.start();
            EXPECT_EQ(running.outcome(), Launch::Outcome::running);

            LaunchedApp second;
            Launch launch(caseName, caseFolder, second.maker(), launchTiming());
            QSignalSpy ended(&launch, &Launch::ended);
            launch.start();
            EXPECT_TRUE(test::eventually([&] { return launch.outcome() != Launch::Outcome::deciding; }));
            EXPECT_EQ(launch.outcome(), Launch::Outcome::handedOver) << "two launches run on one folder";
            EXPECT_EQ(second.made, 0);
            EXPECT_EQ(first.shown, 1);
        }
    }
}

} // namespace

} // namespace quorvanta::testing
