/*
 * Waits on the loopback interface for a browser's login redirect and settles on one result. After
 * listen() succeeds, accept() wires up the incoming connections, judge() passes a connection's
 * first request line to KiteLogin::parseRedirect, and reply() answers it. Token, failure, deadline
 * and accept error all go through finish(), which keeps the first outcome in m_result and signals
 * it. Answered sockets are cut loose from the listener, while m_unanswered tracks those still
 * waiting to be read.
 */
#include "accounts/KiteRedirectListener.h"

#include <QHostAddress>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace quorvanta {

namespace {

constexpr qint64 kMaxDelivery = 16384;

const QString kConnected = QStringLiteral("Connected — return to Quorvanta.");
const QString kFailed = QStringLiteral("Login failed — return to Quorvanta.");
const QString kWaiting = QStringLiteral("Waiting for the Kite redirect…");

} // namespace

KiteRedirectListener::KiteRedirectListener(quint16 port, std::chrono::milliseconds deadline, QObject *parent)
    : QObject(parent), m_port(port), m_server(new QTcpServer(this)), m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    m_deadline->setInterval(deadline);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        finish(std::unexpected(KiteLogin::LoginError::of(KiteLogin::LoginError::Kind::timedOut)));
        cancel();
    });
    connect(m_server, &QTcpServer::newConnection, this, &KiteRedirectListener::accept);
    connect(m_server, &QTcpServer::acceptError, this, [this] {
        finish(std::unexpected(KiteLogin::LoginError::of(KiteLogin::LoginError::Kind::portBusy)));
    });
}

KiteRedirectListener::~KiteRedirectListener()
{
    // Connections that never sent a request line go with the listener; answered ones close themselves.
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_unanswered)) {
        if (socket) {
            socket->abort();
            delete socket.data();
        }
    }
}

// The deadline starts only once the port is held, so a false return leaves no timer running, no
// result and no finished() signal.
bool KiteRedirectListener::listen()
{
    if (!m_server->listen(QHostAddress::LocalHost, m_port))
        return false;
    m_deadline->start();
    return true;
}

void KiteRedirectListener::cancel()
{
    m_server->close();
}

// QTcpServer reports 0 while it is not listening, so this gives 0 before listen() and again after
// cancel().
quint16 KiteRedirectListener::port() const
{
    return m_server->serverPort();
}

void KiteRedirectListener::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // Pending sockets start as children of the server. Without a parent, an answered one can
        // outlive this listener and still finish sending its page.
        socket->setParent(nullptr);
        m_unanswered.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { judge(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Gone before it said anything.
            if (m_unanswered.removeAll(socket) > 0)
                socket->deleteLater();
        });
    }
}

void KiteRedirectListener::judge(QTcpSocket *socket)
{
    // One delivery only: nothing after it is read.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    m_unanswered.removeAll(socket);
    const KiteLogin::RedirectOutcome outcome = KiteLogin::parseRedirect(requestLine(socket->read(kMaxDelivery)));
    switch (outcome.kind) {
    case KiteLogin::RedirectOutcome::Kind::token:
        reply(socket, kConnected);
        cancel();
        finish(outcome.token);
        break;
    case KiteLogin::RedirectOutcome::Kind::failure:
        reply(socket, kFailed);
        cancel();
        // Relies on parseRedirect having set `error` whenever the kind is failure.
        finish(std::unexpected(*outcome.error));
        break;
    case KiteLogin::RedirectOutcome::Kind::waiting:
        // No cancel() or finish() here: an unrelated request gets its page, and a later connection
        // can still bring the redirect.
        reply(socket, kWaiting);
        break;
    }
}

void KiteRedirectListener::reply(QTcpSocket *socket, const QString &message)
{
    // From here the socket looks after itself: it no longer calls into this listener and deletes
    // itself on disconnect.
    disconnect(socket, nullptr, this, nullptr);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(replyPage(message));
    socket->disconnectFromHost(); // after the page is written
    // A socket that is already closed will not signal disconnected again, so its deletion is
    // scheduled here.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}

void KiteRedirectListener::finish(Result result)
{
    // A token does not stop the deadline timer. With a 180 s deadline and a token at 20 s, the
    // timeout still arrives at 180 s and is turned away here.
    if (m_result)
        return;
    // Stored before the signal, so a slot on finished() can read result().
    m_result = std::move(result);
    Q_EMIT finished();
}

QByteArray KiteRedirectListener::replyPage(const QString &message)
{
    const QByteArray body = QByteArrayLiteral(
                                "<html><body style=\"font-family:sans-serif;background:#0E0F17;color:#eee;display:flex;"
                                "align-items:center;justify-content:center;height:100vh\"><p>")
                            + message.toUtf8() + QByteArrayLiteral("</p></body></html>");
    // The length counts UTF-8 bytes, not characters: the "…" in kWaiting is one character but adds
    // three.
    const QByteArray head = QByteArrayLiteral("HTTP/1.1 200 OK\r\ncontent-type: text/html\r\ncontent-length: ")
                            + QByteArray::number(body.size()) + QByteArrayLiteral("\r\nconnection: close\r\n\r\n");
    return head + body;
}

QString KiteRedirectListener::requestLine(const QByteArray &delivery)
{
    if (delivery.isEmpty())
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(delivery);
    if (decoder.hasError())
        return {};
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.first();
}

} // namespace quorvanta

#include "moc_KiteRedirectListener.cpp"
