/*
 * Runs the token exchange and the logout against a fake broker and checks both the request that
 * was sent and the result handed back. The fixture points the options at the fake; a test sets the
 * reply through the fake's fields, awaits the call, then reads the result or the recorded
 * requests. Those fields keep their value from one call to the next within a test, so a later step
 * still sees what an earlier one set unless it resets it.
 */
#include "BrokerTestSupport.h"

#include <accounts/KiteLogin.h>

#include <QNetworkAccessManager>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace quorvanta;
using namespace quorvanta::test;
using namespace std::chrono_literals;

namespace {

const QString kExchangeKey = QStringLiteral("kite_key");
const QString kExchangeSecret = QStringLiteral("s3cr3t-value");
// The plus sign makes the encoding visible: in a form body a bare + means a space, so it has to
// travel as %2B, while the checksum is taken over the raw token.
const QString kRequestToken = QStringLiteral("req+tok");

// googletest builds a new fixture for each test, so a reply changed in one test does not leak into
// the next.
class KiteExchange : public ::testing::Test
{
protected:
    // Builds a new value on each call, so a test can change the timeout or the endpoint of its own
    // copy. The network pointer refers to the fixture's manager and must not be used after the
    // fixture is gone.
    KiteLogin::Options options()
    {
        KiteLogin::Options o;
        o.network = &network;
        o.endpoints.apiBase = QUrl(fake.base());
        o.exchangeTimeout = 2s;
        return o;
    }

    std::expected<KiteLogin::Session, KiteLogin::LoginError> exchange()
    {
        return await(KiteLogin::exchangeToken(kExchangeKey, kExchangeSecret, kRequestToken, options()));
    }

    QNetworkAccessManager network;
    FakeKiteServer fake;
};

} // namespace

TEST_F(KiteExchange, SendsTheFormWithTheChecksumAndNeverTheSecret)
{
    const auto session = exchange();
    ASSERT_TRUE(session) << session.error().message().toStdString();
    EXPECT_EQ(session->accessToken, QStringLiteral("at-1"));
    EXPECT_EQ(session->userID, QStringLiteral("AB1234"));

    // Asserted first because first() needs a non-empty list; it also rules out a repeated request.
    ASSERT_EQ(fake.requests.size(), 1);
    const auto &request = fake.requests.first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/session/token");
    EXPECT_EQ(request.headers.value("x-kite-version"), "3");
    EXPECT_EQ(request.headers.value("content-type"), "application/x-www-form-urlencoded");
    // The body is compared as one string, so the order of the fields counts as well as their
    // values.
    const QString expected = QStringLiteral("api_key=kite_key&request_token=req%2Btok&checksum=")
                             + KiteLogin::checksum(kExchangeKey, kRequestToken, kExchangeSecret);
    EXPECT_EQ(QString::fromUtf8(request.body), expected);
    EXPECT_FALSE(request.body.contains(kExchangeSecret.toUtf8()));
    EXPECT_FALSE(request.target.contains(kExchangeSecret.toUtf8()));
}

TEST_F(KiteExchange, FailuresGiveTheBrokersMessageOrTheStatus)
{
    struct Case
    {
        int status;
        QByteArray body;
        const char *message;
    };
    // A message that is a string wins, even an empty one, under status 403 as under 200. Without
    // one the text falls back to the HTTP status: an HTML body, a message of 3 and a missing
    // user_id all end there. The last row holds a complete session and still fails, because 201 is
    // not accepted in place of 200.
    const Case cases[] = {
        {403, R"({"status":"error","message":"rejected"})", "rejected"},
        {500, "<html>oops</html>", "Kite returned HTTP 500"},
        {200, R"({"status":"success"})", "Kite returned HTTP 200"},
        {200, R"({"status":"success","message":""})", ""},
        {200, R"({"status":"success","data":{"access_token":"at"}})", "Kite returned HTTP 200"},
        {200, R"({"status":"error","message":"Token is invalid or has expired."})", "Token is invalid or has expired."},
        {200, R"({"message":"no status"})", "Kite returned HTTP 200"},
        {200, R"({"status":"success","message":3})", "Kite returned HTTP 200"},
        {201, R"({"status":"success","data":{"access_token":"at","user_id":"u"}})", "Kite returned HTTP 201"},
    };
    for (const Case &c : cases) {
        fake.status = c.status;
        fake.body = c.body;
        const auto session = exchange();
        // Stops on an unexpected success, because error() may not be read from a std::expected
        // that holds a value.
        ASSERT_FALSE(session) << c.body.constData();
        EXPECT_EQ(session.error().kind, KiteLogin::LoginError::Kind::kite) << c.body.constData();
        EXPECT_EQ(session.error().message(), QString::fromUtf8(c.message)) << c.body.constData();
    }
}

// A "successful" exchange without a token or an account id is a failure, so nothing gets stored or dated.
TEST_F(KiteExchange, EmptyTokenOrUserIdIsAFailure)
{
    struct Case
    {
        QByteArray body;
        KiteLogin::LoginError::Kind kind;
    };
    // The fields are present here, and whitespace alone counts as empty. An absent user_id takes
    // another path: it gives Kind::kite with the HTTP status, as in the table of the test above.
    const Case cases[] = {
        {R"({"status":"success","data":{"access_token":"","user_id":"AB1234"}})",
         KiteLogin::LoginError::Kind::missingAccessToken},
        {R"({"status":"success","data":{"access_token":" \n","user_id":"AB1234"}})",
         KiteLogin::LoginError::Kind::missingAccessToken},
        {R"({"status":"success","data":{"access_token":"at-1","user_id":""}})", KiteLogin::LoginError::Kind::missingUserID},
        {R"({"status":"success","data":{"access_token":"at-1","user_id":"  "}})",
         KiteLogin::LoginError::Kind::missingUserID},
    };
    for (const Case &c : cases) {
        fake.body = c.body;
        const auto session = exchange();
        ASSERT_FALSE(session) << c.body.constData();
        EXPECT_EQ(session.error().kind, c.kind) << c.body.constData();
        EXPECT_FALSE(session.error().message().isEmpty());
    }
}

TEST_F(KiteExchange, TransportFailures)
{
    // Nothing listens on the port: the broker cannot be reached.
    KiteLogin::Options closed = options();
    {
        // Port 0 lets the system pick a free port. The probe stops listening at the end of this
        // scope, so the port is read inside it and the exchange runs after it.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closed.endpoints.apiBase = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
    }
    const auto refused = await(KiteLogin::exchangeToken(kExchangeKey, kExchangeSecret, kRequestToken, closed));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, KiteLogin::LoginError::Kind::transport);
    EXPECT_TRUE(refused.error().message().startsWith(QStringLiteral("Could not reach Kite: ")));
    EXPECT_FALSE(refused.error().message().contains(kExchangeSecret));

    // A broker that never answers runs into our own timeout.
    fake.answer = false;
    KiteLogin::Options quick = options();
    quick.exchangeTimeout = 100ms;
    const auto silent = await(KiteLogin::exchangeToken(kExchangeKey, kExchangeSecret, kRequestToken, quick));
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.error().message(), QStringLiteral("Could not reach Kite: The request timed out."));

    // A reply cut short is no answer, whatever its status line said: a dropped connection is a transport
    // failure, and so is silence after part of the body.
    fake.answer = true;
    // Stays set for the rest of the test, so each call below gets a partial reply.
    fake.cutAt = 10;
    const auto dropped = await(KiteLogin::exchangeToken(kExchangeKey, kExchangeSecret, kRequestToken, quick));
    ASSERT_FALSE(dropped);
    EXPECT_EQ(dropped.error().kind, KiteLogin::LoginError::Kind::transport);
    EXPECT_TRUE(dropped.error().message().startsWith(QStringLiteral("Could not reach Kite: ")));
    // As whole replies these statuses give Kind::kite; cut short, they must count as transport
    // failures instead.
    for (const int status : {403, 500}) {
        fake.status = status;
        const auto refusedButCut = await(KiteLogin::exchangeToken(kExchangeKey, kExchangeSecret, kRequestToken, quick));
        ASSERT_FALSE(refusedButCut);
        EXPECT_EQ(refusedButCut.error().kind, KiteLogin::LoginError::Kind::transport) << status;
    }
    fake.status = 200;
    // The connection now stays open after the partial body, so the 100 ms limit ends the call and
    // the text is that of a timeout.
    fake.hangAfterCut = true;
    const auto stalled = await(KiteLogin::exchangeToken(kExchangeKey, kExchangeSecret, kRequestToken, quick));
    ASSERT_FALSE(stalled);
    EXPECT_EQ(stalled.error().message(), QStringLiteral("Could not reach Kite: The request timed out."));
}

TEST_F(KiteExchange, LogoutSendsDeleteAndAcceptsGoneTokens)
{
    // The slash and the plus show the two forms: percent-encoded in the query, raw in the
    // authorization header.
    const QString token = QStringLiteral("tok/en+1");
    struct Case
    {
        int status;
        bool ok;
    };
    // A 403 counts as logged out, since the token is no longer valid anyway; 401 does not get that
    // treatment and is refused like 500, with the status kept in the error.
    for (const Case c : {Case{200, true}, Case{403, true}, Case{500, false}, Case{401, false}}) {
        fake.status = c.status;
        fake.body = "{}";
        const auto result = await(KiteLogin::logout(kExchangeKey, token, &network, options().endpoints, 2s));
        EXPECT_EQ(result.has_value(), c.ok) << c.status;
        if (!c.ok) {
            EXPECT_EQ(result.error().kind, KiteLogin::DisconnectError::Kind::refused);
            EXPECT_EQ(result.error().status, c.status);
        }
    }
    const auto &request = fake.requests.last();
    EXPECT_EQ(request.method, "DELETE");
    EXPECT_EQ(request.target, "/session/token?api_key=kite_key&access_token=tok%2Fen%2B1");
    EXPECT_EQ(request.headers.value("authorization"), "token kite_key:tok/en+1");
    EXPECT_EQ(request.headers.value("x-kite-version"), "3");

    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    KiteEndpoints closed;
    closed.apiBase = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
    // Closed only after its port was read, since serverPort() gives 0 once the server stops
    // listening.
    probe.close();
    const auto unreachable = await(KiteLogin::logout(kExchangeKey, token, &network, closed, 2s));
    ASSERT_FALSE(unreachable);
    EXPECT_EQ(unreachable.error().kind, KiteLogin::DisconnectError::Kind::transport);
    EXPECT_FALSE(unreachable.error().message().contains(token));
}
