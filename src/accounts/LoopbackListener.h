#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <expected>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace quorvanta {

// A one-shot TCP listener on 127.0.0.1 that catches a browser redirect. Each accepted connection is read
// once (at most 16 KiB) and its first request line handed to the flow's judge through requestReceived;
// the flow then answers it with reply(), or drops it. The deadline starts when listening starts.
//
// Lifetime: the flow makes one with new, and calls release() when it is done with it. A released listener
// accepts nothing more, lets connections already accepted finish (they are still judged and answered), and
// deletes itself once they are closed, or at the deadline at the latest.
class LoopbackListener : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 maxRequestBytes = 16384;
    static constexpr std::chrono::milliseconds defaultDeadline{180'000};

    explicit LoopbackListener(std::chrono::milliseconds deadline = defaultDeadline, QObject *parent = nullptr);
    ~LoopbackListener() override;

    // Listens on 127.0.0.1:port (0: a port chosen by the system) and starts the deadline. The error is the
    // system's text. The address may be taken again at once after a previous run (SO_REUSEADDR).
    std::expected<quint16, QString> listen(quint16 port = 0);

    // The port listened on; kept after stop().
    quint16 port() const { return m_port; }
    bool isListening() const;

    // Stops accepting connections; those already accepted are still read and judged.
    void stop();
    // Sends the page carrying `message` and closes the connection once it is written.
    void reply(QTcpSocket *connection, const QString &message);
    // Closes the connection without an answer.
    void drop(QTcpSocket *connection);
    // The flow is done with this listener (see the class comment).
    void release();

    // The first CR LF line of a connection's first delivery; empty when there is none, or the bytes are
    // not UTF-8. Empty lines before it are skipped; a lone LF is not a line break.
    static QString requestLine(const QByteArray &firstDelivery);
    // The complete HTTP reply carrying `message` in a small page (the message is a fixed text of ours).
    static QByteArray replyBytes(const QString &message);

Q_SIGNALS:
    // One per accepted connection; the line is empty when nothing usable arrived.
    void requestReceived(QTcpSocket *connection, const QString &line);
    // The listener failed after it started listening.
    void failed(const QString &systemText);
    void deadlineReached();

private:
    void acceptPending();
    void readFirstDelivery(QTcpSocket *connection);
    void forget(QTcpSocket *connection);
    void deleteWhenIdle();

    QTcpServer *m_server;
    QTimer *m_deadline;
    QSet<QTcpSocket *> m_connections;
    QSet<QTcpSocket *> m_judged;
    quint16 m_port = 0;
    bool m_released = false;
};

} // namespace quorvanta
