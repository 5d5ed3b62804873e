#pragma once

// An AppState over throw-away user defaults, an in-memory keyring, the fake core as a real child process and
// timings in milliseconds. Shared by the state suites.

#include "support/FakeCore.h"
#include "support/FastTimings.h"

#include <platform/MemorySecretStore.h>
#include <state/AppState.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace quorvanta::test {

using namespace std::chrono_literals;

// Runs the event loop until the task ends (or the limit passes) and gives its result.
template<typename T>
std::optional<T> awaitTask(QCoro::Task<T> task, std::chrono::milliseconds limit = 20s)
{
    auto out = std::make_shared<std::optional<T>>();
    auto continuation = task.then([out](T value) { out->emplace(std::move(value)); });
    (void)QTest::qWaitFor([&] { return out->has_value(); }, int(limit.count()));
    return *out;
}

inline bool awaitTask(QCoro::Task<> task, std::chrono::milliseconds limit = 20s)
{
    auto done = std::make_shared<bool>(false);
    auto continuation = task.then([done] { *done = true; });
    (void)QTest::qWaitFor([&] { return *done; }, int(limit.count()));
    return *done;
}

class StateFixture : public ::testing::Test
{
protected:
    // Fast state timings; each suite may change them before makeState().
    AppState::Timing timing = fastStateTiming();
    CoreSupervisor::Timing supervisorTiming = fastSupervisorTiming();

    void SetUp() override
    {
        ASSERT_TRUE(core.isValid());
        defaults = std::make_unique<QSettings>(settingsDir.filePath(QStringLiteral("defaults.ini")),
                                               QSettings::IniFormat);
        secrets = std::make_shared<MemorySecretStore>();
    }

    void TearDown() override
    {
        if (state) {
            awaitTask(state->shutdown(), 30s);
            state.reset();
        }
    }

    AppState &makeState()
    {
        AppState::Dependencies deps;
        deps.defaults = defaults.get();
        deps.secrets = secrets;
        deps.dataDir = core.dataDir();
        deps.supervisorTiming = supervisorTiming;
        deps.spawnTarget = core.spawnTarget(appLaunchID());
        deps.timing = timing;
        deps.appVersion = QStringLiteral("1.0.0");
        state = std::make_unique<AppState>(std::move(deps));
        return *state;
    }

    // Starts the core and waits until the state shows it connected and its ready sequence has started the poll.
    bool connect(std::chrono::milliseconds limit = 20s)
    {
        awaitTask(state->startCore());
        return QTest::qWaitFor(
            [&] { return state->conn().connection == AppState::Conn::connected && state->conn().pollTask.has_value(); },
            int(limit.count()));
    }

    // The paths the fake core was asked for, in order ("GET /state", ...).
    QStringList requestLines() const
    {
        QStringList lines;
        for (const QJsonObject &r : core.requests())
            lines << r.value(QStringLiteral("method")).toString() + QLatin1Char(' ')
                         + r.value(QStringLiteral("path")).toString();
        return lines;
    }

    FakeCore core;
    QTemporaryDir settingsDir;
    std::unique_ptr<QSettings> defaults;
    std::shared_ptr<MemorySecretStore> secrets;
    std::unique_ptr<AppState> state;
};

} // namespace quorvanta::test
