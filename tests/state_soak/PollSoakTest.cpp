// A long run of the poll against the fake core at a 1 ms period: no request of a loader overlaps another of
// the same loader, and nothing piles up (replies, objects, memory). LeakSanitizer checks the rest at exit.

#include "StateFixture.h" // tests/state

#include <control/ControlSession.h>

#include <QChildEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>

#include <malloc.h>
#include <unistd.h>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

// Counts the requests in flight on a pool per path, from the reply's creation to its end.
class InFlightCounter : public QObject
{
public:
    explicit InFlightCounter(QNetworkAccessManager *pool) : m_pool(pool)
    {
        pool->installEventFilter(this);
        QObject::connect(pool, &QNetworkAccessManager::finished, this, [this](QNetworkReply *reply) {
            QObject *key = reply;
            if (m_unclassified.remove(key))
                classify(reply);
            const QString path = reply->url().path();
            m_live[path].remove(key);
            ++m_finished;
        });
    }
    ~InFlightCounter() override { m_pool->removeEventFilter(this); }

    int maxInFlight(const QString &path) const { return m_max.value(path); }
    QHash<QString, int> maxima() const { return m_max; }
    int live() const
    {
        int n = 0;
        for (const auto &set : m_live)
            n += int(set.size());
        return n + int(m_unclassified.size());
    }
    qint64 finished() const { return m_finished; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The reply is still being built when it is added to the pool: read its URL once it is done.
        if (watched == m_pool && event->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            m_unclassified.insert(child);
            QPointer<QObject> guard(child);
            QMetaObject::invokeMethod(
                this,
                [this, guard, child] {
                    if (!guard || !m_unclassified.remove(child))
                        return;
                    if (auto *reply = qobject_cast<QNetworkReply *>(guard.data()))
                        classify(reply);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    void classify(QNetworkReply *reply)
    {
        const QString path = reply->url().path();
        QSet<QObject *> &live = m_live[path];
        live.insert(reply);
        m_max[path] = std::max(m_max.value(path), int(live.size()));
    }

    QNetworkAccessManager *m_pool;
    QSet<QObject *> m_unclassified;
    QHash<QString, QSet<QObject *>> m_live;
    QHash<QString, int> m_max;
    qint64 m_finished = 0;
};

int countObjects(const QObject *root)
{
    return int(root->findChildren<QObject *>().size());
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

    QNetworkAccessManager *pool = ControlSession::pool(false);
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
    const int objectsBefore = countObjects(QCoreApplication::instance());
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

    EXPECT_EQ(pool->findChildren<QNetworkReply *>().size(), 0) << "every reply is gone";
    EXPECT_EQ(ControlSession::pool(true)->findChildren<QNetworkReply *>().size(), 0);
    EXPECT_LE(countObjects(QCoreApplication::instance()), objectsBefore + 2) << "no objects pile up";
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
