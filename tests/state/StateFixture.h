#pragma once

// The one fixture of the state suites: an AppState over throw-away user defaults, an in-memory keyring, the
// fake core as a real child process and timings in milliseconds. It holds the one way a test starts the fake
// core and hands its client to the state, scripts the core's replies and reads back what the core was sent.

#include "core/SettingsStore.h"
#include "support/TestPaths.h"
#include "support/ControlCalls.h"
#include "support/Eventually.h"
#include "support/FakeCore.h"
#include "support/FastTimings.h"
#include "support/QtPrinters.h"

#include <control/ControlShutdown.h>
#include <core/EnvFile.h>
#include <platform/MemorySecretStore.h>
#include <state/AppState.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <chrono>
#include <concepts>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>


namespace quorvanta::test {

using namespace std::chrono_literals;

// Runs the event loop until the task ends (or the limit passes) and gives its result. The default limit is only
// reached by a task that hung: a loaded machine may take a long time over a task that goes through the fake core.
template<typename T>
std::optional<T> awaitTask(QCoro::Task<T> task, std::chrono::milliseconds limit = 90s)
{
    auto out = std::make_shared<std::optional<T>>();
    auto continuation = task.then([out](T value) { out->emplace(std::move(value)); });
    (void)QTest::qWaitFor([&] { return out->has_value(); }, int(limit.count()));
    return *out;
}

inline bool awaitTask(QCoro::Task<> task, std::chrono::milliseconds limit = 90s)
{
    auto done = std::make_shared<bool>(false);
    auto continuation = task.then([done] { *done = true; });
    (void)QTest::qWaitFor([&] { return *done; }, int(limit.count()));
    return *done;
}

// The credentials a hand-over body carries.
inline QJsonObject credentialsOf(const QJsonObject &body)
{
    return body.value(QStringLiteral("credentials")).toObject();
}

class StateFixture : public ::testing::Test
{
protected:
    // ---- timings ----

    // Fast state timings; each suite may change them before making the state.
    AppState::Timing timing = fastStateTiming();
    CoreSupervisor::Timing supervisorTiming = fastSupervisorTiming();

    void SetUp() override
    {
        ASSERT_TRUE(core.isValid());
        defaults = std::make_unique<SettingsStore>(settingsDir.filePath(QStringLiteral("defaults.ini")),
                                               QSettings::IniFormat);
        secrets = std::make_shared<MemorySecretStore>();
    }

    void TearDown() override
    {
        if (state) {
            awaitTask(state->shutdown(), 30s);
            state.reset();
        }
        m_testSupervisor.reset(); // stops the core the test ran under its own supervisor
    }

    // ---- the state ----

    // What every state here is made from: the throw-away defaults and keyring, the fake core's data directory and
    // launch, and `timing` and `supervisorTiming` as they stand.
    AppState::Dependencies stateDependencies() const
    {
        AppState::Dependencies deps;
        deps.defaults = defaults.get();
        deps.secrets = secrets;
        deps.dataDir = core.dataDir();
        deps.supervisorTiming = supervisorTiming;
        deps.spawnTarget = core.spawnTarget(appLaunchID());
        deps.timing = timing;
        deps.appVersion = QStringLiteral("1.0.0");
        return deps;
    }

    AppState &makeState(AppState::Dependencies deps)
    {
        state = std::make_unique<AppState>(std::move(deps));
        return *state;
    }

    // The state on the system clock.
    AppState &makeState() { return makeState(stateDependencies()); }

    // The state on the manual clock `clock`.
    AppState &makeClockedState()
    {
        AppState::Dependencies deps = stateDependencies();
        deps.clock = &clock;
        return makeState(std::move(deps));
    }

    // ---- starting the fake core ----

    // How long the waits below allow for what starts the fake core's interpreter (once or, for a core that gives
    // up, a launch per attempt): only a test that hung reaches it, as a loaded machine may take many seconds to
    // bring an interpreter up.
    static constexpr std::chrono::milliseconds coreStartBound = 90s;

    // The way the application does it: the state's startCore(), then waits until the state shows the core
    // connected and its ready sequence has started the poll.
    bool connect(std::chrono::milliseconds limit = coreStartBound)
    {
        awaitTask(state->startCore());
        return QTest::qWaitFor(
            [&] { return state->conn().connection == AppState::Conn::connected && state->conn().pollTask.has_value(); },
            int(limit.count()));
    }

    // The application's start with a core that exits before its handshake at every launch: waits until the
    // supervisor gives up, so that no core runs and none comes up by itself (the sidebar's "restart needed").
    bool startCoreThatGivesUp(std::chrono::milliseconds limit = coreStartBound)
    {
        core.setScenario({{"handshake", "exit_before_ready"}});
        awaitTask(state->startCore());
        return QTest::qWaitFor(
            [&] { return state->conn().connection == AppState::Conn::exhausted && !state->supervisor().loopAlive(); },
            int(limit.count()));
    }

    // The user's restart of the core (the sidebar's or Settings'), the core playing the scenario set last (set it
    // first: script(), core.setScenario()); waits as connect() does.
    bool restartCore(std::chrono::milliseconds limit = coreStartBound)
    {
        awaitTask(state->restartCore());
        return QTest::qWaitFor(
            [&] { return state->conn().connection == AppState::Conn::connected && state->conn().pollTask.has_value(); },
            int(limit.count()));
    }

    // Ends the fake core started last at once, as a crash would: the supervisor that runs it starts it again.
    bool killCore() const
    {
        const QList<QJsonObject> starts = core.starts();
        return !starts.isEmpty() && ::kill(pid_t(starts.last().value(QStringLiteral("pid")).toInteger()), SIGKILL) == 0;
    }

    // Waits until the state holds the client of a core other than the one that had the client `before`.
    bool waitForAnotherCore(const BridgeClient &before, std::chrono::milliseconds limit = coreStartBound) const
    {
        return QTest::qWaitFor([&] { return state->client() && state->client()->token() != before.token(); },
                               int(limit.count()));
    }

    // Which supervisor runs the core that handCoreClient() starts.
    enum class CoreRunBy {
        // A supervisor of the test's own. It launches the core on the first hand-over of a test and keeps it for
        // every state the test makes after, until the test ends. Its events reach no state, not even one made the
        // current state (as the broker login needs).
        test,
        // The state's own supervisor, started without startCore(): the state is not made the current state, so
        // it hears none of the supervisor's events. The core stops with the state.
        state,
    };

    // Starts the fake core and hands its client to the state (made first), without the ready sequence. The
    // script is cleared: the core answers every request with its canned reply until the test scripts others.
    bool handCoreClient(CoreRunBy runBy = CoreRunBy::test, std::chrono::milliseconds limit = coreStartBound)
    {
        core.setScenario({});
        return handClientOfCore(runBy, limit);
    }

    // The same with the core playing its demo, with any further scenario keys ("clock", …). The core reads them
    // when it starts, so it runs under the state's own supervisor.
    bool handDemoCoreClient(QJsonObject scenario = {}, std::chrono::milliseconds limit = coreStartBound)
    {
        scenario.insert(QStringLiteral("demo"), true);
        core.setScenario(scenario);
        return handClientOfCore(CoreRunBy::state, limit);
    }

    // ---- scripting the core's replies ----

    // Replaces the scripted replies: keys "METHOD /path", or "/path" for any method; values as the fake core's
    // control routes read them. An empty script leaves every request to its canned reply.
    void script(const QJsonObject &control) const { core.setScenario({{"control", control}}); }

    // A reply with this body and status, after an optional delay.
    static QJsonObject reply(const QJsonObject &json, int status = 200, double delay = 0)
    {
        return replyWith(json, status, delay);
    }
    // The same with a list for its body (a template, so that a braced object never reads as a list).
    template<std::same_as<QJsonArray> List>
    static QJsonObject reply(const List &json, int status = 200, double delay = 0)
    {
        return replyWith(json, status, delay);
    }
    // A reply of this status with an empty body, after an optional delay.
    static QJsonObject status(int code, double delay = 0)
    {
        QJsonObject r{{"status", code}, {"body", ""}};
        if (delay > 0)
            r.insert(QStringLiteral("delay"), delay);
        return r;
    }
    // The operation's canned reply, sent with this status.
    static QJsonObject cannedWithStatus(int code) { return {{"status", code}}; }
    // A reply with this status and error detail.
    static QJsonObject fault(int status, const QString &detail) { return reply(QJsonObject{{"detail", detail}}, status); }
    // A 200 reply whose "ok" is false, with the core's reason when given.
    static QJsonObject refusal(const QString &detail)
    {
        QJsonObject body{{"ok", false}};
        if (!detail.isEmpty())
            body.insert(QStringLiteral("detail"), detail);
        return reply(body);
    }
    // This reply, kept at the core until release(gate) (any gate name is a file name in the data directory).
    static QJsonObject held(QJsonObject reply, const QString &gate)
    {
        reply.insert(QStringLiteral("hold"), gate);
        return reply;
    }
    // Lets every reply held on `gate` go, the ones still to come as well.
    void release(const QString &gate) const
    {
        QFile file(core.dataDir() + QLatin1Char('/') + gate);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << gate.toStdString();
    }
    // The n-th request gets step n; the last step repeats.
    static QJsonObject sequence(const QJsonArray &steps) { return {{"sequence", steps}}; }

    // A wire fixture (tests/fixtures/wire/<operation>.json): the canned reply of that operation.
    static QJsonObject wireFixture(const QString &operation)
    {
        QFile file(quorvanta::test::fixturesDir() + QStringLiteral("/wire/") + operation + QStringLiteral(".json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // ---- what the core was sent ----

    // Every request the fake core received, in order, as "METHOD /path" ("GET /state", ...).
    QStringList requestLines() const { return core.requestLines(); }

    // The requests sent to `target` ("METHOD /path", or "/path" for any method), oldest first.
    QList<QJsonObject> requestsTo(const QString &target) const { return core.requestsTo(target); }

    qsizetype countOf(const QString &target) const { return requestsTo(target).size(); }

    // Waits until `count` requests to `target` have reached the core; false only when they never come.
    bool waitForRequests(const QString &target, qsizetype count) const
    {
        return eventually([&] { return countOf(target) >= count; });
    }

    static QJsonObject bodyOf(const QJsonObject &request) { return FakeCore::bodyOf(request); }

    static QJsonObject queryOf(const QJsonObject &request) { return request.value(QStringLiteral("query")).toObject(); }

    // The bodies of the requests sent to `target`, oldest first.
    QList<QJsonObject> bodiesTo(const QString &target) const
    {
        QList<QJsonObject> bodies;
        for (const QJsonObject &r : requestsTo(target))
            bodies << bodyOf(r);
        return bodies;
    }

    // The body and the query of the last request sent to `target`; empty when there is none.
    QJsonObject lastBodyTo(const QString &target) const
    {
        const QList<QJsonObject> found = requestsTo(target);
        return found.isEmpty() ? QJsonObject() : bodyOf(found.last());
    }
    QJsonObject lastQueryTo(const QString &target) const
    {
        const QList<QJsonObject> found = requestsTo(target);
        return found.isEmpty() ? QJsonObject() : queryOf(found.last());
    }

    // ---- the state's own records ----

    // Counts the notifications of one field.
    struct Notifications
    {
        int count = 0;
    };
    std::shared_ptr<Notifications> watch(AppState::Field field)
    {
        auto n = std::make_shared<Notifications>();
        QObject::connect(state.get(), &AppState::changed, state.get(), [n, field](AppState::Field f) {
            if (f == field)
                ++n->count;
        });
        return n;
    }

    // Every line of the state's event log, newest last.
    QStringList logLines() const { return state->eventLog().ring(); }
    bool logged(const QString &text) const
    {
        for (const QString &line : logLines()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

    EnvFile envFile() const { return EnvFile::inDataDir(QDir(core.dataDir())); }

    void storeSecret(const QString &account, const QString &value)
    {
        ASSERT_TRUE(state->vault().write(value, account).has_value()) << account.toStdString();
    }

    FakeCore core;
    // Every control call of the test, from its start: a test waits on it for the reply it means.
    ControlCalls controlCalls;
    QTemporaryDir settingsDir;
    std::unique_ptr<SettingsStore> defaults;
    std::shared_ptr<MemorySecretStore> secrets;
    ManualClock clock{QDateTime::fromSecsSinceEpoch(1'765'526'500)};
    std::unique_ptr<AppState> state;

private:

    static QJsonObject replyWith(const QJsonValue &json, int status, double delay)
    {
        QJsonObject r{{"status", status}, {"json", json}};
        if (delay > 0)
            r.insert(QStringLiteral("delay"), delay);
        return r;
    }

    bool handClientOfCore(CoreRunBy runBy, std::chrono::milliseconds limit)
    {
        const std::optional<CoreSupervisor::Connection> connection =
            runBy == CoreRunBy::test ? testCoreConnection(limit) : stateCoreConnection(limit);
        if (!connection)
            return false;
        state->setClientForTesting(BridgeClient(connection->token, connection->port));
        return true;
    }

    std::optional<CoreSupervisor::Connection> stateCoreConnection(std::chrono::milliseconds limit)
    {
        CoreSupervisor &supervisor = state->supervisor();
        supervisor.start();
        if (!QTest::qWaitFor([&] { return supervisor.connection().has_value(); }, int(limit.count())))
            return std::nullopt;
        return supervisor.connection();
    }

    std::optional<CoreSupervisor::Connection> testCoreConnection(std::chrono::milliseconds limit)
    {
        if (!m_testSupervisor) {
            const QString launchID = QStringLiteral("state-tests");
            m_testSupervisor = std::make_unique<CoreSupervisor>(
                supervisorTiming, launchID, core.spawnTarget(launchID), [this](const CoreSupervisor::Event &event) {
                    if (event.kind != CoreSupervisor::Event::Kind::Ready)
                        return;
                    std::lock_guard lock(m_testLock);
                    m_testConnection = event.connection;
                });
            ControlShutdown::install(*m_testSupervisor);
            m_testSupervisor->start();
        }
        const auto ready = [this] {
            std::lock_guard lock(m_testLock);
            return m_testConnection.has_value();
        };
        if (!QTest::qWaitFor(ready, int(limit.count())))
            return std::nullopt;
        std::lock_guard lock(m_testLock);
        return m_testConnection;
    }

    // The supervisor's events arrive on its own thread.
    std::unique_ptr<CoreSupervisor> m_testSupervisor;
    std::mutex m_testLock;
    std::optional<CoreSupervisor::Connection> m_testConnection;
};

} // namespace quorvanta::test
