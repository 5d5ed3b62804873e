#include "control/ControlConnections.h"

#include <QTcpSocket>

namespace quorvanta {

ControlConnections::ControlConnections(QObject *parent) : QObject(parent) {}

ControlConnections::~ControlConnections()
{
    abortAll();
}

QTcpSocket *ControlConnections::takeIdle(const QString &host, quint16 port)
{
    for (qsizetype i = m_idle.size() - 1; i >= 0; --i) {
        Idle &idle = m_idle[i];
        if (idle.host != host || idle.port != port)
            continue;
        QTcpSocket *socket = idle.socket;
        m_idle.removeAt(i);
        if (!socket)
            continue;
        QObject::disconnect(socket, nullptr, this, nullptr);
        // A connection the core closed, or one with bytes nobody asked for, carries no further request.
        if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(nullptr);
        return socket;
    }
    return nullptr;
}

void ControlConnections::keep(QTcpSocket *socket, const QString &host, quint16 port)
{
    socket->setParent(this);
    // While idle, a connection the core closes (or that says anything) is dropped at once.
    const auto drop = [this, socket] {
        m_idle.removeIf([socket](const Idle &idle) { return idle.socket == socket; });
        socket->abort();
        socket->deleteLater();
    };
    connect(socket, &QAbstractSocket::disconnected, this, drop);
    connect(socket, &QAbstractSocket::errorOccurred, this, drop);
    connect(socket, &QIODevice::readyRead, this, drop);
    m_idle.append({host, port, socket});
    qsizetype same = 0;
    for (const Idle &idle : std::as_const(m_idle))
        same += idle.host == host && idle.port == port;
    if (same > maxIdle) {
        // The oldest goes.
        for (qsizetype i = 0; i < m_idle.size(); ++i) {
            if (m_idle[i].host == host && m_idle[i].port == port) {
                QPointer<QTcpSocket> oldest = m_idle.takeAt(i).socket;
                if (oldest) {
                    QObject::disconnect(oldest, nullptr, this, nullptr);
                    oldest->abort();
                    oldest->deleteLater();
                }
                break;
            }
        }
    }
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
