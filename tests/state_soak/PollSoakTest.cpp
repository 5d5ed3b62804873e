// A long run of the poll against the fake core at a 1 ms period: no request of a loader overlaps another of
// the same loader, and nothing piles up (replies, objects, memory). LeakSanitizer checks the rest at exit.

#include "StateFixture.h" // tests/state

#include <control/ControlConnections.h>
#include <control/ControlSession.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QHash>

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

// The application's objects but the pools' kept connections, which come and go with the traffic (they are
// bounded on their own).
int countObjectsOutsidePools()
{
    return countObjects(QCoreApplication::instance()) - countObjects(ControlSession::pool(false))
           - countObjects(ControlSession::pool(true));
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
        QTest::qWait(50);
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
    ASSERT_TRUE(runUntil([&] { return refreshes >= kWarmUp; }, 60s)) << refreshes;
    QTest::qWait(20);
    const int objectsBefore = countObjectsOutsidePools();
    const int stateObjectsBefore = countObjects(&s);
    const qint64 rssBefore = residentBytes();
    const size_t heapBefore = mallinfo2().uordblks;

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(runUntil([&] { return refreshes >= kWarmUp + kPolls; }, 420s))
        << refreshes << " refreshes in " << clock.elapsed() << " ms";
    const qint64 elapsed = clock.elapsed();

    // Stop the poll, let the last refresh end, then count what is left.
    AppState::TaskHandle poll = *s.conn().pollTask;
    poll.cancel.cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return inFlight.live() == 0; }, 10000));
    QTest::qWait(50); // deleteLater of the last replies

    EXPECT_LE(pool->idleCount(), ControlConnections::maxIdle) << "connections do not pile up";
    EXPECT_LE(ControlSession::pool(true)->idleCount(), ControlConnections::maxIdle);
    EXPECT_LE(countObjectsOutsidePools(), objectsBefore + 2) << "no objects pile up";
    EXPECT_EQ(countObjects(&s), stateObjectsBefore);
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
