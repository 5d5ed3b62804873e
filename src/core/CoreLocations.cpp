/*
 * Works out where the core's runtime, its Python interpreter and the data folder lie, from a
 * snapshot of the environment, the executable's place and the current folder. The `CoreLocations`
 * functions answer for whatever inputs they are given; the free functions at the end ask them
 * about one snapshot taken per process. The runtime is settled first, and the interpreter and the
 * name of a development data folder follow from it. Finding the data folder can change the disk,
 * as older data may be moved or copied into it.
 */
#include "core/CoreLocations.h"
#include "core/CheckedFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace quorvanta {

namespace {

bool exists(const QString &path)
{
    return QFileInfo::exists(path);
}

QString join(const QString &folder, const QString &name)
{
    // Resolves ".." in the text alone: "/opt/q/bin" and "../share/quorvanta" give
    // "/opt/q/share/quorvanta".
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

// A variable set to nothing gives an empty string, not nullopt, so callers can tell it from an
// unset one.
std::optional<QString> environmentValue(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

} // namespace

CoreLocations::Inputs CoreLocations::Inputs::fromSystem()
{
    Inputs inputs;
    inputs.repo = environmentValue("QUORVANTA_REPO");
    inputs.dataDirectory = environmentValue("QUORVANTA_DATA_DIR");
    // The kernel's link names the running binary even before a QCoreApplication exists, which
    // applicationDirPath() needs.
    const QFileInfo executable(QStringLiteral("/proc/self/exe"));
    const QString target = executable.symLinkTarget();
    if (!target.isEmpty())
        inputs.executableDir = QFileInfo(target).absolutePath();
    else if (QCoreApplication::instance())
        inputs.executableDir = QCoreApplication::applicationDirPath();
    inputs.currentDir = QDir::currentPath();
    inputs.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (inputs.dataHome.isEmpty())
        inputs.dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return inputs;
}

std::optional<QString> CoreLocations::resourceDir(const Inputs &inputs)
{
    if (!inputs.executableDir)
        return std::nullopt;
    return join(*inputs.executableDir, QStringLiteral("../share/quorvanta"));
}

bool CoreLocations::runtimeInBundle(const Inputs &inputs)
{
    const auto resources = resourceDir(inputs);
    return resources && exists(join(*resources, QStringLiteral("runtime/quorvanta")));
}

QString CoreLocations::runtimeRoot(const Inputs &inputs)
{
    // The order matters: a bundled runtime wins even when QUORVANTA_REPO is set.
    if (runtimeInBundle(inputs))
        return join(*resourceDir(inputs), QStringLiteral("runtime"));
    if (inputs.repo)
        return QDir::cleanPath(QDir(inputs.currentDir).absoluteFilePath(*inputs.repo));
    if (!inputs.executableDir)
        return inputs.currentDir;

    QString folder = QDir::cleanPath(*inputs.executableDir);
    // Looks at the executable's own folder and up to seven above it: from /w/q/build/bin it tries
    // that, /w/q/build, then /w/q. The root is its own parent, which ends the walk early.
    for (int examined = 0; examined < 8; ++examined) {
        if (exists(join(folder, QStringLiteral("quorvanta/__init__.py"))))
            return folder;
        const QString parent = QFileInfo(folder).dir().absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    return inputs.currentDir;
}

QString CoreLocations::dataDir(const Inputs &inputs, QStringList *problems)
{
    // A folder named outright is used as it is: nothing older is moved or copied into it.
    if (inputs.dataDirectory && !inputs.dataDirectory->isEmpty())
        return QDir::cleanPath(QDir(inputs.currentDir).absoluteFilePath(*inputs.dataDirectory));
    const QString support = inputs.dataHome;
    if (runtimeInBundle(inputs))
        return join(support, QStringLiteral("Quorvanta"));

    // Each checkout gets data of its own by its last folder name: /w/q gives "Quorvanta-Dev-q",
    // and so does /x/q.
    const QString name = QStringLiteral("Quorvanta-Dev-") + QFileInfo(runtimeRoot(inputs)).fileName();
    const QString directory = join(support, name);
    const QString legacy = join(support, QStringLiteral("Quorvanta-Dev"));
    if (exists(legacy) && !exists(directory)) {
        if (auto moved = CheckedFile::move(legacy, directory); !moved && problems) {
            problems->append(QStringLiteral("The older data folder %1 could not be moved to %2: %3")
                                 .arg(legacy, directory, moved.error().reason()));
        }
    }
    // Must come after the move: this may create `directory`, and the move is only tried while that
    // does not exist.
    migrateLegacyEnvFile(directory, problems);
    return directory;
}

// Copies the packaged application's .env from the sibling folder and leaves the original there; a
// .env already in place is never overwritten.
void CoreLocations::migrateLegacyEnvFile(const QString &dataDirectory, QStringList *problems)
{
    const QString target = join(dataDirectory, QStringLiteral(".env"));
    if (exists(target))
        return;
    const QString packaged = join(QFileInfo(dataDirectory).dir().absolutePath(), QStringLiteral("Quorvanta/.env"));
    if (!exists(packaged))
        return;
    // The folder has to exist first, because the copy writes its temporary file beside the target.
    std::expected<void, QString> copied = makeDirectories(dataDirectory, 0700);
    if (copied) {
        if (auto file = CheckedFile::copy(packaged, target, 0600); !file)
            copied = std::unexpected(file.error().reason());
    }
    if (!copied && problems) {
        problems->append(
            QStringLiteral("The older .env file %1 could not be copied to %2: %3").arg(packaged, target, copied.error()));
    }
}

// Candidates count only when the root has a site-packages folder, and the first that exists wins.
// The .venv path is returned unchecked.
QString CoreLocations::pythonExecutable(const Inputs &inputs)
{
    const QString root = runtimeRoot(inputs);
    if (exists(join(root, QStringLiteral("site-packages")))) {
        for (const QString &candidate : inputs.interpreterCandidates) {
            if (exists(candidate))
                return candidate;
        }
    }
    return join(root, QStringLiteral(".venv/bin/python"));
}

// A bundle makes runtimeRoot ignore the variable, so a wrong value is then no problem to report.
std::optional<QString> CoreLocations::repoProblem(const Inputs &inputs)
{
    if (!inputs.repo || runtimeInBundle(inputs))
        return std::nullopt;
    const QString folder = runtimeRoot(inputs);
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("QUORVANTA_REPO points at %1, which is not an existing folder. Set it to the folder "
                              "that holds the core's quorvanta package, or unset it.")
            .arg(folder);
    if (!exists(join(folder, QStringLiteral("quorvanta/__init__.py"))))
        return QStringLiteral("QUORVANTA_REPO points at %1, which does not hold the core's quorvanta package "
                              "(quorvanta/__init__.py). Set it to the core's folder, or unset it.")
            .arg(folder);
    return std::nullopt;
}

std::expected<void, QString> CoreLocations::makeDirectories(const QString &path, unsigned mode)
{
    const QString clean = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    QStringList missing;
    QString folder = clean;
    while (!QFileInfo::exists(folder)) {
        // Prepending puts the outermost folder first: with only /a present, /a/b/c gives /a/b,
        // then /a/b/c, the order mkdir needs. Folders already there keep their mode.
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).dir().absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString &create : std::as_const(missing)) {
        // EEXIST is accepted since another process may have made the folder meanwhile; the isDir
        // check below catches a plain file of that name.
        if (::mkdir(QFile::encodeName(create).constData(), mode) != 0 && errno != EEXIST)
            return std::unexpected(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!QFileInfo(clean).isDir())
        return std::unexpected(QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    return {};
}

namespace {

// Taken at the first call and kept, so later changes to the environment or current folder go
// unseen.
const CoreLocations::Inputs &processInputs()
{
    static const CoreLocations::Inputs inputs = CoreLocations::Inputs::fromSystem();
    return inputs;
}

} // namespace

bool runtimeInBundle()
{
    static const bool value = CoreLocations::runtimeInBundle(processInputs());
    return value;
}

QString runtimeRoot()
{
    static const QString value = CoreLocations::runtimeRoot(processInputs());
    return value;
}

namespace {

struct ProcessDataDir
{
    QString folder;
    QStringList problems;
};

// Held in a static so that the move and copy are tried, and their problems warned of, once per
// process.
const ProcessDataDir &processDataDir()
{
    static const ProcessDataDir value = [] {
        ProcessDataDir made;
        made.folder = CoreLocations::dataDir(processInputs(), &made.problems);
        for (const QString &problem : std::as_const(made.problems))
            qWarning("%s", qUtf8Printable(problem));
        return made;
    }();
    return value;
}

} // namespace

QString dataDir()
{
    return processDataDir().folder;
}

QStringList dataDirProblems()
{
    return processDataDir().problems;
}

QString pythonExecutable()
{
    static const QString value = CoreLocations::pythonExecutable(processInputs());
    return value;
}

// Not cached, unlike its neighbours: the inputs stay fixed, but the disk is looked at again on
// each call.
std::optional<QString> repoProblem()
{
    return CoreLocations::repoProblem(processInputs());
}

} // namespace quorvanta
