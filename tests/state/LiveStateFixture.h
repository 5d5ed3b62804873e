#pragma once

// The state over a fake core that the test starts under a supervisor of its own and hands to the state as its
// client, with helpers to script the core's replies and read what it was sent.

#include "StateFixture.h"

#include <control/ControlShutdown.h>
#include <core/EnvFile.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <mutex>

namespace quorvanta::test {

class LiveStateFixture : public StateFixture
{
protected:
    void TearDown() override
    {
        StateFixture::TearDown();
        m_supervisor.reset(); // stops the fake core
    }

    // Starts the fake core (once per test) and gives its client to the state (made first with makeState()).
    bool connectCore(std::chrono::milliseconds limit = 20s)
    {
        if (m_supervisor) {
            std::lock_guard lock(m_lock);
            if (!m_connection)
                return false;
            state->setClientForTesting(BridgeClient(m_connection->token, int(m_connection->port)));
            return true;
        }
        const QString launchID = QStringLiteral("state-keys-tests");
        m_supervisor = std::make_unique<CoreSupervisor>(supervisorTiming, launchID, core.spawnTarget(launchID),
                                                        [this](const CoreSupervisor::Event &event) {
                                                            if (event.kind != CoreSupervisor::Event::Kind::Ready)
                                                                return;
                                                            std::lock_guard lock(m_lock);
                                                            m_connection = event.connection;
                                                        });
        ControlShutdown::install(*m_supervisor);
        m_supervisor->start();
        const bool ready = QTest::qWaitFor(
            [this] {
                std::lock_guard lock(m_lock);
                return m_connection.has_value();
            },
            int(limit.count()));
        if (!ready)
            return false;
        std::lock_guard lock(m_lock);
        state->setClientForTesting(BridgeClient(m_connection->token, int(m_connection->port)));
        return true;
    }

    // Scripted replies per "METHOD /path" or "/path"; replaces the previous script.
    void script(const QJsonObject &control) const { core.setScenario({{"control", control}}); }
    static QJsonObject reply(const QJsonObject &json) { return {{"json", json}}; }
    static QJsonObject status(int code) { return {{"status", code}}; }

    // The bodies of the requests sent to one path, in order.
    QList<QJsonObject> bodiesTo(const QString &path) const
    {
        QList<QJsonObject> bodies;
        for (const QJsonObject &r : core.requests()) {
            if (r.value(QStringLiteral("path")).toString() == path)
                bodies << QJsonDocument::fromJson(r.value(QStringLiteral("body")).toString().toUtf8()).object();
        }
        return bodies;
    }
    QList<QJsonObject> requestsTo(const QString &path) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &r : core.requests()) {
            if (r.value(QStringLiteral("path")).toString() == path)
                found << r;
        }
        return found;
    }

    EnvFile envFile() const { return EnvFile::inDataDir(QDir(core.dataDir())); }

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

    void storeSecret(const QString &account, const QString &value)
    {
        ASSERT_TRUE(state->vault().write(value, account).has_value()) << account.toStdString();
    }

private:
    std::unique_ptr<CoreSupervisor> m_supervisor;
    std::mutex m_lock;
    std::optional<CoreSupervisor::Connection> m_connection;
};

inline QJsonObject credentialsOf(const QJsonObject &body)
{
    return body.value(QStringLiteral("credentials")).toObject();
}

} // namespace quorvanta::test
