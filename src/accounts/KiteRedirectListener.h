#pragma once

#include "accounts/KiteLogin.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <expected>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace quorvanta {

// One-shot listener on 127.0.0.1 for the broker's login redirect. Each connection's first delivery (at most
// 16 KB) is read, its request line judged, and a small page sent back; the first redirect with a token or an
// error, a failed listener or the deadline ends the wait, exactly once. Later events change nothing.
class KiteRedirectListener : public QObject
{
    Q_OBJECT
public:
    using Result = std::expected<QString, KiteLogin::LoginError>;

    KiteRedirectListener(quint16 port, std::chrono::milliseconds deadline, QObject *parent = nullptr);
    ~KiteRedirectListener() override;

    // Takes the port on the loopback interface and arms the deadline; false when the port cannot be taken.
    bool listen();
    // Stops accepting connections without ending the wait; the deadline still ends it.
    void cancel();

    quint16 port() const;
    const std::optional<Result> &result() const { return m_result; }

    // The reply page around a message, with its head.
    static QByteArray replyPage(const QString &message);
    // The first line of the first delivery: CR LF separated, empty lines skipped; empty for non-UTF-8 bytes.
    static QString requestLine(const QByteArray &delivery);

Q_SIGNALS:
    void finished();

private:
    void accept();
    void judge(QTcpSocket *socket);
    void reply(QTcpSocket *socket, const QString &message);
    void finish(Result result);

    quint16 m_port;
    QTcpServer *m_server;
    QTimer *m_deadline;
    QList<QPointer<QTcpSocket>> m_unanswered;
    std::optional<Result> m_result;
};

} // namespace quorvanta
