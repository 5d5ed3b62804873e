// Nothing of ours waits on Qt's global thread pool, whose threads a paint waits for: the start-up's connection to the
// session bus is made aside while a paint goes on, and the sources run no work of their own on that pool.
#include "app/kit/SessionBusAside.h"
#include "support/FillBesideHeldWork.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quorvanta;

namespace {

// How the process that holds its bus's connection ends.
enum HeldBusOutcome : int {
    endedWhileHeld = 0,
    noBus = 2,          // the bus's socket could not be made
    notAsked = 3,       // the bus heard nothing: this process had connected to a bus before
    waitedBehind = 4,   // the fill ended only once the connection was let go
};

// A session bus that takes the connection and never answers its greeting, so the connection waits until the bus
// hangs up; the process ends with the outcome. The test runs it in a process of its own, as a process connects to
// its session bus once.
[[noreturn]] void paintBesideASilentBus()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("bus")));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (listener < 0 || size_t(path.size()) >= sizeof address.sun_path)
        std::_Exit(noBus);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0)
        std::_Exit(noBus);
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path);

    std::atomic<int> connection = -1;
    std::atomic<bool> hungUp = false;
    const auto hangUp = [&] {
        if (!hungUp.exchange(true) && connection >= 0)
            ::shutdown(connection, SHUT_RDWR);
    };
    test::FillBesideHeldWork fill(hangUp);
    QFuture<void> connecting = connectSessionBusAside();
    // The connection has come and said its greeting: it now waits for the bus's answer.
    pollfd waiting{listener, POLLIN, 0};
    if (::poll(&waiting, 1, 60'000) != 1)
        std::_Exit(notAsked);
    connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    pollfd greeting{connection, POLLIN, 0};
    if (connection < 0 || ::poll(&greeting, 1, 60'000) != 1)
        std::_Exit(notAsked);

    const bool endedHeld = fill.largeFillEndsWhile([&] { return !hungUp; });
    hangUp();
    connecting.waitForFinished();
    std::_Exit(endedHeld ? endedWhileHeld : waitedBehind);
}

// A line of source that runs work on Qt's global pool: a QtConcurrent call that names no pool of ours
// (`&somePool`), the global pool used for anything but keeping its threads, or a continuation launched on its own
// (`QtFuture::Launch::Async`, which Qt runs on the global pool).
bool runsWorkOnGlobalPool(const QString &line)
{
    static const QRegularExpression concurrent(QStringLiteral(R"(QtConcurrent::\w+\((?!\s*&\s*[\w:]*[Pp]ool\b))"));
    static const QRegularExpression global(
        QStringLiteral(R"(QThreadPool::globalInstance\(\)(?!->setExpiryTimeout\())"));
    static const QRegularExpression launchedAlone(QStringLiteral(R"(\bLaunch::Async\b)"));
    if (!line.contains(QLatin1String("QtConcurrent::")) && !line.contains(QLatin1String("globalInstance"))
        && !line.contains(QLatin1String("Launch::")))
        return false;
    return concurrent.match(line).hasMatch() || global.match(line).hasMatch() || launchedAlone.match(line).hasMatch();
}

// The lines of the C++ sources under `dir` that run work on the global pool ("file:line: text"), and how many files
// were read.
struct PoolScan
{
    QStringList offenders;
    int files = 0;
};

PoolScan scanForGlobalPoolWork(const QString &dir)
{
    PoolScan scan;
    QDirIterator it(dir, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly)) {
            scan.offenders << file.fileName() + QStringLiteral(": unreadable");
            continue;
        }
        ++scan.files;
        int number = 0;
        for (const QByteArray &line : file.readAll().split('\n')) {
            ++number;
            if (runsWorkOnGlobalPool(QString::fromUtf8(line)))
                scan.offenders << QStringLiteral("%1:%2: %3").arg(file.fileName()).arg(number).arg(QString::fromUtf8(line.trimmed()));
        }
    }
    return scan;
}

} // namespace

// The connection is made on a thread of its own: a paint's fill, which waits for Qt's global pool, ends while a
// bus that does not answer holds the connection.
TEST(SessionBusAside, APaintEndsWhileTheConnectionIsHeld)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(paintBesideASilentBus(), ::testing::ExitedWithCode(endedWhileHeld), "");
}

TEST(GlobalPool, NoSourceRunsWorkOnIt)
{
    struct Case
    {
        const char *line;
        bool onGlobalPool;
    };
    const Case cases[] = {
        {"QtConcurrent::run([] { work(); });", true},
        {"m_loading = QtConcurrent::run([path]() -> QFunctionPointer {", true},
        {"co_await qCoro(QtConcurrent::run(decode));", true},
        {"QtConcurrent::mapped(items, convert);", true},
        {"QThreadPool::globalInstance()->start([self] { read(); });", true},
        {"QThreadPool *pool = QThreadPool::globalInstance();", true},
        {"auto shown = fetched.then(QtFuture::Launch::Async, [](Reply r) { return decode(r); });", true},
        {"m_done = m_read.then(this, [this] { show(); }).then(QtFuture::Launch::Async, tidy);", true},
        {"using enum QtFuture::Launch; future.then(Launch::Async, work);", true},
        {"QtConcurrent::run(&pool(), [body] { decode(body); })", false},
        {"watcher->setFuture(QtConcurrent::run(&reductionPool(), std::move(job)));", false},
        {"return QtConcurrent::run(&pool, [] { connect(); });", false},
        {"QThreadPool::globalInstance()->setExpiryTimeout(-1);", false},
        {"future.then(QtFuture::Launch::Sync, [] { tidy(); });", false},
        {"future.then(&pool(), [] { tidy(); });", false},
        {"#include <QtConcurrent/QtConcurrentRun>", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(runsWorkOnGlobalPool(QString::fromUtf8(c.line)), c.onGlobalPool) << c.line;

    // A file that hands a continuation to the pool is found, wherever it lies under the folder scanned.
    {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("pages/news")));
        QFile file(dir.filePath(QStringLiteral("pages/news/Thumbnails.cpp")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("void Thumbnails::load()\n{\n"
                   "    m_reading = m_fetch.then(QtFuture::Launch::Async, [](QByteArray bytes) { return decode(bytes); });\n"
                   "}\n");
        file.close();
        const PoolScan scan = scanForGlobalPoolWork(dir.path());
        EXPECT_EQ(scan.files, 1);
        ASSERT_EQ(scan.offenders.size(), 1) << scan.offenders.join(u'\n').toStdString();
        EXPECT_TRUE(scan.offenders.first().endsWith(
            QStringLiteral("Thumbnails.cpp:3: m_reading = m_fetch.then(QtFuture::Launch::Async, [](QByteArray bytes) "
                           "{ return decode(bytes); });")))
            << scan.offenders.first().toStdString();
    }

    const PoolScan scan = scanForGlobalPoolWork(test::sourceDir() + QStringLiteral("/src"));
    EXPECT_GT(scan.files, 100) << "the sources were not found";
    EXPECT_TRUE(scan.offenders.isEmpty()) << scan.offenders.join(u'\n').toStdString();
}
