#pragma once

// A loopback HTTP server for picture downloads in tests: each path answers with its bytes and status, or
// never answers ("hold"); it counts the requests per path.

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace quorvanta::test {

class TinyHttpServer final : public QObject
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "image/png";
        bool hold = false;         // never answer
        bool lieLength = false;    // claim a Content-Length of zero, send the body anyway
        int cutAt = -1;            // state the whole body's length, send only this many bytes, then close
    };

    TinyHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    void set(const QString &path, Answer answer) { m_answers.insert(path, std::move(answer)); }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    int hits(const QString &path) const { return m_hits.value(path); }
    int openConnections() const { return int(m_server.findChildren<QTcpSocket *>().size()); }

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> first = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffer.clear();
        const QString path = first.size() > 1 ? QString::fromLatin1(first[1]) : QString();
        ++m_hits[path];
        const Answer answer = m_answers.value(path, Answer{404, "<html>not found</html>", "text/html"});
        if (answer.hold)
            return;
        const QByteArray sent = answer.cutAt >= 0 ? answer.body.left(answer.cutAt) : answer.body;
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Type: " + answer.contentType
                           + "\r\nContent-Length: " + QByteArray::number(answer.body.size())
                           + "\r\nConnection: close\r\n\r\n" + sent;
        socket->write(reply);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QString, int> m_hits;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace quorvanta::test
