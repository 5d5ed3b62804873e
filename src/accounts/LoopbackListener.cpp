/*
 * Accepts loopback connections and reports the first request line of each by signal, leaving the
 * verdict to whoever is connected. A connection enters m_connections in acceptPending(), is read
 * through readFirstDelivery(), and leaves through forget() once it is closed. m_judged marks those
 * already read. After release(), the listener lives only until its remaining connections are gone,
 * which deleteWhenIdle() checks.
 */
#include "accounts/LoopbackListener.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace quorvanta {

// Without a parent the application object becomes the owner, so a listener that is never released
// is still destroyed with it.
LoopbackListener::LoopbackListener(std::chrono::milliseconds deadline, QObject *parent)
    : QObject(parent ? parent : QCoreApplication::instance())
    , m_server(new QTcpServer(this))
    , m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    m_deadline->setInterval(deadline);
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackListener::acceptPending);
    connect(m_server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        Q_EMIT failed(m_server->errorString());
    });
    connect(m_deadline, &QTimer::timeout, this, [this] {
        if (m_released) {
            // Nobody waits any more: close what is left and go.
            for (QTcpSocket *connection : std::as_const(m_connections))
                connection->abort();
            deleteLater();
            return;
        }
        // While the flow still waits, the deadline is only reported: the server stays open and
        // connections are kept until the flow acts.
        Q_EMIT deadlineReached();
    });
}

LoopbackListener::~LoopbackListener() = default;

std::expected<quint16, QString> LoopbackListener::listen(quint16 port)
{
    // The loopback address only: the redirect must never be reachable from another machine.
    if (!m_server->listen(QHostAddress(QHostAddress::LocalHost), port))
        return std::unexpected(m_server->errorString());
    // Saved now because the server reports port 0 once closed; for a requested port of 0 this is
    // the one the system chose.
    m_port = m_server->serverPort();
    m_deadline->start();
    return m_port;
}

bool LoopbackListener::isListening() const
{
    return m_server->isListening();
}

void LoopbackListener::stop()
{
    m_server->close();
}

void LoopbackListener::acceptPending()
{
    while (QTcpSocket *connection = m_server->nextPendingConnection()) {
        // Moved from the server to the listener, which tracks the connection from here on.
        connection->setParent(this);
        // Qt buffers no more than this per connection, however much the peer sends before it is
        // read.
        connection->setReadBufferSize(maxRequestBytes);
        m_connections.insert(connection);
        connect(connection, &QTcpSocket::readyRead, this, [this, connection] { readFirstDelivery(connection); });
        connect(connection, &QTcpSocket::disconnected, this, [this, connection] {
            // A peer that closed before its first delivery was read is judged on what it left (maybe nothing).
            readFirstDelivery(connection);
            forget(connection);
        });
        // Data may have arrived before readyRead was connected, and that signal would not be
        // repeated for it.
        if (connection->bytesAvailable() > 0)
            readFirstDelivery(connection);
    }
}

// Reached from readyRead, from the check in acceptPending() and from disconnected, in whichever
// order they occur. The mark is set before the signal goes out, so a slot that closes the
// connection cannot cause a second report.
void LoopbackListener::readFirstDelivery(QTcpSocket *connection)
{
    if (m_judged.contains(connection))
        return; // one delivery per connection; anything later is ignored
    m_judged.insert(connection);
    const QByteArray bytes = connection->read(maxRequestBytes);
    Q_EMIT requestReceived(connection, requestLine(bytes));
}

void LoopbackListener::reply(QTcpSocket *connection, const QString &message)
{
    // Only the pointer value is looked up, so a connection already forgotten is ignored without
    // being touched.
    if (!m_connections.contains(connection))
        return;
    connection->write(replyBytes(message));
    connection->disconnectFromHost(); // closes once the reply is written
}

void LoopbackListener::drop(QTcpSocket *connection)
{
    if (!m_connections.contains(connection))
        return;
    // Aborting an open connection emits disconnected, whose handler already calls forget(). The
    // call below covers a connection that was closed before, and otherwise does nothing.
    connection->abort();
    forget(connection);
}

void LoopbackListener::forget(QTcpSocket *connection)
{
    if (!m_connections.remove(connection))
        return;
    m_judged.remove(connection);
    // Deferred because this often runs inside one of the socket's own signals.
    connection->deleteLater();
    deleteWhenIdle();
}

void LoopbackListener::release()
{
    m_released = true;
    stop();
    // With no connections left the listener goes now; otherwise the last forget() triggers it.
    deleteWhenIdle();
}

void LoopbackListener::deleteWhenIdle()
{
    if (m_released && m_connections.isEmpty())
        deleteLater();
}

// For example, "\r\nGET /a HTTP/1.1\r\nHost: b" gives "GET /a HTTP/1.1". Text without any CR LF
// comes back whole.
QString LoopbackListener::requestLine(const QByteArray &firstDelivery)
{
    if (firstDelivery.isEmpty())
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(firstDelivery);
    if (decoder.hasError())
        return {};
    const auto pieces = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.first();
}

QByteArray LoopbackListener::replyBytes(const QString &message)
{
    const QByteArray body = QByteArrayLiteral(
                                "<html><body style=\"font-family:sans-serif;background:#0E0F17;color:#eee;"
                                "display:flex;align-items:center;justify-content:center;height:100vh\"><p>")
        + message.toUtf8() + QByteArrayLiteral("</p></body></html>");
    // The size is taken after UTF-8 encoding, since content-length counts bytes.
    const QByteArray head = QByteArrayLiteral("HTTP/1.1 200 OK\r\n"
                                              "content-type: text/html\r\n"
                                              "content-length: ")
        + QByteArray::number(body.size()) + QByteArrayLiteral("\r\nconnection: close\r\n\r\n");
    return head + body;
}

} // namespace quorvanta

#include "moc_LoopbackListener.cpp"
