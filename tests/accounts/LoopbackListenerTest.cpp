/*
 * Checks the loopback HTTP listener, from the parsing of a request line and the bytes of a reply
 * to its life on a real port. A listener is created with new, told to listen, reports a
 * connection's first line through requestReceived, and gets reply() or drop() back from the slot.
 * The tests never delete it: release() gives it up, and it destroys itself once it has finished
 * with the connections it accepted. Most of this happens on the event loop, hence the waits
 * between a step and its check.
 */
#include "AccountsTestSupport.h"
#include "support/Eventually.h"

#include "accounts/LoopbackListener.h"

#include <QNetworkInterface>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>

#include <gmock/gmock.h>

using namespace quorvanta;
using namespace quorvanta::testing;

namespace {

struct LineCase
{
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores, as GoogleTest requires.
    const char *name;
    QByteArray delivery;
    QString line;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const LineCase &c, std::ostream *out)
{
    *out << c.name;
}

class RequestLine : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(RequestLine, IsTheFirstCrLfLineOfTheFirstDelivery)
{
    EXPECT_EQ(LoopbackListener::requestLine(GetParam().delivery), GetParam().line);
}

// A delivery with no CR LF is returned as it stands, while one that is not whole UTF-8 gives an
// empty line. In the cut case, e2 80 are the first two bytes of a three-byte character, so even
// the readable "GET /" before them is dropped.
INSTANTIATE_TEST_SUITE_P(
    Deliveries, RequestLine,
    ::testing::Values(
        LineCase{"Empty", QByteArray(), QString()},
        LineCase{"FullRequest", "GET /callback?code=a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
                 "GET /callback?code=a HTTP/1.1"},
        LineCase{"LeadingEmptyLines", "\r\n\r\nGET /x HTTP/1.1\r\n", "GET /x HTTP/1.1"},
        LineCase{"LoneLfIsNoBreak", "GET /x HTTP/1.1\nHost: a\n\n", "GET /x HTTP/1.1\nHost: a\n\n"},
        LineCase{"PartialLine", "GET /callb", "GET /callb"},
        LineCase{"OnlyLineBreaks", "\r\n\r\n", QString()},
        LineCase{"NotUtf8", QByteArray("GET /\xff\xfe HTTP/1.1\r\n"), QString()},
        LineCase{"CutInsideAMultibyteCharacter", QByteArray("GET /\xe2\x80"), QString()},
        LineCase{"Utf8Kept", QByteArray("GET /caf\xc3\xa9 HTTP/1.1\r\n"), QString::fromUtf8("GET /caf\xc3\xa9 HTTP/1.1")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LoopbackReply, IsAClosingHtmlPageWhoseLengthCountsUtf8Bytes)
{
    const QString message = QStringLiteral("Signed in — you can return to Quorvanta now.");
    const QByteArray reply = LoopbackListener::replyBytes(message);
    const qsizetype split = reply.indexOf("\r\n\r\n");
    // Without a blank line split would be -1 and the body would start at byte 3, so the test stops
    // here.
    ASSERT_GT(split, 0);
    const QByteArray head = reply.left(split);
    const QByteArray body = reply.mid(split + 4);

    // The head is compared whole, so an added header or a changed order fails too. Its length must
    // equal the bytes after the blank line, or a client would cut the page short or wait for more.
    EXPECT_EQ(head, QByteArray("HTTP/1.1 200 OK\r\ncontent-type: text/html\r\ncontent-length: ")
                        + QByteArray::number(body.size()) + "\r\nconnection: close");
    // The em dash is one character but three bytes.
    EXPECT_EQ(body.size(), QString::fromUtf8(body).size() + 2);
    EXPECT_TRUE(body.startsWith("<html><body style=\"font-family:sans-serif;background:#0E0F17;"));
    EXPECT_TRUE(body.endsWith("<p>" + message.toUtf8() + "</p></body></html>"));
}

TEST(LoopbackListener, ListensOnTheIpv4LoopbackAddressOnly)
{
    auto *listener = new LoopbackListener(10s);
    const auto port = listener->listen();
    ASSERT_TRUE(port.has_value()) << port.error().toStdString();
    ASSERT_NE(*port, 0);

    // Reachable on 127.0.0.1 ...
    RawClient loopback(*port);
    EXPECT_TRUE(loopback.connected());

    // ... but on no other address of this machine, IPv6 loopback included.
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        // The one address that must answer was checked above; all others go through the loop.
        if (address == QHostAddress(QHostAddress::LocalHost))
            continue;
        QTcpSocket other;
        other.connectToHost(address, *port);
        // A refused socket never reaches the connected state, so each address costs the full 300
        // ms: five of them take 1.5 s.
        const bool connected = QTest::qWaitFor([&] { return other.state() == QAbstractSocket::ConnectedState; }, 300);
        EXPECT_FALSE(connected) << "reachable on " << address.toString().toStdString();
    }
    listener->release();
}

TEST(LoopbackListener, ABusyPortIsRefusedWithTheSystemsText)
{
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress(QHostAddress::LocalHost)));

    // QPointer turns null when its object is destroyed, so it can show below that release() also
    // disposes of a listener whose listen() failed.
    QPointer<LoopbackListener> listener = new LoopbackListener(10s);
    const auto result = listener->listen(occupant.serverPort());
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(result.error().isEmpty());
    listener->release();
    EXPECT_TRUE(test::eventually([&] { return listener.isNull(); }));
}

TEST(LoopbackListener, ReadsOneDeliveryPerConnectionAndBoundsIt)
{
    auto *listener = new LoopbackListener(10s);
    const quint16 port = *listener->listen();
    QStringList lines;
    QObject watcher; // ends the connection with the locals it captures
    QObject::connect(listener, &LoopbackListener::requestReceived, &watcher,
                     [&](QTcpSocket *connection, const QString &line) {
                         lines << line;
                         listener->reply(connection, QStringLiteral("ok"));
                     });

    // A request line far longer than one delivery is judged on its first 16 KiB only.
    const QByteArray huge = "GET /" + QByteArray(100'000, 'a') + " HTTP/1.1\r\n\r\n";
    // The request is 5 + 100,000 + 9 + 4 = 100,018 bytes and its first CR LF lies far past the
    // bound. The bounded piece therefore has no line break and is taken as the line in full; being
    // ASCII, its characters equal its bytes. A count of one shows that the remaining bytes are not
    // reported as a second request.
    const QByteArray answer = roundTrip(port, huge);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().size(), LoopbackListener::maxRequestBytes);
    listener->release();
}

TEST(LoopbackListener, APeerThatSendsNothingIsJudgedOnAnEmptyLine)
{
    auto *listener = new LoopbackListener(10s);
    const quint16 port = *listener->listen();
    QStringList lines;
    QObject watcher; // ends the connection with the locals it captures
    QObject::connect(listener, &LoopbackListener::requestReceived, &watcher,
                     [&](QTcpSocket *connection, const QString &line) {
                         lines << line;
                         // The peer has already gone, so the connection is dropped instead of
                         // answered.
                         listener->drop(connection);
                     });
    {
        RawClient silent(port);
        ASSERT_TRUE(silent.connected());
    } // closes without a byte
    EXPECT_TRUE(test::eventually([&] { return lines.size() == 1; }));
    // value(0) gives an empty string even for an empty list, so it is the count above that proves
    // a line was reported.
    EXPECT_EQ(lines.value(0), QString());
    listener->release();
}

TEST(LoopbackListener, AReleasedListenerStillAnswersConnectionsItAcceptedThenGoes)
{
    auto *raw = new LoopbackListener(10s);
    QPointer<LoopbackListener> listener = raw;
    const quint16 port = *raw->listen();
    // The listener is its own context object, so this connection lasts exactly as long as it does
    // and still works after release().
    QObject::connect(raw, &LoopbackListener::requestReceived, raw,
                     [raw](QTcpSocket *connection, const QString &) { raw->reply(connection, QStringLiteral("late")); });

    RawClient early(port);
    // The kernel completes the handshake before the listener takes the connection, so being
    // connected is not enough. Released at this point, the listener might never have accepted it;
    // the wait below looks for its child socket.
    ASSERT_TRUE(early.connected());
    // The listener has accepted it.
    ASSERT_TRUE(test::eventually([&] { return raw->findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly).size() == 1; }));
    // From here on the listener may destroy itself, so the test looks at it through the QPointer
    // and no longer through raw.
    raw->release();

    RawClient refused(port);
    EXPECT_FALSE(refused.connected(500ms));

    early.send("GET /anything HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(early.closedByPeer());
    EXPECT_TRUE(early.received.contains("<p>late</p>"));
    EXPECT_TRUE(test::eventually([&] { return listener.isNull(); }));
}

TEST(LoopbackListener, TheDeadlineFiresOnceAfterTheGivenTime)
{
    auto *listener = new LoopbackListener(100ms);
    // Attached before listen() so that the signal cannot be missed.
    QSignalSpy deadline(listener, &LoopbackListener::deadlineReached);
    ASSERT_TRUE(listener->listen().has_value());
    EXPECT_TRUE(deadline.wait(3000));
    // Twice the 100 ms deadline, long enough for a repeating timer to show itself.
    QTest::qWait(200); // a window in which the deadline may not fire again
    EXPECT_EQ(deadline.size(), 1);
    listener->release();
}

} // namespace
