#pragma once
// Doubles shared by the broker tests: an in-memory keyring, the state's side of the connections store, and a
// scripted broker on 127.0.0.1.

#include <accounts/BrokerConnection.h>
#include <accounts/BrokerKeyring.h>

#include <QCoro/QCoroTask>

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <optional>
#include <utility>

namespace quorvanta::test {

// The keyring in memory, with accounts whose reads, writes or removals can be made to fail.
class MemoryKeyring final : public BrokerKeyring
{
public:
    QMap<QString, QString> items;
    QSet<QString> failRead, failWrite, failRemove;
    QStringList writes; // accounts written, in order

    std::expected<std::optional<QString>, Error> read(const QString &account) const override
    {
        if (failRead.contains(account))
            return std::unexpected(Error{QStringLiteral("read refused")});
        if (!items.contains(account))
            return std::optional<QString>();
        return std::optional<QString>(items.value(account));
    }
    std::expected<void, Error> write(const QString &value, const QString &account) override
    {
        if (failWrite.contains(account))
            return std::unexpected(Error{QStringLiteral("Keyring error 5.")});
        items.insert(account, value);
        writes.append(account);
        return {};
    }
    std::expected<bool, Error> remove(const QString &account) override
    {
        if (failRemove.contains(account))
            return std::unexpected(Error{QStringLiteral("locked")});
        return items.remove(account) > 0;
    }
    bool kiteCredentialsComplete() const override
    {
        for (const char *field : {"api_key", "api_secret", "access_token"}) {
            auto v = read(QStringLiteral("venue.zerodhaKite.") + QLatin1StringView(field));
            if (!v || !*v || (*v)->isEmpty())
                return false;
        }
        return true;
    }
    QMap<QString, QString> kiteShareableValues() const override
    {
        QMap<QString, QString> out;
        auto v = read(QStringLiteral("venue.zerodhaKite.api_key"));
        if (v && *v && !(*v)->isEmpty())
            out.insert(QStringLiteral("api_key"), **v);
        return out;
    }
    std::expected<void, Error> deleteKiteCredentials() override
    {
        for (const char *field : {"api_key", "api_secret", "access_token"}) {
            if (auto r = remove(QStringLiteral("venue.zerodhaKite.") + QLatin1StringView(field)); !r)
                return std::unexpected(r.error());
        }
        return {};
    }
};

// The application state's side of the store, scripted.
class FakeCoreCalls final : public BrokerCoreCalls
{
public:
    BrokerVerification verification = BrokerVerification::verified();
    bool dropAnswer = true;
    int resyncCalls = 0;
    QList<QStringList> dropped;

    QCoro::Task<BrokerVerification> resyncKiteCredentials() override
    {
        ++resyncCalls;
        co_return verification;
    }
    QCoro::Task<bool> dropRuntimeKeys(QStringList keys) override
    {
        dropped.append(keys);
        co_return dropAnswer;
    }
};

// A broker on 127.0.0.1: records each HTTP request and answers with the scripted status and body, or not at all.
class FakeKiteServer : public QObject
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };

    int status = 200;
    QByteArray body = R"({"status":"success","data":{"access_token":"at-1","user_id":"AB1234"}})";
    bool answer = true;
    // With cutAt >= 0 the reply stops after that many bytes of its body (the headers announce all of it): the
    // connection is then closed, or kept open and silent with `hangAfterCut`.
    qsizetype cutAt = -1;
    bool hangAfterCut = false;
    QList<Request> requests;

    FakeKiteServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    // Answers the requests left unanswered while `answer` was false, and every one after.
    void answerHeld()
    {
        answer = true;
        for (QTcpSocket *socket : std::exchange(m_unanswered, {}))
            sendReply(socket);
    }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        m_buffers.remove(socket);
        requests.append(request);
        if (!answer) {
            m_unanswered.append(socket);
            return;
        }
        sendReply(socket);
    }

    void sendReply(QTcpSocket *socket)
    {
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + " X\r\ncontent-type: application/json\r\n"
                           "content-length: " + QByteArray::number(body.size()) + "\r\nconnection: close\r\n\r\n"
                           + (cutAt >= 0 ? body.left(cutAt) : body);
        socket->write(reply);
        if (cutAt >= 0 && hangAfterCut)
            return;
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QTcpSocket *> m_unanswered;
};

// Runs a task to its end on the test's event loop.
template<class T>
T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

inline void await(QCoro::Task<void> &&task)
{
    QCoro::waitFor(std::move(task));
}

} // namespace quorvanta::test
