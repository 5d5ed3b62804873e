// The state's side of the core's life against the fake core as a real child process: start, the ready
// sequence, every supervisor event, crash and relaunch, a failed launch, exhaustion, sign-out, shutdown and
// restart.

#include "StateFixture.h"
#include "support/Eventually.h"
#include "support/FillBesideHeldWork.h"

#include <accounts/ConnectionsStore.h>
#include <core/KeychainVault.h>

#include <QJsonArray>
#include <QRegularExpression>
#include <QTimer>

#include <signal.h>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

pid_t lastCorePid(const FakeCore &core)
{
    const QList<QJsonObject> starts = core.starts();
    return starts.isEmpty() ? 0 : pid_t(starts.last().value(QStringLiteral("pid")).toInteger());
}

qsizetype logIndex(const AppState &s, const QString &needle)
{
    const QStringList &ring = s.eventLog().ring();
    for (qsizetype i = 0; i < ring.size(); ++i)
        if (ring.at(i).contains(needle))
            return i;
    return -1;
}

} // namespace

class Lifecycle : public StateFixture
{
protected:
    void TearDown() override
    {
        StateFixture::TearDown();
        // Let the loops that were called off see it and end before the process does.
        (void)controlCalls.awaitQuiet();
    }

    // An AppState whose supervisor launches through `target` instead of the fake core's own launch.
    AppState &makeStateWithLaunch(CoreSupervisor::SpawnTarget target)
    {
        AppState::Dependencies deps = stateDependencies();
        deps.spawnTarget = std::move(target);
        return makeState(std::move(deps));
    }

    int countChanges(AppState::Field field)
    {
        return changes.value(field);
    }
    void recordChanges(AppState &s)
    {
        QObject::connect(&s, &AppState::changed, &changesWatcher, [this](AppState::Field f) { changes[f] += 1; });
    }
    QMap<AppState::Field, int> changes;
    QObject changesWatcher; // ends the connection before `changes` goes
};

// The hand-overs that follow a ready core come before the first state request, in this order.
TEST_F(Lifecycle, ReadySequenceRunsItsHandOversBeforeThePoll)
{
    // Stored keys, so that the hand-over has something to send.
    secrets->put(QString::fromLatin1(KeychainVault::service), QStringLiteral("venue.zerodhaKite.api_key"), "kite-key");
    secrets->put(QString::fromLatin1(KeychainVault::service), QStringLiteral("venue.zerodhaKite.access_token"),
                 "kite-token");
    secrets->put(QString::fromLatin1(KeychainVault::service), QStringLiteral("provider.indianAPI.api_key"), "ia-key");

    AppState &s = makeState();
    ASSERT_TRUE(connect());
    ASSERT_TRUE(test::eventually([&] { return requestLines().contains(QStringLiteral("GET /state")); }));

    const QStringList sequence{QStringLiteral("GET /chat/history"), QStringLiteral("POST /portfolio/credentials"),
                               QStringLiteral("GET /providers/capability"), QStringLiteral("GET /state")};
    QStringList beforePoll;
    for (const QString &line : requestLines()) {
        if (sequence.contains(line))
            beforePoll << line;
        if (line == QLatin1String("GET /state"))
            break;
    }
    // History into the empty transcript, the broker set, the market-data keys, a forced capability load, then
    // the poll.
    const QStringList expected{QStringLiteral("GET /chat/history"), QStringLiteral("POST /portfolio/credentials"),
                               QStringLiteral("POST /portfolio/credentials"), QStringLiteral("GET /providers/capability"),
                               QStringLiteral("GET /state")};
    EXPECT_EQ(beforePoll, expected);

    // The broker set first, then the market-data keys; the capability load is forced.
    QStringList scopes;
    for (const QJsonObject &body : bodiesTo(QStringLiteral("/portfolio/credentials")))
        scopes << body.value(QStringLiteral("scope")).toString();
    std::optional<QString> force;
    if (const QList<QJsonObject> loads = requestsTo(QStringLiteral("/providers/capability")); !loads.isEmpty())
        force = queryOf(loads.first()).value(QStringLiteral("force")).toString();
    EXPECT_EQ(scopes, (QStringList{QStringLiteral("portfolio"), QStringLiteral("fundamentals")}));
    EXPECT_EQ(force, QStringLiteral("1"));

    ASSERT_TRUE(s.conn().pollTask.has_value());
    EXPECT_FALSE(s.conn().pollTask->cancel.isCancelled());
    EXPECT_TRUE(logged(QStringLiteral("core core.ready")));
    // Every request of this core carried its token.
    for (const QJsonObject &r : core.requests())
        EXPECT_TRUE(r.value(QStringLiteral("authorized")).toBool()) << r.value(QStringLiteral("path")).toString().toStdString();
}

// With no key stored, nothing is handed over: the history load is followed directly by the poll.
TEST_F(Lifecycle, ReadySequenceHandsOverNothingWithoutStoredKeys)
{
    makeState();
    ASSERT_TRUE(connect());
    ASSERT_TRUE(test::eventually([&] { return requestLines().contains(QStringLiteral("GET /state")); }));
    QStringList beforePoll;
    for (const QString &line : requestLines()) {
        beforePoll << line;
        if (line == QLatin1String("GET /state"))
            break;
    }
    const QStringList expected{QStringLiteral("GET /chat/history"), QStringLiteral("GET /state")};
    EXPECT_EQ(beforePoll, expected);
}

TEST_F(Lifecycle, StartCoreTwiceStartsTheSupervisorOnce)
{
    AppState &s = makeState();
    EXPECT_EQ(currentAppState(), nullptr);
    awaitTask(s.startCore());
    EXPECT_EQ(currentAppState(), &s);
    EXPECT_EQ(s.conn().connection, AppState::Conn::connecting);
    awaitTask(s.startCore());
    ASSERT_TRUE(test::eventually([&] { return s.conn().connection == AppState::Conn::connected; }));
    awaitTask(s.startCore()); // connected: nothing
    QTest::qWait(100); // a window in which no second core may be started
    EXPECT_EQ(core.starts().size(), 1);
}

// Each event on its own, in a row that walks every case; the client is the ready event's.
TEST_F(Lifecycle, EveryEventSetsConnectionClientBannerAndLog)
{
    AppState &s = makeState();
    recordChanges(s);
    using Event = CoreSupervisor::Event;
    const QString launchText = QStringLiteral("Could not start the core: no interpreter");
    const QString exhaustedText = QStringLiteral("The core kept dying immediately after start");

    struct Row
    {
        Event event;
        AppState::Conn connection;
        bool hasClient;
        std::optional<QString> lastError;
        QString logLine; // empty: nothing new
        bool coreDown;   // no core runs and none comes by itself
    };
    const QString fatalText = CoreSupervisor::LaunchError::pythonNotFound().message();
    const Row rows[] = {
        {Event::starting(), AppState::Conn::connecting, false, std::nullopt, {}, false},
        {Event::ready({QStringLiteral("tok-1"), 1, QStringLiteral("launch")}), AppState::Conn::connected, true,
         std::nullopt, QStringLiteral("core core.ready"), false},
        {Event::crashed(QStringLiteral("Traceback")), AppState::Conn::connecting, false, std::nullopt,
         QStringLiteral("core core.died supervisor will retry"), false},
        // A failure the supervisor retries after a pause: the core is still coming.
        {Event::launchFailed(launchText), AppState::Conn::disconnected, false, launchText,
         QStringLiteral("error core.launch.failed ") + launchText, false},
        {Event::starting(), AppState::Conn::connecting, false, launchText, {}, false},
        {Event::launchFailed(fatalText, true), AppState::Conn::disconnected, false, fatalText,
         QStringLiteral("error core.launch.failed ") + fatalText, true},
        {Event::starting(), AppState::Conn::connecting, false, fatalText, {}, false},
        {Event::exhausted(exhaustedText), AppState::Conn::exhausted, false, exhaustedText,
         QStringLiteral("error core.exhausted ") + exhaustedText, true},
        {Event::ready({QStringLiteral("tok-2"), 2, QStringLiteral("launch")}), AppState::Conn::connected, true,
         exhaustedText, QStringLiteral("core core.ready"), false},
        {Event::stopped(), AppState::Conn::disconnected, false, exhaustedText, {}, false},
    };
    // What a page reads when it hears the connection change.
    std::optional<bool> downWhenTold;
    QObject toldWatcher; // ends the connection before the locals it captures go
    QObject::connect(&s, &AppState::changed, &toldWatcher, [&](AppState::Field f) {
        if (f == AppState::Field::connection)
            downWhenTold = s.coreDown().has_value();
    });
    for (const Row &row : rows) {
        downWhenTold.reset();
        const qsizetype linesBefore = s.eventLog().ring().size();
        const int clientChangesBefore = countChanges(AppState::Field::client);
        s.handleSupervisorEvent(row.event);
        const int kind = int(row.event.kind);
        EXPECT_EQ(s.conn().connection, row.connection) << kind;
        EXPECT_EQ(s.coreDown(), row.coreDown ? std::optional(QStringLiteral("The local core is not running."))
                                             : std::nullopt)
            << kind;
        if (downWhenTold) {
            EXPECT_EQ(*downWhenTold, row.coreDown) << kind << ": the connection was told before the state knew";
        }
        EXPECT_EQ(s.client().has_value(), row.hasClient) << kind;
        EXPECT_EQ(s.conn().lastError, row.lastError) << kind;
        if (row.logLine.isEmpty()) {
            EXPECT_EQ(s.eventLog().ring().size(), linesBefore) << kind;
        } else {
            ASSERT_GT(s.eventLog().ring().size(), linesBefore) << kind;
            EXPECT_TRUE(s.eventLog().ring().last().endsWith(row.logLine)) << s.eventLog().ring().last().toStdString();
        }
        if (row.event.kind == Event::Kind::Ready) {
            EXPECT_EQ(s.client()->token(), row.event.connection->token);
            EXPECT_EQ(s.client()->port(), row.event.connection->port);
            EXPECT_FALSE(s.conn().bridgeStale);
            EXPECT_FALSE(s.conn().lastStateOK.has_value());
        }
        if (row.event.kind != Event::Kind::Starting) {
            EXPECT_EQ(countChanges(AppState::Field::client), clientChangesBefore + 1)
                << "every assignment of the client notifies";
        }
    }
    // The same state twice notifies once.
    const int connectionChanges = countChanges(AppState::Field::connection);
    s.handleSupervisorEvent(Event::stopped());
    EXPECT_EQ(countChanges(AppState::Field::connection), connectionChanges);
}

TEST_F(Lifecycle, EveryEventCopiesTheCoreStandardErrorText)
{
    core.setScenario(QJsonObject{{QStringLiteral("stderr_flood"), 200}});
    AppState &s = makeState();
    ASSERT_TRUE(connect());
    // The drain reads the core's stderr on a thread of its own, possibly after the ready event was handled:
    // once it holds the flood, the next event copies it.
    ASSERT_TRUE(test::eventually(
        [&] { return s.supervisor().currentStderrText().contains(QStringLiteral("flood line 000000")); }));
    s.handleSupervisorEvent(CoreSupervisor::Event::stopped());
    EXPECT_TRUE(s.conn().coreStderrTail.contains(QStringLiteral("flood line 000000")));
}

TEST_F(Lifecycle, CrashRelaunchesWithANewClientAndNoBanner)
{
    core.setScenario(QJsonObject{
        {QStringLiteral("sequence"),
         QJsonArray{QJsonObject{{QStringLiteral("crash_after"), 1.0}}, QJsonObject{}}}});
    AppState &s = makeState();
    ASSERT_TRUE(connect());
    const BridgeClient first = *s.client();
    s.setLastError(std::nullopt);

    std::vector<AppState::Conn> seen;
    QObject watcher; // ends the connection with the locals it captures
    QObject::connect(&s, &AppState::changed, &watcher, [&](AppState::Field f) {
        if (f == AppState::Field::connection)
            seen.push_back(s.conn().connection);
    });
    ASSERT_TRUE(test::eventually([&] { return s.client() && s.client()->token() != first.token(); }));
    EXPECT_EQ(s.conn().connection, AppState::Conn::connected);
    EXPECT_EQ(core.starts().size(), 2);
    EXPECT_FALSE(s.conn().lastError.has_value()) << "a crash shows nothing in the banner";
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), AppState::Conn::connecting);
    EXPECT_EQ(seen.back(), AppState::Conn::connected);
    const qsizetype died = logIndex(s, QStringLiteral("core core.died supervisor will retry"));
    ASSERT_GE(died, 0);
    qsizetype lastReady = -1;
    for (qsizetype i = 0; i < s.eventLog().ring().size(); ++i)
        if (s.eventLog().ring().at(i).endsWith(QStringLiteral("core core.ready")))
            lastReady = i;
    EXPECT_GT(lastReady, died);

    // The relaunched core is polled with its own token and port.
    const qsizetype before = core.requests().size();
    ASSERT_TRUE(test::eventually([&] { return core.requests().size() > before + 2; }));
    const QList<QJsonObject> after = core.requests().mid(before);
    for (const QJsonObject &r : after)
        EXPECT_TRUE(r.value(QStringLiteral("authorized")).toBool());
}

TEST_F(Lifecycle, StartAfterAFatalLaunchFailureLaunchesAgain)
{
    auto launches = std::make_shared<int>(0);
    const FakeCore &fake = core;
    AppState &s = makeStateWithLaunch([launches, &fake]() -> std::expected<CoreSupervisor::SpawnSpec,
                                                                           CoreSupervisor::LaunchError> {
        if ((*launches)++ == 0)
            return std::unexpected(CoreSupervisor::LaunchError::pythonNotFound());
        return fake.spawnSpec(appLaunchID());
    });
    awaitTask(s.startCore());
    ASSERT_TRUE(test::eventually([&] { return s.conn().connection == AppState::Conn::disconnected; }));
    const QString message = CoreSupervisor::LaunchError::pythonNotFound().message();
    EXPECT_EQ(s.conn().lastError, message);
    EXPECT_TRUE(logged(QStringLiteral("error core.launch.failed ") + message));
    EXPECT_FALSE(s.client().has_value());
    ASSERT_TRUE(test::eventually([&] { return !s.supervisor().loopAlive(); })) << "a fatal failure ends the loop";
    EXPECT_TRUE(s.coreDown().has_value()) << "no core comes until the next start";

    awaitTask(s.startCore());
    EXPECT_FALSE(s.coreDown().has_value()) << "a start brings a core again";
    EXPECT_TRUE(test::eventually([&] { return s.conn().connection == AppState::Conn::connected; }));
    EXPECT_EQ(*launches, 2);
}

TEST_F(Lifecycle, UnstableRunsExhaustAndStartOrRestartBeginsANewLoop)
{
    core.setScenario(QJsonObject{{QStringLiteral("exit_at_once"), true}});
    AppState &s = makeState();
    awaitTask(s.startCore());
    ASSERT_TRUE(test::eventually([&] { return s.conn().connection == AppState::Conn::exhausted; }));
    ASSERT_TRUE(s.conn().lastError.has_value());
    EXPECT_TRUE(s.conn().lastError->contains(QStringLiteral("consecutive short runs")));
    EXPECT_TRUE(logged(QStringLiteral("error core.exhausted ") + *s.conn().lastError));
    ASSERT_TRUE(test::eventually([&] { return !s.supervisor().loopAlive(); }));
    EXPECT_TRUE(s.coreDown().has_value());

    // A restart after exhaustion starts a new loop at once: it waits for nothing (a wait for the ended loop, or
    // out its stop bound, would leave the restart pending here, before any turn of the event loop).
    core.setScenario(QJsonObject{});
    auto restarted = std::make_shared<bool>(false);
    auto restart = s.restartCore().then([restarted] { *restarted = true; });
    EXPECT_TRUE(*restarted) << "the restart waited before it started the core";
    EXPECT_TRUE(s.supervisor().loopAlive()) << "the restart did not start a new loop at once";
    EXPECT_FALSE(s.coreDown().has_value());
    EXPECT_TRUE(test::eventually([&] { return s.conn().connection == AppState::Conn::connected; }));
}

TEST_F(Lifecycle, SignOutDrainStopsTheCoreAndCallsOffThePoll)
{
    AppState &s = makeState();
    ASSERT_TRUE(connect());
    ASSERT_TRUE(test::eventually([&] { return s.conn().lastStateOK.has_value(); }));
    const pid_t pid = lastCorePid(core);
    ASSERT_GT(pid, 0);
    const AppState::TaskHandle poll = *s.conn().pollTask;
    s.setVoiceOpen(true);

    const std::optional<bool> stopped = awaitTask(s.signOutDrain(), 30s);
    ASSERT_TRUE(stopped.has_value());
    EXPECT_TRUE(*stopped);
    EXPECT_FALSE(processRunning(pid)) << "no core is left running";
    EXPECT_FALSE(s.supervisor().loopAlive());
    EXPECT_TRUE(poll.cancel.isCancelled());
    EXPECT_EQ(s.conn().pollTask, poll) << "the field keeps the cancelled task";
    EXPECT_FALSE(s.client().has_value());
    EXPECT_EQ(s.conn().connection, AppState::Conn::disconnected);
    EXPECT_FALSE(s.conn().bridgeStale);
    EXPECT_FALSE(s.conn().lastStateOK.has_value());
    EXPECT_FALSE(s.shell().voiceOpen);
    EXPECT_FALSE(s.conn().lastError.has_value());

    // The last calls have ended; then a window in which no further request may be sent.
    ASSERT_TRUE(controlCalls.awaitQuiet());
    const qsizetype requests = core.requests().size();
    QTest::qWait(150);
    EXPECT_EQ(core.requests().size(), requests) << "the poll has ended";
}

TEST_F(Lifecycle, SignOutDrainWithoutALoopReturnsAtOnceAndClears)
{
    AppState &s = makeState();
    s.handleSupervisorEvent(CoreSupervisor::Event::ready({QStringLiteral("tok"), 1, QStringLiteral("id")}));
    const std::optional<bool> stopped = awaitTask(s.signOutDrain(), 2s);
    ASSERT_TRUE(stopped.has_value());
    EXPECT_TRUE(*stopped);
    EXPECT_FALSE(s.client().has_value());
    EXPECT_EQ(s.conn().connection, AppState::Conn::disconnected);
}

// A core whose stop outlasts the wait: the core ignores its shutdown request and a process of its own session
// holds its output open, so the supervisor's pipe wait runs past the state's bound.
TEST_F(Lifecycle, SignOutDrainThatTimesOutBlocksSignInWithItsMessage)
{
    supervisorTiming.checkpointTimeoutSeconds = 0.1;
    supervisorTiming.shutdownGraceSeconds = 0.1;
    supervisorTiming.pipeDrainSeconds = supervisorTiming.stopWaitSeconds() + 2;
    core.setScenario(QJsonObject{{QStringLiteral("ignore_shutdown"), true}, {QStringLiteral("grandchild"), QStringLiteral("setsid")}});
    AppState &s = makeState();
    ASSERT_TRUE(connect());

    const std::optional<bool> stopped = awaitTask(s.signOutDrain(), 30s);
    ASSERT_TRUE(stopped.has_value());
    EXPECT_FALSE(*stopped);
    EXPECT_EQ(s.conn().lastError,
              QStringLiteral("The previous core did not finish stopping; sign-in stays blocked until it does. Try "
                             "again in a moment."));
    EXPECT_TRUE(s.eventLog().ring().last().endsWith(QStringLiteral("error core.stop.failed sign-out drain timed out")));
    EXPECT_FALSE(s.client().has_value());
    EXPECT_EQ(s.conn().connection, AppState::Conn::disconnected);
    for (pid_t pid : core.grandchildren())
        ::kill(pid, SIGKILL);
}

// Quitting waits for the stop, off the main thread: the event loop keeps turning meanwhile, and when the
// shutdown ends the core's process is gone.
TEST_F(Lifecycle, ShutdownWaitsForTheCoreToStopWithoutBlockingTheMainThread)
{
    core.setScenario(QJsonObject{{QStringLiteral("ignore_shutdown"), true}});
    supervisorTiming.checkpointTimeoutSeconds = 0.5;
    supervisorTiming.shutdownGraceSeconds = 0.5; // the core ignores its request: the grace runs out
    AppState &s = makeState();
    ASSERT_TRUE(connect());
    const pid_t pid = lastCorePid(core);
    const AppState::TaskHandle poll = *s.conn().pollTask;

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    auto done = std::make_shared<bool>(false);
    auto task = s.shutdown().then([done, pid] {
        *done = true;
        EXPECT_FALSE(processRunning(pid)) << "the core is gone when the shutdown ends";
    });
    ASSERT_TRUE(test::eventually([&] { return *done; }));
    EXPECT_GT(ticks, 20) << "the main thread kept running while the stop was awaited";
    EXPECT_FALSE(processRunning(pid));
    EXPECT_FALSE(s.supervisor().loopAlive());
    EXPECT_TRUE(poll.cancel.isCancelled());
    EXPECT_FALSE(s.client().has_value());
    EXPECT_EQ(s.conn().connection, AppState::Conn::disconnected);
    EXPECT_FALSE(s.conn().lastStateOK.has_value());
    EXPECT_FALSE(logged(QStringLiteral("core.stop.failed")));
}

TEST_F(Lifecycle, RestartGivesANewConnectionAndKeepsTheNewsLoop)
{
    AppState &s = makeState();
    ASSERT_TRUE(connect());
    const BridgeClient first = *s.client();
    const pid_t firstPid = lastCorePid(core);
    const AppState::TaskHandle firstPoll = *s.conn().pollTask;

    auto restart = s.restartCore(); // callers do not wait for it
    EXPECT_FALSE(s.client().has_value());
    EXPECT_EQ(s.conn().connection, AppState::Conn::connecting);
    EXPECT_TRUE(firstPoll.cancel.isCancelled());

    ASSERT_TRUE(test::eventually([&] { return s.client() && s.client()->token() != first.token(); }));
    EXPECT_EQ(s.conn().connection, AppState::Conn::connected);
    EXPECT_FALSE(processRunning(firstPid));
    EXPECT_EQ(core.starts().size(), 2);
    // The poll starts at the end of the ready sequence, after the keys were read on the keyring's thread.
    ASSERT_TRUE(test::eventually([&] { return s.conn().pollTask && *s.conn().pollTask != firstPoll; }))
        << "the new core has a poll of its own";
    EXPECT_FALSE(s.conn().pollTask->cancel.isCancelled());
}

// A sign-out while a restart still waits on the old loop: the restart must not bring the core back.
TEST_F(Lifecycle, SignOutDuringARestartLeavesTheCoreStopped)
{
    AppState &s = makeState();
    ASSERT_TRUE(connect());
    const BridgeClient first = *s.client();
    auto restartDone = std::make_shared<bool>(false);
    auto restart = s.restartCore().then([restartDone] { *restartDone = true; });
    ASSERT_TRUE(test::eventually([&] { return s.client() && s.client()->token() != first.token(); }));

    const std::optional<bool> stopped = awaitTask(s.signOutDrain(), 30s);
    ASSERT_EQ(stopped, std::optional<bool>(true));
    ASSERT_TRUE(test::eventually([&] { return *restartDone; })) << "the loop's end ends the restart's wait";
    QTest::qWait(300); // a time in which nothing may happen: the ended restart starts no core
    EXPECT_FALSE(s.supervisor().loopAlive());
    EXPECT_EQ(core.starts().size(), 2);
    EXPECT_EQ(s.conn().connection, AppState::Conn::disconnected);
}

// The wait for the loop's end holds no thread: a paint's fill, which waits for Qt's global pool, ends while a
// restart waits for the loop that goes on running (as a running loop restarts the core itself).
TEST_F(Lifecycle, APaintEndsWhileARestartWaitsForTheLoop)
{
    // A bound on the wait past the fill's own rescue: a wait that held a pool thread would hold it that long.
    supervisorTiming.shutdownGraceSeconds = 120;
    AppState &s = makeState();
    ASSERT_TRUE(connect());
    CoreSupervisor &supervisor = s.supervisor();
    FillBesideHeldWork fill([&] { supervisor.requestStop(); });
    auto restartDone = std::make_shared<bool>(false);
    auto restart = s.restartCore().then([restartDone] { *restartDone = true; });
    ASSERT_FALSE(*restartDone);

    EXPECT_TRUE(fill.largeFillEndsWhile([&] { return !*restartDone && supervisor.loopAlive(); }));

    const std::optional<bool> stopped = awaitTask(s.signOutDrain(), 30s);
    EXPECT_EQ(stopped, std::optional<bool>(true));
    EXPECT_TRUE(test::eventually([&] { return *restartDone; })) << "the loop's end ends the restart's wait";
}
