#pragma once

#include "core/CorePort.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>

class QTcpSocket;

namespace quorvanta {

// The connections of the control API on one thread: a call takes a kept-alive connection to the core when one
// is idle, or opens its own, and leaves it here for the next call when the reply allows it. Only the thread the
// pool lives on uses it.
class ControlConnections final : public QObject
{
    Q_OBJECT
public:
    explicit ControlConnections(QObject *parent = nullptr);
    ~ControlConnections() override;

    // At most this many idle connections are kept to one port; more are closed.
    static constexpr int maxIdle = 6;
    // At most this many calls of the pool hold a connection at once; more wait their turn.
    static constexpr int maxConnections = 8;
    // A connection left idle this long is closed, so that the core does not hold it (and what serves it) for
    // polls that have stopped.
    static constexpr std::chrono::milliseconds idleLifetime = std::chrono::minutes(2);

    // An idle connection to the port, still open and with nothing waiting on it (neither bytes nor a close, as
    // the system tells at this moment), or none.
    QTcpSocket *takeIdle(CorePort port);
    // Keeps a connection whose reply is whole and that may carry another request. The pool owns it from here.
    void keep(QTcpSocket *socket, CorePort port);
    int idleCount() const;
    // Tests shorten how long an idle connection is kept.
    void setIdleLifetime(std::chrono::milliseconds lifetime) { m_idleLifetime = lifetime; }

    // Ends every call in flight on this pool as cancelled, before this returns.
    void abortAll();

    // For the calls themselves: a call in flight registers here so that `abortAll` reaches it, and holds one of
    // the pool's connections between `tryHold` (false: all are taken, wait for `connectionFreed`) and `letGo`.
    void callStarted(const QString &path);
    void callEnded(const QString &path);
    bool tryHold();
    void letGo();

Q_SIGNALS:
    // A call began or ended (its URL's path): who watches the traffic of the pool.
    void started(const QString &path);
    void ended(const QString &path);
    // `abortAll` was called: every call in flight ends at once.
    void abortRequested();
    // A call let go of its connection: one waiting for its turn may take it.
    void connectionFreed();

private:
    struct Idle
    {
        quint16 port = 0;
        QPointer<QTcpSocket> socket;
        QDeadlineTimer expires;
    };
    void drop(qsizetype index);
    void expire();

    QList<Idle> m_idle;
    std::chrono::milliseconds m_idleLifetime = idleLifetime;
    QTimer m_expiry;
    int m_inFlight = 0;
    int m_held = 0;
};

} // namespace quorvanta
