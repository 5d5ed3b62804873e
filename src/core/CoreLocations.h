#pragma once

#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace quorvanta {

// Where the core's runtime, its interpreter and the shared data directory are. The four process-wide values
// below are worked out once, on first read, from what the system reports; the rules themselves take their
// inputs as a value so each one can be tried on its own.
class CoreLocations
{
public:
    // What the system supplies to the rules.
    struct Inputs
    {
        std::optional<QString> repo;          // QUORVANTA_REPO, when set (even empty)
        std::optional<QString> dataDirectory; // QUORVANTA_DATA_DIR, when set
        std::optional<QString> executableDir; // the folder of the running executable, when known
        QString currentDir;
        QString dataHome; // the user's data folder (XDG data home)
        // Interpreters tried, in order, when the runtime root holds "site-packages".
        QStringList interpreterCandidates{QStringLiteral("/usr/local/bin/python3.12"),
                                          QStringLiteral("/usr/bin/python3.12")};

        // The inputs of this process.
        static Inputs fromSystem();
    };

    // The shared-files folder of an installed tree: <executable dir>/../share/quorvanta; nothing without one.
    static std::optional<QString> resourceDir(const Inputs &inputs);
    static bool runtimeInBundle(const Inputs &inputs);
    static QString runtimeRoot(const Inputs &inputs);
    // Also, for a development layout, renames the older development data folder and seeds a new data
    // directory with the packaged layout's .env file. Does not create the data directory. A move or copy that
    // fails is added to `problems`, a sentence naming the files and the system's reason.
    static QString dataDir(const Inputs &inputs, QStringList *problems = nullptr);
    static QString pythonExecutable(const Inputs &inputs);
    // When QUORVANTA_REPO chooses the runtime root and names a folder that does not exist or lacks the core's
    // package: the sentence that says so, naming the variable and the folder. None otherwise.
    static std::optional<QString> repoProblem(const Inputs &inputs);

    // Creates the folder and any missing parents with the given permissions; an existing folder is left as it
    // is. On failure, the system's text of the error.
    static std::expected<void, QString> makeDirectories(const QString &path, unsigned mode);

private:
    static void migrateLegacyEnvFile(const QString &dataDirectory, QStringList *problems);
};

// The process-wide values, each computed once on first read; safe to read from any thread.
bool runtimeInBundle();
QString runtimeRoot();
QString dataDir();
// What went wrong as dataDir() was worked out (CoreLocations::dataDir's problems), for the event log.
QStringList dataDirProblems();
QString pythonExecutable();
// CoreLocations::repoProblem for this process, looked at anew on every call.
std::optional<QString> repoProblem();

} // namespace quorvanta
