#pragma once
// The user's browser in the daily broker login, for the tests that run it: records the pages it was asked to
// open and, unless told to stay away, comes back to the redirect port with the given query.

#include <platform/UrlOpener.h>

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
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

// A loopback port nothing listens on right now: where the login's redirect listener goes.
inline quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace quorvanta::test
