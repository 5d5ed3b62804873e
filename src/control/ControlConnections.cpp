#include "control/ControlConnections.h"

#include <QTcpSocket>

#include <cerrno>
#include <sys/socket.h>

namespace quorvanta {

namespace {

// Whether the system holds nothing for the connection: no bytes the core sent while it was idle, and no close.
// Asked of the socket itself, as the socket's own notice of them may still wait for a turn of the event loop.
bool nothingWaiting(QTcpSocket &socket)
{
    if (socket.state() != QAbstractSocket::ConnectedState)
        return false;
    char byte = 0;
    const ssize_t n = ::recv(int(socket.socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

void closeSocket(QTcpSocket *socket)
{
    socket->abort();
    socket->deleteLater();
}

} // namespace

ControlConnections::ControlConnections(QObject *parent) : QObject(parent)
{
    m_expiry.setSingleShot(true);
    m_expiry.setTimerType(Qt::CoarseTimer);
    connect(&m_expiry, &QTimer::timeout, this, &ControlConnections::expire);
}

ControlConnections::~ControlConnections()
{
    abortAll();
}

void ControlConnections::drop(qsizetype index)
{
    const QPointer<QTcpSocket> socket = m_idle.takeAt(index).socket;
    if (socket) {
        QObject::disconnect(socket, nullptr, this, nullptr);
        closeSocket(socket);
    }
}

QTcpSocket *ControlConnections::takeIdle(CorePort port)
{
    for (qsizetype i = m_idle.size() - 1; i >= 0; --i) {
        if (m_idle[i].port != port.number())
            continue;
        const Idle idle = m_idle.takeAt(i);
        QTcpSocket *socket = idle.socket;
        if (!socket)
            continue;
        QObject::disconnect(socket, nullptr, this, nullptr);
        // A connection the core closed, or one with bytes nobody asked for, carries no further request.
        if (idle.expires.hasExpired() || !nothingWaiting(*socket)) {
            closeSocket(socket);
            continue;
        }
        socket->setParent(nullptr);
        return socket;
    }
    return nullptr;
}

void ControlConnections::keep(QTcpSocket *socket, CorePort port)
{
    socket->setParent(this);
    if (!nothingWaiting(*socket)) {
        closeSocket(socket);
        return;
    }
    // While idle, a connection the core closes (or that says anything) is dropped at once.
    const auto dropSocket = [this, socket] {
        for (qsizetype i = 0; i < m_idle.size(); ++i) {
            if (m_idle[i].socket == socket) {
                drop(i);
                return;
            }
        }
    };
    connect(socket, &QAbstractSocket::disconnected, this, dropSocket);
    connect(socket, &QAbstractSocket::errorOccurred, this, dropSocket);
    connect(socket, &QIODevice::readyRead, this, dropSocket);
    m_idle.append({port.number(), socket, QDeadlineTimer(m_idleLifetime)});
    // The timer waits for the first connection to expire: one kept for less time than the rest (after the
    // lifetime was shortened) may be that one.
    if (!m_expiry.isActive() || m_expiry.remainingTimeAsDuration() > m_idleLifetime)
        m_expiry.start(m_idleLifetime);
    qsizetype same = 0;
    for (const Idle &idle : std::as_const(m_idle))
        same += idle.port == port.number();
    if (same > maxIdle) {
        // The oldest goes.
        for (qsizetype i = 0; i < m_idle.size(); ++i) {
            if (m_idle[i].port == port.number()) {
                drop(i);
                break;
            }
        }
    }
}

void ControlConnections::expire()
{
    qint64 next = -1; // ms until the next one expires
    for (qsizetype i = m_idle.size() - 1; i >= 0; --i) {
        if (m_idle[i].expires.hasExpired()) {
            drop(i);
            continue;
        }
        const qint64 left = std::max<qint64>(1, m_idle[i].expires.remainingTime());
        next = next < 0 ? left : std::min(next, left);
    }
    if (next >= 0)
        m_expiry.start(std::chrono::milliseconds(next));
}

int ControlConnections::idleCount() const
{
    return int(m_idle.size());
}

void ControlConnections::abortAll()
{
    if (m_inFlight > 0)
        Q_EMIT abortRequested();
}

void ControlConnections::callStarted(const QString &path)
{
    ++m_inFlight;
    Q_EMIT started(path);
}

void ControlConnections::callEnded(const QString &path)
{
    --m_inFlight;
    Q_EMIT ended(path);
}

bool ControlConnections::tryHold()
{
    if (m_held >= maxConnections)
        return false;
    ++m_held;
    return true;
}

void ControlConnections::letGo()
{
    --m_held;
    Q_EMIT connectionFreed();
}

} // namespace quorvanta

#include "moc_ControlConnections.cpp"
