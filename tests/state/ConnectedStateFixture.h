#pragma once

// An AppState handed the client of a fake core that the test runs under a supervisor of its own, with a
// manual clock for the state's time stamps, and helpers to script the core's replies and read its log.

#include "StateFixture.h"

#include <control/ControlShutdown.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <mutex>

namespace quorvanta::test {

class ConnectedStateFixture : public StateFixture
{
protected:
    void TearDown() override
    {
        StateFixture::TearDown();
        testSupervisor.reset();
    }

    // The state over the manual clock, without a core.
    AppState &makeClockedState()
    {
        AppState::Dependencies deps;
        deps.defaults = defaults.get();
        deps.secrets = secrets;
        deps.dataDir = core.dataDir();
        deps.clock = &clock;
        deps.supervisorTiming = supervisorTiming;
        deps.spawnTarget = core.spawnTarget(appLaunchID());
        deps.timing = timing;
        deps.appVersion = QStringLiteral("1.0.0");
        state = std::make_unique<AppState>(std::move(deps));
        return *state;
    }

    // The state with the client of a running fake core that answers every request with its canned reply.
    AppState &makeConnectedState()
    {
        core.setScenario({});
        AppState &s = makeClockedState();
        const auto connection = startTestCore();
        EXPECT_TRUE(connection.has_value()) << "the fake core did not start";
        if (connection)
            s.setClientForTesting(BridgeClient(connection->token, int(connection->port)));
        return s;
    }

    // Replies scripted per "METHOD /path" or "/path"; replaces the previous script.
    void script(const QJsonObject &control) const { core.setScenario({{"control", control}}); }

    // How many requests the core received for "METHOD /path".
    int countOf(const QString &line) const { return int(requestLines().count(line)); }

    // The body of the last request for "METHOD /path".
    QJsonObject lastBodyOf(const QString &method, const QString &path) const
    {
        const QList<QJsonObject> all = core.requests();
        for (auto it = all.crbegin(); it != all.crend(); ++it) {
            if (it->value(QStringLiteral("method")).toString() == method
                && it->value(QStringLiteral("path")).toString() == path)
                return QJsonDocument::fromJson(it->value(QStringLiteral("body")).toString().toUtf8()).object();
        }
        return {};
    }

    bool waitForRequests(const QString &line, int count, std::chrono::milliseconds limit = 10s) const
    {
        return QTest::qWaitFor([&] { return countOf(line) >= count; }, int(limit.count()));
    }

    // A scripted reply with this status and error detail.
    static QJsonObject fault(int status, const QString &detail)
    {
        return {{"status", status}, {"json", QJsonObject{{"detail", detail}}}};
    }

    // A scripted 200 reply whose "ok" is false, with the core's reason when given.
    static QJsonObject refusal(const QString &detail)
    {
        QJsonObject body{{"ok", false}};
        if (!detail.isEmpty())
            body.insert(QStringLiteral("detail"), detail);
        return {{"json", body}};
    }

    static QJsonObject wireFixture(const QString &operation)
    {
        QFile file(QStringLiteral(QUORVANTA_FIXTURES_DIR "/wire/") + operation + QStringLiteral(".json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    ManualClock clock{QDateTime::fromSecsSinceEpoch(1'765'526'500)};

private:
    std::optional<CoreSupervisor::Connection> startTestCore()
    {
        testSupervisor.reset();
        {
            std::lock_guard lock(m_lock);
            m_connection.reset();
        }
        testSupervisor = std::make_unique<CoreSupervisor>(
            fastSupervisorTiming(), QStringLiteral("state-tests"), core.spawnTarget(QStringLiteral("state-tests")),
            [this](const CoreSupervisor::Event &event) {
                if (event.kind == CoreSupervisor::Event::Kind::Ready) {
                    std::lock_guard lock(m_lock);
                    m_connection = event.connection;
                }
            });
        ControlShutdown::install(*testSupervisor);
        testSupervisor->start();
        const auto ready = [this] {
            std::lock_guard lock(m_lock);
            return m_connection.has_value();
        };
        if (!QTest::qWaitFor(ready, 20000))
            return std::nullopt;
        std::lock_guard lock(m_lock);
        return m_connection;
    }

    std::unique_ptr<CoreSupervisor> testSupervisor;
    std::mutex m_lock;
    std::optional<CoreSupervisor::Connection> m_connection;
};

} // namespace quorvanta::test
