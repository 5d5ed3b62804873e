#include "app/shell/SingleInstance.h"

#include "app/kit/SessionBusAside.h"
#include "core/CoreLocations.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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

} // namespace

DataFolderLock::Result DataFolderLock::take(const QString &folder)
{
    if (auto made = CoreLocations::makeDirectories(folder, 0700); !made)
        return Unavailable{made.error()};
    const QByteArray path = QFile::encodeName(folder);
    int descriptor = -1;
    do {
        descriptor = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return Unavailable{lockErrorText(errno)};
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
    return DataFolderLock(descriptor);
}

DataFolderLock::DataFolderLock(DataFolderLock &&other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}

DataFolderLock &DataFolderLock::operator=(DataFolderLock &&other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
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
    if (folder.isValid() && folder.toString() != m_dataFolder) {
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
    m_quitBound = QDeadlineTimer(m_timing.quitWait);
    attempt();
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

void LaunchHandover::attempt()
{
    if (m_done)
        return;
    auto taken = DataFolderLock::take(m_dataFolder);
    if (auto *lock = std::get_if<DataFolderLock>(&taken)) {
        m_lock.emplace(std::move(*lock));
        finish(Outcome::lockTaken);
        return;
    }
    if (const auto *unavailable = std::get_if<DataFolderLock::Unavailable>(&taken)) {
        m_reason = unavailable->reason;
        finish(Outcome::refused);
        return;
    }

    // The session bus is connected to here, on the main thread: this launch shows nothing before it knows
    // whether it runs at all.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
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
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, static_cast<int>(m_timing.callTimeout.count())),
                                                this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<> reply = *watcher;
        if (!reply.isError()) {
            finish(Outcome::handedOver);
            return;
        }
        const QDBusError error = reply.error();
        if (error.name() == QLatin1String(ApplicationBusName::quittingError)) {
            retryOrRefuse(m_quitBound, error.message());
            return;
        }
        if (error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::UnknownObject ||
            error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            // The holder has not asked for the name yet, or has just let it go as it ends.
            retryOrRefuse(m_ownerBound, error.message());
            return;
        }
        m_reason = error.message();
        finish(Outcome::refused);
    });
}

void LaunchHandover::retryOrRefuse(const QDeadlineTimer &bound, const QString &reason)
{
    if (bound.hasExpired()) {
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
