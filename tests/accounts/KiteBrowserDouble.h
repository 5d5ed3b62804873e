#pragma once
// The user's browser in the daily broker login, for the tests that run it: records the pages it was asked to
// open and, unless told to stay away, comes back to the redirect port with the given query.

#include <platform/UrlOpener.h>

#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>

namespace quorvanta::test {

class FakeBrowser final : public UrlOpener
{
public:
    quint16 port = 0;
    QString redirectQuery = QStringLiteral("request_token=RT-1&action=login&status=success");
    bool comesBack = true;
    bool opens = true; // false: the desktop reports that no browser could be opened
    QList<QUrl> opened;

    bool open(const QUrl &url) override
    {
        opened << url;
        if (opens && comesBack) {
            const QUrl redirect(QStringLiteral("http://127.0.0.1:%1/kite?%2").arg(port).arg(redirectQuery));
            QTimer::singleShot(0, &m_network, [this, redirect] { m_network.get(QNetworkRequest(redirect)); });
        }
        return opens;
    }

private:
    QNetworkAccessManager m_network;
};

// A loopback port nothing listens on right now: where the login's redirect listener goes. It is taken from below
// the range the kernel hands to outgoing connections: a port from that range, let go here, could be the local end
// of any connection a test running beside this one opens before the login listens on it.
inline quint16 freeLoopbackPort()
{
    int outgoingLow = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> bounds = range.readAll().simplified().split(' ');
        bool ok = false;
        const int low = bounds.value(0).toInt(&ok);
        if (ok && low > 11000)
            outgoingLow = low;
    }
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = quint16(QRandomGenerator::global()->bounded(10000, outgoingLow));
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace quorvanta::test
