// A long run of the poll against the fake core at a 1 ms period: no request of a loader overlaps another of
// the same loader, and nothing grows (connections open at the core, the application's objects, memory).
// LeakSanitizer checks the rest at exit.

#include "StateFixture.h" // tests/state
#include "support/Eventually.h"

#include <control/ControlConnections.h>
#include <control/ControlSession.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QTcpSocket>

#include <malloc.h>
#include <unistd.h>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

// Counts the requests in flight on a pool per path, from the call's start to its end.
class InFlightCounter : public QObject
{
public:
    explicit InFlightCounter(ControlConnections *pool)
    {
        QObject::connect(pool, &ControlConnections::started, this, [this](const QString &path) {
            const int live = ++m_live[path];
            m_max[path] = std::max(m_max.value(path), live);
        });
        QObject::connect(pool, &ControlConnections::ended, this, [this](const QString &path) {
            --m_live[path];
            ++m_finished;
        });
    }

    int maxInFlight(const QString &path) const { return m_max.value(path); }
    QHash<QString, int> maxima() const { return m_max; }
    int live() const
    {
        int n = 0;
        for (const int count : m_live)
            n += count;
        return n;
    }
    qint64 finished() const { return m_finished; }

private:
    QHash<QString, int> m_live;
    QHash<QString, int> m_max;
    qint64 m_finished = 0;
};

int countObjects(const QObject *root)
{
    return int(root->findChildren<QObject *>().size());
}

// The connections the core holds open on its control port (every TCP state but listening and the wait after
// a close, which holds nothing of the core's), as the system lists them.
int coreConnections(quint16 port)
{
    int open = 0;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].simplified().split(' ');
            if (fields.size() < 4)
                continue;
            const QByteArray local = fields[1];
            const QByteArray state = fields[3];
            const qsizetype colon = local.lastIndexOf(':');
            if (colon < 0 || local.mid(colon + 1).toUInt(nullptr, 16) != port)
                continue;
            open += state != "0A" && state != "06"; // LISTEN, TIME_WAIT
        }
    }
    return open;
}

// What must not grow over the soak, sampled as it runs: the connections open at the core and the application's
// objects (the pools' kept connections among them; a connection in flight belongs to no object, and one that
// leaked would stay open at the core).
struct Sample
{
    int coreConnections = 0;
    int objects = 0;
};

Sample highest(const QList<Sample> &samples, qsizetype from, qsizetype to)
{
    Sample top;
    for (qsizetype i = from; i < to; ++i) {
        top.coreConnections = std::max(top.coreConnections, samples[i].coreConnections);
        top.objects = std::max(top.objects, samples[i].objects);
    }
    return top;
}

// The objects one open connection to the core adds (the socket and what it holds: its engine and notifiers).
int objectsPerConnection(quint16 port)
{
    QObject root;
    auto *socket = new QTcpSocket(&root);
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::ConnectedState; }, quorvanta::test::kHungAfterMs))
        return 0;
    return countObjects(&root);
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Runs the event loop until `done` holds or the limit passes. QTest::qWaitFor sleeps 10 ms between its turns of
// the loop, which would make every refresh of a 1 ms poll wait several of those sleeps.
template<class Predicate>
bool runUntil(Predicate done, std::chrono::milliseconds limit)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

#if defined(__SANITIZE_ADDRESS__) // g++
#define QUORVANTA_SOAK_SANITIZED 1
#elif defined(__has_feature) // clang
#if __has_feature(address_sanitizer)
#define QUORVANTA_SOAK_SANITIZED 1
#endif
#endif
#if defined(QUORVANTA_SOAK_SANITIZED)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

} // namespace

class PollSoak : public StateFixture
{
protected:
    void TearDown() override
    {
        StateFixture::TearDown();
        // The loops that were called off have seen it and ended.
        (void)controlCalls.awaitQuiet();
    }
};

TEST_F(PollSoak, TwentyThousandPollsAtOneMillisecondStayFlatAndNeverOverlap)
{
    constexpr int kPolls = 20000;
    constexpr int kWarmUp = 500;
    timing.pollInterval = std::chrono::milliseconds(1);
    core.setScenario(QJsonObject{{QStringLiteral("no_delay"), true}});
    AppState &s = makeState();
    s.setResearchMode(ResearchMode::ipos); // the whole batch, the IPO list included

    ControlConnections *pool = ControlSession::pool(false);
    InFlightCounter inFlight(pool);

    // One count per refresh: the batch counter takes each of 1..n once per cycle (and 0 right after n).
    qint64 refreshes = 0;
    QObject watcher; // ends the connection with the locals it captures
    QObject::connect(&s, &AppState::changed, &watcher, [&](AppState::Field f) {
        if (f == AppState::Field::portfolioResearchPollTicks && s.conn().portfolioResearchPollTicks != 0)
            ++refreshes;
    });

    ASSERT_TRUE(connect());
    const quint16 corePort = s.client()->port().number();
    const int perConnection = objectsPerConnection(corePort);
    ASSERT_GT(perConnection, 0);
    ASSERT_TRUE(runUntil([&] { return refreshes >= kWarmUp; }, 60s)) << refreshes;
    // What the last refreshes left to be deleted is gone before the count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int stateObjectsBefore = countObjects(&s);
    const qint64 rssBefore = residentBytes();
    const size_t heapBefore = mallinfo2().uordblks;

    // A sample every 200 refreshes, wherever the poll is at that moment.
    QList<Sample> samples;
    const auto sample = [&] {
        samples.append({coreConnections(corePort), countObjects(QCoreApplication::instance())});
    };
    qint64 sampledAt = 0;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(runUntil(
        [&] {
            if (refreshes - sampledAt >= 200) {
                sampledAt = refreshes;
                sample();
            }
            return refreshes >= kWarmUp + kPolls;
        },
        420s))
        << refreshes << " refreshes in " << clock.elapsed() << " ms";
    const qint64 elapsed = clock.elapsed();

    // Stop the poll, let the last refresh end, then count what is left.
    AppState::TaskHandle poll = *s.conn().pollTask;
    poll.cancel.cancel();
    ASSERT_TRUE(test::eventually([&] { return inFlight.live() == 0; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // deleteLater of the last replies

    // Nothing grows: the last quarter of the soak holds no more connections at the core and no more objects than
    // the first (each sample falls wherever the poll is, so the highest of each quarter is compared), and once the
    // poll has stopped there are no more than there were while it ran.
    ASSERT_GE(samples.size(), 40);
    const qsizetype quarter = samples.size() / 4;
    const Sample first = highest(samples, 0, quarter);
    const Sample last = highest(samples, samples.size() - quarter, samples.size());
    EXPECT_LE(last.coreConnections, first.coreConnections + 1) << "connections pile up at the core";
    // One more connection kept at the sampled moment is jitter, not growth: it brings its socket's objects.
    EXPECT_LE(last.objects, first.objects + perConnection) << "objects pile up";
    EXPECT_LE(coreConnections(corePort), first.coreConnections);
    EXPECT_LE(countObjects(QCoreApplication::instance()), first.objects);
    EXPECT_EQ(countObjects(&s), stateObjectsBefore);
    RecordProperty("core_connections", QStringLiteral("%1 then %2").arg(first.coreConnections).arg(last.coreConnections).toStdString());
    RecordProperty("objects", QStringLiteral("%1 then %2 (%3 a connection)").arg(first.objects).arg(last.objects).arg(perConnection).toStdString());
    if (!kSanitized) {
        // The sanitizer holds freed memory in its quarantine, so sizes mean something only without it.
        EXPECT_LT(residentBytes() - rssBefore, 8 * 1024 * 1024);
        EXPECT_LT(qint64(mallinfo2().uordblks) - qint64(heapBefore), 2 * 1024 * 1024);
    }

    const QHash<QString, int> maxima = inFlight.maxima();
    for (const QString &path : {QStringLiteral("/state"), QStringLiteral("/gateway/state"), QStringLiteral("/portfolio/state"),
                                QStringLiteral("/research/state"), QStringLiteral("/profile"), QStringLiteral("/research/inputs"),
                                QStringLiteral("/providers/capability"), QStringLiteral("/ipo/list")}) {
        EXPECT_EQ(maxima.value(path), 1) << path.toStdString() << " overlapped itself (or was never requested)";
    }
    EXPECT_GE(inFlight.finished(), 2 * kPolls);
    RecordProperty("polls_per_second", int(kPolls * 1000 / std::max<qint64>(elapsed, 1)));
}
