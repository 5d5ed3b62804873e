#include "app/shell/SingleInstance.h"

#include "app/kit/SessionBusAside.h"
#include "core/CoreLocations.h"
#include "core/CoreSupervisor.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <expected>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quorvanta {

namespace {

QString lockErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// org.freedesktop.DBus.RequestName's flags: none. The name is not taken from an owner, and an application that
// finds it owned (one of another data folder) waits in the bus's queue for it, so the name passes on when its
// owner ends.
constexpr uint requestNameQueued = 0x0;

// The data folder is the user's alone, as the folders the application makes are: a folder of the user's that lets
// its group or others in loses those rights. Another user's folder, or one on a read-only disk, is left as it is.
void keepToOwner(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & 077) == 0)
        return;
    (void)::chmod(path.constData(), info.st_mode & 07700);
}

// Opens (making it, 0600, when missing) a lock file that is a plain file of this user's; anything else in its place
// (a link, or a file another user left while the folder was open to others) is removed first. An existing file in a
// read-only folder is opened for reading, which is enough to lock it.
std::expected<int, QString> openLockFile(const QString &file)
{
    const QByteArray path = QFile::encodeName(file);
    const auto ours = [](const struct stat &info) { return S_ISREG(info.st_mode) && info.st_uid == ::geteuid(); };
    for (int tries = 0; tries < 2; ++tries) {
        int descriptor = -1;
        do {
            descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        } while (descriptor < 0 && errno == EINTR);
        int error = errno;
        if (descriptor < 0 && (error == EACCES || error == EROFS)) {
            do {
                descriptor = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            } while (descriptor < 0 && errno == EINTR);
            if (descriptor < 0 && errno != ENOENT)
                error = errno; // else the file is missing and cannot be made: the first reason holds
        }
        struct stat info {};
        if (descriptor >= 0) {
            if (::fstat(descriptor, &info) == 0 && ours(info)) {
                if ((info.st_mode & 07777) != 0600)
                    (void)::fchmod(descriptor, 0600);
                return descriptor;
            }
            ::close(descriptor);
        } else {
            if (::lstat(path.constData(), &info) != 0 || ours(info))
                return std::unexpected(lockErrorText(error));
        }
        if (::unlink(path.constData()) != 0)
            return std::unexpected(lockErrorText(errno));
    }
    return std::unexpected(lockErrorText(EEXIST));
}

} // namespace

QString realFolder(const QString &folder)
{
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    QStringList missing;
    QString existing = absolute;
    QString real = QFileInfo(existing).canonicalFilePath();
    while (real.isEmpty()) {
        const QString parent = QFileInfo(existing).absolutePath();
        if (parent == existing)
            return absolute;
        missing.prepend(QFileInfo(existing).fileName());
        existing = parent;
        real = QFileInfo(existing).canonicalFilePath();
    }
    for (const QString &name : std::as_const(missing))
        real = QDir::cleanPath(real + QLatin1Char('/') + name);
    return real;
}

DataFolderLock::Result DataFolderLock::take(const QString &folder)
{
    QString folderProblem;
    if (auto made = CoreLocations::makeDirectories(folder, 0700); !made) {
        folderProblem = made.error();
    } else {
        keepToOwner(folder);
        auto opened = openLockFile(QDir(folder).filePath(QLatin1String(fileName)));
        if (opened)
            return lockOn(*opened, {});
        folderProblem = opened.error();
    }
    // The folder cannot hold the file: one launch still runs for it, through a file in the runtime folder (the
    // user's own, 0700) named after the folder's real path.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return Unavailable{folderProblem};
    const QByteArray key = QCryptographicHash::hash(realFolder(folder).toUtf8(), QCryptographicHash::Sha256).toHex();
    auto opened = openLockFile(QDir(runtime).filePath(QStringLiteral("quorvanta-data-") +
                                                      QString::fromLatin1(key.left(32)) + QStringLiteral(".lock")));
    if (!opened)
        return Unavailable{folderProblem};
    return lockOn(*opened, folderProblem);
}

DataFolderLock::Result DataFolderLock::lockOn(int descriptor, QString folderProblem)
{
    int locked = -1;
    do {
        locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        ::close(descriptor);
        if (error == EWOULDBLOCK)
            return Busy{};
        return Unavailable{lockErrorText(error)};
    }
    return DataFolderLock(descriptor, std::move(folderProblem));
}

DataFolderLock::DataFolderLock(DataFolderLock &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_folderProblem(std::move(other.m_folderProblem))
{
}

DataFolderLock &DataFolderLock::operator=(DataFolderLock &&other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_folderProblem = std::move(other.m_folderProblem);
    }
    return *this;
}

DataFolderLock::~DataFolderLock()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor); // the lock goes with the last descriptor of its open file
}

QString ApplicationBusName::objectPath() const
{
    return QLatin1Char('/') + QString(id).replace(QLatin1Char('.'), QLatin1Char('/'));
}

ActivationService::ActivationService(ApplicationBusName name, QString dataFolder, Handlers handlers, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_dataFolder(std::move(dataFolder)), m_handlers(std::move(handlers))
{
}

ActivationService::~ActivationService()
{
    m_published.waitForFinished();
}

void ActivationService::publish()
{
    // Off the main thread, as soon as the connection made aside is there: a second launch started at the same
    // moment finds the name owned while this application is still making its window, and its call waits for the
    // answer. Nothing here waits for the bus's daemon on the main thread.
    m_published = connectSessionBusAside().then(QtFuture::Launch::Sync, [this] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        // The object first: the name's first caller finds it. Its calls are delivered on its own thread.
        if (!bus.registerObject(m_name.objectPath(), this, QDBusConnection::ExportScriptableSlots))
            return;
        const QDBusMessage request = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"))
            << m_name.id << requestNameQueued;
        (void)bus.send(request); // the answer is not needed: owned or queued for
    });
}

void ActivationService::Activate(const QVariantMap &platformData)
{
    const QVariant folder = platformData.value(QLatin1String(ApplicationBusName::dataFolderKey));
    if (folder.isValid() && realFolder(folder.toString()) != realFolder(m_dataFolder)) {
        sendErrorReply(QLatin1String(ApplicationBusName::otherDataFolderError),
                       QStringLiteral("This application runs with another data folder."));
        return;
    }
    if (m_handlers.quitting && m_handlers.quitting()) {
        sendErrorReply(QLatin1String(ApplicationBusName::quittingError), QStringLiteral("The application is quitting."));
        return;
    }
    if (m_handlers.activate)
        m_handlers.activate();
}

LaunchHandover::LaunchHandover(ApplicationBusName name, QString dataFolder, Timing timing, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_dataFolder(std::move(dataFolder)), m_timing(timing)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(m_timing.retry);
    connect(&m_retry, &QTimer::timeout, this, &LaunchHandover::attempt);
}

void LaunchHandover::start()
{
    m_ownerBound = QDeadlineTimer(m_timing.ownerWait);
    attempt();
}

std::chrono::milliseconds LaunchHandover::defaultQuitWait()
{
    // After the core has stopped, the window and the state are taken down and the process ends.
    constexpr double teardownSeconds = 6;
    const double seconds = CoreSupervisor::Timing{}.stopWaitSeconds() + teardownSeconds;
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

QString LaunchHandover::refusedText()
{
    return QStringLiteral("Quorvanta is already open with this data folder, and it could not be brought forward.");
}

QString LaunchHandover::refusedDetails(const QString &dataFolder)
{
    return QStringLiteral("Data folder: %1\n\nIt may be open in another session. Quit Quorvanta there, then open it "
                          "again.")
        .arg(dataFolder);
}

bool LaunchHandover::tookLock()
{
    auto taken = DataFolderLock::take(m_dataFolder);
    if (auto *lock = std::get_if<DataFolderLock>(&taken)) {
        m_lock.emplace(std::move(*lock));
        finish(Outcome::lockTaken);
        return true;
    }
    if (const auto *unavailable = std::get_if<DataFolderLock::Unavailable>(&taken)) {
        m_reason = unavailable->reason;
        finish(Outcome::refused);
        return true;
    }
    return false;
}

void LaunchHandover::attempt()
{
    if (m_done || tookLock())
        return;

    // The session bus is connected to here, on the main thread: this launch shows nothing before it knows
    // whether it runs at all.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (m_holderEnding)
            holderEnding();
        else
            retryOrRefuse(m_ownerBound, bus.lastError().isValid() ? bus.lastError().message()
                                                                  : QStringLiteral("no session bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(m_name.id, m_name.objectPath(),
                                                       QLatin1String(ApplicationBusName::interface),
                                                       QStringLiteral("Activate"));
    // Not started by the bus: only an application already running is asked.
    call.setAutoStartService(false);
    QVariantMap platformData;
    platformData.insert(QLatin1String(ApplicationBusName::dataFolderKey), m_dataFolder);
    call << platformData;
    const QDeadlineTimer callBound(m_timing.callTimeout);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, static_cast<int>(m_timing.callTimeout.count())),
                                                this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, callBound] {
        watcher->deleteLater();
        const QDBusPendingReply<> reply = *watcher;
        if (!reply.isError()) {
            finish(Outcome::handedOver);
            return;
        }
        const QDBusError error = reply.error();
        // Ending: it says so; or it has taken its object off the bus (one that is starting puts it there before
        // it asks for the name); or it left the bus before the call's time was up without answering.
        if (error.name() == QLatin1String(ApplicationBusName::quittingError) ||
            error.type() == QDBusError::UnknownObject ||
            (error.type() == QDBusError::NoReply && !callBound.hasExpired())) {
            holderEnding();
            return;
        }
        if (error.type() == QDBusError::ServiceUnknown ||
            error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            // The holder has not asked for the name yet, or has let it go as it ends.
            if (m_holderEnding)
                holderEnding();
            else
                retryOrRefuse(m_ownerBound, error.message());
            return;
        }
        m_reason = error.message();
        finish(Outcome::refused);
    });
}

void LaunchHandover::holderEnding()
{
    if (!m_holderEnding) {
        m_holderEnding = true;
        m_quitBound = QDeadlineTimer(m_timing.quitWait);
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_timing.quitWait).count();
    retryOrRefuse(m_quitBound, QStringLiteral("it is quitting, and had not ended %1 s later").arg(seconds));
}

void LaunchHandover::retryOrRefuse(const QDeadlineTimer &bound, const QString &reason)
{
    if (bound.hasExpired()) {
        // Looked at once more: the holder may have ended since the last look.
        if (tookLock())
            return;
        m_reason = reason;
        finish(Outcome::refused);
        return;
    }
    m_retry.start();
}

void LaunchHandover::finish(Outcome outcome)
{
    m_done = true;
    m_outcome = outcome;
    Q_EMIT finished();
}

} // namespace quorvanta

#include "moc_SingleInstance.cpp"
