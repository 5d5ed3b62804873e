#pragma once

// One running application per data folder. The running one holds a lock on its data folder for its whole life and
// owns the session-bus name of the application's id, on which it answers the desktop's org.freedesktop.Application
// Activate by showing its window. A second launch finds the lock held, hands itself to the running one through
// that name and ends; when no running one on this bus answers for the folder, it says so and ends without having
// started anything.

#include <QDBusContext>
#include <QDeadlineTimer>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

namespace quorvanta {

// The folder's real path: symbolic links and "." / ".." resolved in the part of it that exists, the rest as
// written. One folder reached by two names gives one real path.
QString realFolder(const QString &folder);

// An exclusive flock(2) on the lock file in the data folder, held until destroyed (or the process ends: the kernel
// lets it go then, however the process ended). The data folder is made owner-only (0700) and the file is the
// user's alone (0600), so no other user can open it, let alone hold its lock. When the folder cannot hold the file
// (it cannot be made, or is read-only), the lock is taken on a file in the user's runtime folder named after the
// folder's real path, so one launch runs for that folder too. The descriptor is not inherited by the processes the
// application starts.
class DataFolderLock
{
public:
    // The lock file's name in the data folder.
    static constexpr auto fileName = ".lock";

    // Another process holds the lock.
    struct Busy
    {
    };
    // Neither the folder nor the runtime folder could hold the lock: the system's text of the folder's error.
    struct Unavailable
    {
        QString reason;
    };
    using Result = std::variant<DataFolderLock, Busy, Unavailable>;

    // Makes the folder (0700) when it is missing, else takes the group's and others' rights from a folder of the
    // user's, then takes the lock without waiting.
    static Result take(const QString &folder);

    // When the lock is held in the runtime folder: why the data folder could not hold it (the system's text).
    const QString &folderProblem() const { return m_folderProblem; }

    DataFolderLock(DataFolderLock &&other) noexcept;
    DataFolderLock &operator=(DataFolderLock &&other) noexcept;
    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;
    ~DataFolderLock();

private:
    static Result lockOn(int descriptor, QString folderProblem);
    DataFolderLock(int descriptor, QString folderProblem)
        : m_descriptor(descriptor), m_folderProblem(std::move(folderProblem))
    {
    }
    int m_descriptor = -1;
    QString m_folderProblem;
};

// The names the running application and a second launch agree on.
struct ApplicationBusName
{
    // The application's id, the bus name owned (the desktop entry's name).
    QString id;

    // The object path the freedesktop Application interface is exported at: the id with its dots as slashes.
    QString objectPath() const;
    static constexpr auto interface = "org.freedesktop.Application";
    // The platform-data entry of Activate naming the caller's data folder.
    static constexpr auto dataFolderKey = "in.quorvanta.data-folder";
    // Activate's errors: the running one is ending, or runs on another data folder (folders are compared by their
    // real paths).
    static constexpr auto quittingError = "in.quorvanta.Error.Quitting";
    static constexpr auto otherDataFolderError = "in.quorvanta.Error.OtherDataFolder";
};

// The running application's side: exported on the session bus, and the name asked for, as soon as this process's
// connection to the bus is made, on the thread that makes it; the calls are answered on the main thread once its
// event loop runs. A name held by a running application of another data folder stays with it until that one ends.
class ActivationService final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    struct Handlers
    {
        std::function<void()> activate; // shows the window
        std::function<bool()> quitting; // whether the application is ending
    };

    ActivationService(ApplicationBusName name, QString dataFolder, Handlers handlers, QObject *parent = nullptr);
    // Waits for the export under way, if any: it uses this object.
    ~ActivationService() override;

    // Exports this object and asks for the name on the session bus once the connection is made.
    void publish();

public Q_SLOTS:
    // org.freedesktop.Application.Activate(a{sv}).
    Q_SCRIPTABLE void Activate(const QVariantMap &platformData);

private:
    ApplicationBusName m_name;
    QString m_dataFolder;
    Handlers m_handlers;
    QFuture<void> m_published;
};

// A second launch's side: takes the lock if it has come free, else asks the application holding it to show its
// window. Asks again while the holder is not on the bus yet (a launch started at the same moment), within the owner
// bound; once the holder has been seen ending (it says it is quitting, its object has left the bus, or it left the
// bus without answering), it waits for the lock within the quit's bound, whatever the bus answers meanwhile.
class LaunchHandover final : public QObject
{
    Q_OBJECT
public:
    struct Timing
    {
        std::chrono::milliseconds retry{100};
        // How long a holder of the lock may take to own the name (it asks for it as soon as it is connected).
        std::chrono::milliseconds ownerWait{5000};
        // How long a holder that is ending may take to end, from when it is first seen ending: its quit waits for
        // the core's bounded stop, then the application is taken down.
        std::chrono::milliseconds quitWait = defaultQuitWait();
        // How long the running application may take to answer: it answers once its event loop runs, after its
        // window has been made.
        std::chrono::milliseconds callTimeout{25000};
    };

    enum class Outcome { handedOver, lockTaken, refused };

    // The core's stop bound and the time the application is given to be taken down after it.
    static std::chrono::milliseconds defaultQuitWait();

    LaunchHandover(ApplicationBusName name, QString dataFolder, Timing timing, QObject *parent = nullptr);
    LaunchHandover(ApplicationBusName name, QString dataFolder, QObject *parent = nullptr)
        : LaunchHandover(std::move(name), std::move(dataFolder), Timing{}, parent)
    {
    }

    void start();
    Outcome outcome() const { return m_outcome; }
    // With lockTaken: the lock, for the caller to hold for the process's life.
    DataFolderLock *lock() { return m_lock ? &*m_lock : nullptr; }
    // With refused: why, in the system's or the bus's words.
    const QString &reason() const { return m_reason; }

    // What the user is told when another application holds the data folder and could not be asked to show its
    // window: the heading and the details (which name the folder).
    static QString refusedText();
    static QString refusedDetails(const QString &dataFolder);

Q_SIGNALS:
    void finished();

private:
    void attempt();
    // Whether the lock was taken (or cannot be): the launch has finished.
    bool tookLock();
    void holderEnding();
    void retryOrRefuse(const QDeadlineTimer &bound, const QString &reason);
    void finish(Outcome outcome);

    ApplicationBusName m_name;
    QString m_dataFolder;
    Timing m_timing;
    QTimer m_retry;
    QDeadlineTimer m_ownerBound;
    QDeadlineTimer m_quitBound;
    bool m_holderEnding = false;
    Outcome m_outcome = Outcome::refused;
    std::optional<DataFolderLock> m_lock;
    QString m_reason;
    bool m_done = false;
};

} // namespace quorvanta
