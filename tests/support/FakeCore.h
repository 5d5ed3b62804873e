#pragma once

#include "core/CoreSupervisor.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

namespace quorvanta::test {

// A throw-away runtime root for the fake core in tests/fake_core (its package linked in, .venv/bin/python a link
// to the system's python3) and a throw-away data directory, with the scenario file and the logs the fake core
// writes there.
class FakeCore
{
public:
    FakeCore();
    // Kills whatever processes the fake core left behind.
    ~FakeCore();
    FakeCore(const FakeCore &) = delete;
    FakeCore &operator=(const FakeCore &) = delete;

    bool isValid() const { return m_valid; }
    QString runtimeRoot() const;
    QString dataDir() const;
    QString python() const;

    // Writes fake-core.json (see tests/fake_core/quorvanta/scenarios.py for the keys).
    void setScenario(const QJsonObject &scenario) const;

    // The real launch of the core in this runtime root and data directory.
    std::expected<CoreSupervisor::SpawnSpec, CoreSupervisor::LaunchError> spawnSpec(const QString &launchID) const;
    CoreSupervisor::SpawnTarget spawnTarget(const QString &launchID) const;

    // One object per request the fake core received: method, path, query, body, authorized.
    QList<QJsonObject> requests() const;
    // Every request received, in order, as "METHOD /path" ("GET /state", ...).
    QStringList requestLines() const;
    // The requests sent to `target` ("METHOD /path", or "/path" for any method), oldest first.
    QList<QJsonObject> requestsTo(const QString &target) const;
    // The JSON body of one logged request (empty when it had none).
    static QJsonObject bodyOf(const QJsonObject &request);
    // One object per start of the fake core: pid, pgid, sid, argv, cwd, env, fds, launch_id.
    QList<QJsonObject> starts() const;
    // Processes the fake core left behind on purpose.
    QList<pid_t> grandchildren() const;

private:
    QList<QJsonObject> readJsonLines(const QString &name) const;

    QTemporaryDir m_root;
    QTemporaryDir m_data;
    bool m_valid = false;
};

// True while a process with this id exists and is not a zombie.
bool processRunning(pid_t pid);

} // namespace quorvanta::test
