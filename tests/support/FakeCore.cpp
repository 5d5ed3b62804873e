#include "support/FakeCore.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QProcessEnvironment>

#include <csignal>

namespace quorvanta::test {

FakeCore::FakeCore()
{
    const QString python3 = quorvanta::test::systemPython();
    if (!m_root.isValid() || !m_data.isValid() || python3.isEmpty())
        return;
    QDir root(m_root.path());
    // The order matters: the python link can only be made once .venv/bin exists, and the first
    // step that fails leaves the fixture invalid.
    m_valid = root.mkpath(QStringLiteral(".venv/bin")) &&
              QFile::link(python3, root.filePath(QStringLiteral(".venv/bin/python"))) &&
              QFile::link(quorvanta::test::fakeCoreDir() + QStringLiteral("/quorvanta"), root.filePath(QStringLiteral("quorvanta")));
}

FakeCore::~FakeCore()
{
    // This runs before the temporary directories are destroyed as members, so the list of pids can
    // still be read.
    for (pid_t pid : grandchildren())
        ::kill(pid, SIGKILL);
}

QString FakeCore::runtimeRoot() const
{
    return m_root.path();
}

QString FakeCore::dataDir() const
{
    return m_data.path();
}

QString FakeCore::python() const
{
    return m_root.filePath(QStringLiteral(".venv/bin/python"));
}

void FakeCore::setScenario(const QJsonObject &scenario) const
{
    // Replaced in one step: the running core reads the file on every request and must never see it half
    // written.
    QSaveFile file(m_data.filePath(QStringLiteral("fake-core.json")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(scenario).toJson(QJsonDocument::Compact));
        // Only the commit puts the new text under the real name; until then a reader sees the
        // former scenario.
        file.commit();
    }
}

std::expected<CoreSupervisor::SpawnSpec, CoreSupervisor::LaunchError>
FakeCore::spawnSpec(const QString &launchID) const
{
    return CoreSupervisor::makeSpawnSpec(launchID, runtimeRoot(), dataDir(), python(),
                                         QProcessEnvironment::systemEnvironment());
}

CoreSupervisor::SpawnTarget FakeCore::spawnTarget(const QString &launchID) const
{
    // The spec is built when the target is called, not here. The id is copied but this object is
    // not, so it must outlive the target.
    return [this, launchID] { return spawnSpec(launchID); };
}

QList<QJsonObject> FakeCore::readJsonLines(const QString &name) const
{
    QList<QJsonObject> objects;
    QFile file(m_data.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return objects;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The newline ending the last record leaves an empty piece, skipped here. A line that does
        // not parse still adds an empty object.
        if (!line.trimmed().isEmpty())
            objects.append(QJsonDocument::fromJson(line).object());
    }
    return objects;
}

QList<QJsonObject> FakeCore::requests() const
{
    return readJsonLines(QStringLiteral("fake-core-requests.jsonl"));
}

namespace {

QString lineOf(const QJsonObject &request)
{
    return request.value(QStringLiteral("method")).toString() + QLatin1Char(' ')
           + request.value(QStringLiteral("path")).toString();
}

} // namespace

QStringList FakeCore::requestLines() const
{
    QStringList lines;
    for (const QJsonObject &r : requests())
        lines << lineOf(r);
    return lines;
}

QList<QJsonObject> FakeCore::requestsTo(const QString &target) const
{
    // "/state" matches that path under any method, while "GET /state" must equal the whole line.
    const bool anyMethod = target.startsWith(QLatin1Char('/'));
    QList<QJsonObject> found;
    for (const QJsonObject &r : requests()) {
        if ((anyMethod ? r.value(QStringLiteral("path")).toString() : lineOf(r)) == target)
            found << r;
    }
    return found;
}

QJsonObject FakeCore::bodyOf(const QJsonObject &request)
{
    // The log holds the body as a string, so it needs a second parse; a body that is not a JSON
    // object gives an empty one.
    return QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8()).object();
}

QList<QJsonObject> FakeCore::starts() const
{
    return readJsonLines(QStringLiteral("fake-core-starts.jsonl"));
}

QList<pid_t> FakeCore::grandchildren() const
{
    QList<pid_t> pids;
    QFile file(m_data.filePath(QStringLiteral("fake-core-grandchildren.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return pids;
    for (const QByteArray &line : file.readAll().split('\n')) {
        bool ok = false;
        const int pid = line.trimmed().toInt(&ok);
        // Zero and negative numbers must not reach kill(), where they address process groups
        // instead of one process.
        if (ok && pid > 0)
            pids.append(pid);
    }
    return pids;
}

bool processRunning(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The command name stands in parentheses and may itself contain one, so the last is sought. In
    // "42 (sh) S 1" it is at index 6 and the state letter at 8.
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() && text.at(close + 2) != 'Z' && text.at(close + 2) != 'X';
}

} // namespace quorvanta::test
