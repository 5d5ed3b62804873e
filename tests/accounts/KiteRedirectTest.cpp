#include "BrokerTestSupport.h"
#include "support/Eventually.h"

#include <accounts/KiteLogin.h>
#include <accounts/KiteRedirectListener.h>

#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvanta;
using namespace quorvanta::test;
using namespace std::chrono_literals;

namespace {

// Port 0 lets the system choose a free port. The probe closes as it goes out of scope, so the
// number is free again on return but not reserved: another process could still take it before the
// login listens.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A browser that sends raw requests to the redirect port and keeps what each gets back.
class Browser : public QObject
{
public:
    // Indexed by the order of the send() calls, not by the order in which replies arrive.
    QList<QByteArray> pages;
    int opened = 0;
    QUrl openedURL;

    void send(quint16 port, const QByteArray &request)
    {
        auto *socket = new QTcpSocket(this);
        // The slot is taken and its empty page appended before connecting, so pages.at(slot) is
        // valid even if no reply ever comes. The lambda keeps the index and not a reference,
        // because a later append may move the list's elements.
        const qsizetype slot = pages.size();
        pages.append(QByteArray());
        connect(socket, &QTcpSocket::connected, socket, [socket, request] { socket->write(request); });
        // A reply may come in several pieces, so they are added up; tests wait for "</html>"
        // before they read a page.
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, slot] { pages[slot] += socket->readAll(); });
        socket->connectToHost(QHostAddress::LocalHost, port);
    }

    // The message inside a reply page.
    static QString message(const QByteArray &page)
    {
        // Without "<p>", indexOf gives -1 and begin becomes 2, which is why begin < 3 means not
        // found. With "<p>" at 10, the text starts at 13. A missing "</p>" makes end -1, below
        // begin, and also gives an empty string.
        const qsizetype begin = page.indexOf("<p>") + 3;
        const qsizetype end = page.indexOf("</p>");
        return begin < 3 || end < begin ? QString() : QString::fromUtf8(page.mid(begin, end - begin));
    }
};

// Holds one login attempt and what came of it. The hook and the result callback capture this
// object, so it has to outlive the flow and must not be moved.
struct Login
{
    quint16 port = freePort();
    bool browserOpens = true; // false: the desktop reports that no browser could be opened
    Browser browser;
    // Two layers: the optional is empty while the login still runs, the expected then holds a
    // token or an error. So *result tests for success and **result is the token.
    std::optional<std::expected<QString, KiteLogin::LoginError>> result;

    // Starts the capture; `onOpen` plays the browser once the login page is opened.
    void start(std::function<void(Browser &, quint16)> onOpen, std::chrono::milliseconds deadline = 5s,
               std::stop_token stop = {}, QString key = QStringLiteral("kite_key"))
    {
        KiteLogin::Options options;
        options.redirectPort = port;
        options.redirectDeadline = deadline;
        // Runs inside the capture. onOpen is called before the hook returns, but its requests
        // leave later, once the event loop turns. An empty onOpen stands for a user who never
        // completes the page.
        options.openURL = [this, onOpen](const QUrl &url) {
            ++browser.opened;
            browser.openedURL = url;
            if (onOpen)
                onOpen(browser, port);
            return browserOpens;
        };
        // The browser is the context object of the callback, so a result that comes after it is
        // destroyed is not delivered into a dead Login.
        QCoro::connect(KiteLogin::captureRequestToken(key, options, stop), &browser,
                       [this](auto r) { result = std::move(r); });
    }

    // Returns false if the login is still running after kHungAfterMs; callers assert on it, since
    // reading an empty result would be undefined.
    bool finish() { return QTest::qWaitFor([this] { return result.has_value(); }, quorvanta::test::kHungAfterMs); }
};

} // namespace

TEST(KiteRedirect, TokenAfterAWaitingRequest)
{
    Login login;
    login.start([](Browser &b, quint16 port) {
        b.send(port, "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        // The delay puts the redirect behind the icon request, which must be answered without
        // ending the login. With b as context, the timer cannot fire on a destroyed browser.
        QTimer::singleShot(50ms, &b, [&b, port] {
            // The blank lines in front must be skipped for the request line to be found.
            b.send(port, "\r\n\r\nGET /kite?action=login&status=success&request_token=tok123 HTTP/1.1\r\nHost: x\r\n\r\n");
        });
    });
    ASSERT_TRUE(login.finish());
    ASSERT_TRUE(*login.result);
    EXPECT_EQ(**login.result, QStringLiteral("tok123"));
    EXPECT_EQ(login.browser.opened, 1);
    EXPECT_EQ(login.browser.openedURL.path(), QStringLiteral("/connect/login"));
    // The login can finish before the browser has read its page, so the page needs a wait of its
    // own.
    ASSERT_TRUE(test::eventually([&] { return login.browser.pages.at(1).contains("</html>"); }));
    EXPECT_EQ(Browser::message(login.browser.pages.at(0)), QStringLiteral("Waiting for the Kite redirect…"));
    EXPECT_EQ(Browser::message(login.browser.pages.at(1)), QStringLiteral("Connected — return to Quorvanta."));
}

TEST(KiteRedirect, BrokerRefusalEndsTheLogin)
{
    Login login;
    login.start([](Browser &b, quint16 port) { b.send(port, "GET /kite?status=error&message=Denied HTTP/1.1\r\n\r\n"); });
    ASSERT_TRUE(login.finish());
    ASSERT_FALSE(*login.result);
    EXPECT_EQ(login.result->error(), KiteLogin::LoginError::kite(QStringLiteral("Denied")));
    ASSERT_TRUE(test::eventually([&] { return login.browser.pages.at(0).contains("</html>"); }));
    EXPECT_EQ(Browser::message(login.browser.pages.at(0)), QStringLiteral("Login failed — return to Quorvanta."));
}

TEST(KiteRedirect, BusyPortFailsWithoutOpeningTheBrowser)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    Login login;
    // Must be set before start(), which copies the port into the options. The squatter holds it
    // for the whole test.
    login.port = squatter.serverPort();
    login.start(nullptr);
    ASSERT_TRUE(login.finish());
    ASSERT_FALSE(*login.result);
    EXPECT_EQ(login.result->error().kind, KiteLogin::LoginError::Kind::portBusy);
    // No page opened shows that the port is claimed before the browser is asked for.
    EXPECT_EQ(login.browser.opened, 0);
}

TEST(KiteRedirect, NoBrowserEndsTheWaitAtOnceAndShowsTheLoginLink)
{
    Login login;
    login.browserOpens = false;
    // The deadline is 60 s so that a prompt result cannot be the timeout's; the error kind below
    // confirms it.
    login.start(nullptr, 60s);
    ASSERT_TRUE(test::eventually([&] { return login.result.has_value(); })) << "waited for the deadline";
    ASSERT_FALSE(*login.result);
    const KiteLogin::LoginError error = login.result->error();
    EXPECT_EQ(error.kind, KiteLogin::LoginError::Kind::noBrowser);
    EXPECT_EQ(login.browser.opened, 1);
    EXPECT_TRUE(error.message().startsWith("No browser could be opened for the Kite login."));
    EXPECT_TRUE(error.message().endsWith(login.browser.openedURL.toString(QUrl::FullyEncoded)));
    EXPECT_TRUE(error.message().contains("api_key=kite_key"));

    // The port is free again for the next attempt.
    QTcpServer next;
    EXPECT_TRUE(next.listen(QHostAddress::LocalHost, login.port));
}

TEST(KiteRedirect, BlankKeyFailsBeforeListening)
{
    Login login;
    // Two spaces, not an empty string: a key of nothing but blanks counts as no key.
    login.start(nullptr, 5s, {}, QStringLiteral("  "));
    ASSERT_TRUE(login.finish());
    ASSERT_FALSE(*login.result);
    EXPECT_EQ(login.result->error().message(), QStringLiteral("Could not reach Kite: no API key"));
    EXPECT_EQ(login.browser.opened, 0);
}

TEST(KiteRedirect, DeadlineEndsTheWait)
{
    Login login;
    // The hook reports success but nobody sends a request, so the deadline alone can end this
    // login.
    login.start(nullptr, 100ms);
    ASSERT_TRUE(login.finish());
    ASSERT_FALSE(*login.result);
    EXPECT_EQ(login.result->error().kind, KiteLogin::LoginError::Kind::timedOut);
    // The port is free again.
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, login.port));
}

TEST(KiteRedirect, StoppingClosesThePortAndTheDeadlineEndsTheWait)
{
    Login login;
    std::stop_source stop;
    login.start(nullptr, 300ms, stop.get_token());
    // No event loop turn lies between this call and the listen() below, so the port has to be
    // released within request_stop() itself. Stopping gives no result of its own: the flow stays
    // pending until the 300 ms deadline and then reports timedOut.
    stop.request_stop();
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, login.port)) << "the listener let go of the port at once";
    EXPECT_FALSE(login.result.has_value());
    ASSERT_TRUE(login.finish());
    EXPECT_EQ(login.result->error().kind, KiteLogin::LoginError::Kind::timedOut);
}

TEST(KiteRedirectListener, OneResultAndOddDeliveries)
{
    // With port 0 the system picks one, so requests must ask listener.port() after listen().
    KiteRedirectListener listener(0, 5s);
    ASSERT_TRUE(listener.listen());
    int finished = 0;
    QObject watcher; // ends the connection with the locals it captures
    QObject::connect(&listener, &KiteRedirectListener::finished, &watcher, [&] { ++finished; });
    Browser browser;
    // A connection that says nothing and leaves changes nothing.
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, listener.port());
    ASSERT_TRUE(silent.waitForConnected(2000));
    silent.disconnectFromHost();
    QTest::qWait(20); // a window in which the silent connection may give no result
    EXPECT_FALSE(listener.result());
    // The bytes ff fe can never occur in UTF-8, so this request carries no usable token although
    // its text names one. It must neither finish the flow nor keep the next connection from doing
    // so.
    browser.send(listener.port(), QByteArray("GET /kite?request_token=\xff\xfe HTTP/1.1\r\n\r\n"));
    browser.send(listener.port(), "GET /kite?request_token=one HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(test::eventually([&] { return listener.result().has_value(); }));
    EXPECT_EQ(*listener.result(), QStringLiteral("one"));
    ASSERT_TRUE(test::eventually([&] { return browser.pages.at(0).contains("</html>"); }));
    EXPECT_EQ(Browser::message(browser.pages.at(0)), QStringLiteral("Waiting for the Kite redirect…"))
        << "bytes that are not UTF-8 are judged as an empty line";
    QTest::qWait(20); // a window in which the flow may not finish again
    EXPECT_EQ(finished, 1);
}

TEST(KiteRedirectListener, RequestLineAndPage)
{
    EXPECT_EQ(KiteRedirectListener::requestLine("\r\n\r\nGET /a HTTP/1.1\r\nHost: x\r\n"), QStringLiteral("GET /a HTTP/1.1"));
    // Only CR LF ends a line. A bare LF does not, so the whole delivery comes back.
    EXPECT_EQ(KiteRedirectListener::requestLine("GET /a HTTP/1.1\nHost: x\n"), QStringLiteral("GET /a HTTP/1.1\nHost: x\n"));
    EXPECT_EQ(KiteRedirectListener::requestLine("GET /kite?request_tok"), QStringLiteral("GET /kite?request_tok"));
    // c3 opens a two-byte character, but 28 is a plain "(" and cannot continue it, so the text is
    // rejected whole.
    EXPECT_EQ(KiteRedirectListener::requestLine(QByteArray("\xc3\x28")), QString());
    EXPECT_EQ(KiteRedirectListener::requestLine({}), QString());

    const QByteArray page = KiteRedirectListener::replyPage(QStringLiteral("Connected — return to Quorvanta."));
    // The head ends before the blank line's four bytes, which is why the body starts at split + 4
    // and the head ends in "close" without a line break.
    const qsizetype split = page.indexOf("\r\n\r\n");
    const QByteArray head = page.left(split);
    const QByteArray body = page.mid(split + 4);
    EXPECT_TRUE(head.startsWith("HTTP/1.1 200 OK\r\ncontent-type: text/html\r\n"));
    EXPECT_TRUE(head.contains("content-length: " + QByteArray::number(body.size())));
    EXPECT_TRUE(head.endsWith("connection: close"));
    EXPECT_EQ(body.size(), QString::fromUtf8(body).size() + 2) << "the em dash counts three bytes";
}
