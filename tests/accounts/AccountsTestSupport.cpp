#include "AccountsTestSupport.h"
#include "support/Eventually.h"
#include "support/TestPaths.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <csignal>
#include <sys/prctl.h>

namespace quorvanta::testing {

void FollowingBrowser::attach(RecordingOpener &opener)
{
    opener.onOpen = [this](const QUrl &url) {
        // Only the sign-in's own pages are on loopback; a page out on the internet (a provider's key page, say)
        // is recorded by the opener and never fetched, so no test depends on the network or sends a name lookup.
        const QHostAddress host(url.host());
        if (!host.isLoopback() && url.host() != u"localhost")
            return;
        QNetworkRequest request(url);
        // Follows redirects, as a sign-in page may send the browser on, but refuses one from https
        // down to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = network.get(request);
        // The reply is the context as well as the sender, so the handler goes away with it;
        // deleteLater() is used because the reply is still emitting.
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            lastPage = reply->readAll();
            ++pagesLoaded;
            reply->deleteLater();
        });
    };
}

RawClient::RawClient(quint16 port)
{
    QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket, [this] { received += m_socket.readAll(); });
    QObject::connect(&m_socket, &QTcpSocket::disconnected, &m_socket, [this] { m_closed = true; });
    // Other errors do not count as a close: after a refused connection, connected() waits out its
    // limit and returns false.
    QObject::connect(&m_socket, &QTcpSocket::errorOccurred, &m_socket, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            m_closed = true;
    });
    m_socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
}

bool RawClient::connected(std::chrono::milliseconds limit)
{
    return QTest::qWaitFor([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, int(limit.count()));
}

void RawClient::send(const QByteArray &bytes)
{
    m_socket.write(bytes);
    // Pushes the bytes towards the socket now instead of at the next turn of the event loop.
    m_socket.flush();
}

bool RawClient::closedByPeer(std::chrono::milliseconds limit)
{
    return QTest::qWaitFor([&] { return m_closed; }, int(limit.count()));
}

// The end of the answer is recognised by the peer closing the connection. A server that keeps it
// open yields the "<still open>" marker, even if a full response has arrived; the markers let a
// failed comparison show which step went wrong.
QByteArray roundTrip(quint16 port, const QByteArray &request)
{
    RawClient client(port);
    if (!client.connected())
        return QByteArrayLiteral("<not connected>");
    client.send(request);
    if (!client.closedByPeer())
        return QByteArrayLiteral("<still open>");
    return client.received;
}

DemoAccountServer::DemoAccountServer(const QStringList &extraArgs)
{
    m_process.setProgram(quorvanta::test::systemPython());
    m_process.setArguments(QStringList{quorvanta::test::fakeCoreDir() + QStringLiteral("/account_server.py")} + extraArgs);
    // Standard error goes straight to the test's own output, which leaves standard output to carry
    // the port line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test process that dies (a crash, a sanitizer's report) takes the server with it: left behind, it would keep
    // the test runner's output pipe open and the runner waiting on a test that has ended.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process.start();
    (void)QTest::qWaitFor([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, quorvanta::test::kHungAfterMs);
    // The first line is the port: "8123\n" is trimmed and becomes 8123, while text that is no
    // number becomes 0. If the process ended without printing a line, the port is not set here.
    if (m_process.canReadLine())
        m_port = quint16(m_process.readLine().trimmed().toUInt());
    // Keeps a proxy configured on the machine from catching requests meant for the local server.
    m_network.setProxy(QNetworkProxy::NoProxy);
}

DemoAccountServer::~DemoAccountServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Asks the server to end, kills it if it has not done so after 3 seconds, then waits again
        // so the process is reaped before QProcess is destroyed.
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QUrl DemoAccountServer::base() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

// Blocks until the server has replied or the limit has passed, so a script that was accepted is in
// force when the test goes on. The reply's status is not looked at.
void DemoAccountServer::script(const QJsonObject &script)
{
    QUrl url = base();
    url.setPath(QStringLiteral("/_test/script"));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = m_network.post(request, QJsonDocument(script).toJson(QJsonDocument::Compact));
    (void)QTest::qWaitFor([&] { return reply->isFinished(); }, quorvanta::test::kHungAfterMs);
    reply->deleteLater();
}

QJsonArray DemoAccountServer::requests()
{
    QUrl url = base();
    url.setPath(QStringLiteral("/_test/requests"));
    QNetworkReply *reply = m_network.get(QNetworkRequest(url));
    (void)QTest::qWaitFor([&] { return reply->isFinished(); }, quorvanta::test::kHungAfterMs);
    // An empty body or one that is not a JSON array gives an empty array, so a failed request
    // looks the same as no requests.
    const QJsonArray all = QJsonDocument::fromJson(reply->readAll()).array();
    reply->deleteLater();
    return all;
}

// Fetches the whole list again at each call and keeps the server's order. The path must match
// exactly: "/token" does not find "/token/".
QList<QJsonObject> DemoAccountServer::requestsTo(const QString &path)
{
    QList<QJsonObject> out;
    for (const QJsonValue &entry : requests()) {
        if (entry.toObject().value(QStringLiteral("path")).toString() == path)
            out << entry.toObject();
    }
    return out;
}

} // namespace quorvanta::testing
