#pragma once

// The fake core running as a real child process under the supervisor, with the control client's shutdown
// request installed, and helpers to script its faults and read its request log.

#include "control/BridgeClient.h"
#include "control/ControlShutdown.h"
#include "support/Eventually.h"
#include "support/FakeCore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace quorvanta::test {

class LiveCore
{
public:
    LiveCore()
    {
        if (!m_core.isValid())
            return;
        m_supervisor = std::make_unique<CoreSupervisor>(CoreSupervisor::Timing{}, QStringLiteral("control-tests"),
                                                        m_core.spawnTarget(QStringLiteral("control-tests")),
                                                        [this](const CoreSupervisor::Event &event) {
                                                            if (event.kind == CoreSupervisor::Event::Kind::Ready) {
                                                                std::lock_guard lock(m_lock);
                                                                m_connection = event.connection;
                                                            }
                                                        });
        ControlShutdown::install(*m_supervisor);
        m_supervisor->start();
        const bool started = QTest::qWaitFor([this] { return ready(); }, kHungAfterMs);
        Q_UNUSED(started)
    }

    bool ready() const
    {
        std::lock_guard lock(m_lock);
        return m_connection.has_value();
    }

    BridgeClient client() const
    {
        std::lock_guard lock(m_lock);
        // Without a core: a client of port 1, where nothing listens.
        return m_connection ? BridgeClient(m_connection->token, m_connection->port) : BridgeClient(QString(), 1);
    }
    CorePort port() const { return client().port(); }
    QString token() const { return client().token(); }

    // Faults per "METHOD /path" or "/path"; replaces the previous script.
    void script(const QJsonObject &control) const { m_core.setScenario({{"control", control}}); }
    void clearScript() const { m_core.setScenario({}); }

    QList<QJsonObject> requests() const { return m_core.requests(); }
    QJsonObject lastRequest() const
    {
        const auto all = requests();
        return all.isEmpty() ? QJsonObject() : all.last();
    }

    CoreSupervisor &supervisor() { return *m_supervisor; }
    FakeCore &fake() { return m_core; }

private:
    FakeCore m_core;
    std::unique_ptr<CoreSupervisor> m_supervisor;
    mutable std::mutex m_lock;
    std::optional<CoreSupervisor::Connection> m_connection;
};

// One core for all tests of a suite.
class LiveCoreTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_core = new LiveCore(); }
    static void TearDownTestSuite()
    {
        delete s_core;
        s_core = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_core && s_core->ready()) << "the fake core did not start";
        s_core->clearScript();
    }
    void TearDown() override
    {
        if (s_core)
            s_core->clearScript();
    }

    static LiveCore &core() { return *s_core; }
    static BridgeClient client() { return s_core->client(); }

    static inline LiveCore *s_core = nullptr;
};

// Shrinks every control timer while it lives (texts keep the real timeouts).
struct TimerScale
{
    explicit TimerScale(double scale) { ControlSession::setTimerScale(scale); }
    ~TimerScale() { ControlSession::setTimerScale(1.0); }
};

// Runs the call to its end (tests only: a nested loop).
template<class T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

inline QJsonObject bodyOf(const QJsonObject &request)
{
    return QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8()).object();
}

} // namespace quorvanta::test
