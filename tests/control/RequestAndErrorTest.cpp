/*
 * Checks how a control call becomes an HTTP request and how its failures are put into words;
 * nothing here sends a request. makeRequest yields either a request with its method, body and
 * timeout, or a badQuery error when a query key does not fit the operation. On the reply side,
 * errorDetail pulls a text out of an error body, fromStatus words a status with or without such a
 * text, and decode turns a body into a typed value or an error naming the place that did not fit.
 * The tests share no state, so their order does not matter.
 */
#include <control/BridgeClient.h>

#include <gtest/gtest.h>

using namespace quorvanta;
using O = ControlOperation;

TEST(MakeRequest, BuildsUrlHeadersBodyAndTimeout)
{
    const BridgeClient client(QStringLiteral("tok-123"), 8123);
    auto search = client.makeRequest(O::marketSearch, {{"q", "tata"}, {"limit", "5"}});
    ASSERT_TRUE(search);
    // The query comes out in key order, not in the order given: q was passed first, yet limit
    // precedes it.
    EXPECT_EQ(search->request.url().toEncoded(), "http://127.0.0.1:8123/market/search?limit=5&q=tata");
    EXPECT_EQ(search->method, ControlMethod(ControlMethod::GET));
    // No timeout was passed, so this is the operation's own; chatSend below gets 1560 the same
    // way.
    EXPECT_EQ(search->timeout, 8);
    EXPECT_EQ(search->request.rawHeader("Authorization"), "Bearer tok-123");
    EXPECT_FALSE(search->request.header(QNetworkRequest::ContentTypeHeader).isValid());
    EXPECT_FALSE(search->body);

    auto history = client.makeRequest(O::chatHistory, {{"limit", ""}});
    ASSERT_TRUE(history);
    // An empty value still sends its key, as "limit=", whereas a call without a query gets no
    // question mark at all.
    EXPECT_EQ(history->request.url().toEncoded(), "http://127.0.0.1:8123/chat/history?limit=");

    auto state = client.makeRequest(O::researchState);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->request.url().toEncoded(), "http://127.0.0.1:8123/research/state");

    // A body goes with its content type whatever the method.
    auto withBody = client.makeRequest(O::stateGet, {}, QByteArray("{}"));
    ASSERT_TRUE(withBody);
    EXPECT_EQ(withBody->body, QByteArray("{}"));
    EXPECT_EQ(withBody->request.header(QNetworkRequest::ContentTypeHeader).toString(), "application/json");

    auto shutdown = client.makeRequest(O::shutdownRequest, {}, QByteArray("{}"), 4.0);
    ASSERT_TRUE(shutdown);
    // The fourth argument replaces the operation's own timeout.
    EXPECT_EQ(shutdown->timeout, 4);
    EXPECT_EQ(client.makeRequest(O::chatSend)->timeout, 1560);
}

TEST(MakeRequest, PercentEncodesQueryTextsAndKeepsTheTokenOutOfTheUrl)
{
    const BridgeClient client(QStringLiteral("secret-token"), 9000);
    auto r = client.makeRequest(O::researchState, {{"subject", "M&M+B A=1/ü%"}});
    ASSERT_TRUE(r);
    const QByteArray url = r->request.url().toEncoded();
    // Left bare, & would end the value early and + could be read as a space, so both are escaped,
    // as is % itself (%25). The space becomes %20, and ü its two UTF-8 bytes, C3 BC.
    EXPECT_EQ(url, "http://127.0.0.1:9000/research/state?subject=M%26M%2BB%20A%3D1%2F%C3%BC%25");
    EXPECT_FALSE(url.contains("secret-token"));
}

TEST(MakeRequest, RefusesQueryKeysTheOperationDoesNotAccept)
{
    const BridgeClient client(QStringLiteral("t"), 8123);
    struct Case
    {
        O op;
        BridgeClient::Query query;
        const char *text;
    };
    // Refused keys are named together in key order, so zeta and alpha give "alpha, zeta". Accepted
    // ones stay out of the text: q passes for market.search and just page is reported.
    const Case cases[] = {
        {O::stateGet, {{"x", "1"}}, "x is not accepted by state.get"},
        {O::stateGet, {{"zeta", "1"}, {"alpha", "2"}}, "alpha, zeta is not accepted by state.get"},
        {O::marketSearch, {{"q", "a"}, {"page", "2"}}, "page is not accepted by market.search"},
        {O::chatSend, {{"limit", "1"}}, "limit is not accepted by chat.send"},
    };
    for (const Case &c : cases) {
        auto r = client.makeRequest(c.op, c.query);
        // Must stop the test here, since error() may be read only when there is no request.
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().kind(), BridgeError::Kind::badQuery);
        EXPECT_EQ(r.error().message(), QString::fromLatin1(c.text));
    }
    // The same operation that refused limit takes stream, so the refusal depends on the key.
    EXPECT_TRUE(client.makeRequest(O::chatSend, {{"stream", "1"}}));
}

// A client holds a port of the range only (a number outside it makes no client at all); both ends of the
// range form their address.
TEST(MakeRequest, BothEndsOfThePortRangeFormTheirAddress)
{
    // Dereferencing from() relies on both ends being accepted as ports.
    for (const qint64 number : {CorePort::lowest, CorePort::highest}) {
        auto r = BridgeClient(QStringLiteral("t"), *CorePort::from(number)).makeRequest(O::stateGet);
        ASSERT_TRUE(r) << number;
        EXPECT_EQ(r->request.url().toString(), QStringLiteral("http://127.0.0.1:%1/state").arg(number));
    }
}

TEST(BridgeErrorText, EveryCaseHasItsSentence)
{
    struct Case
    {
        BridgeError error;
        const char *text;
    };
    // How a detail is used depends on the status: for 400 and 503 it replaces the stock sentence,
    // while for 401 it follows the status after a colon. The timeout's seconds are cut, not
    // rounded: 12.9 reads as 12s.
    const Case cases[] = {
        {BridgeError::fromStatus(400, std::nullopt), "The request was rejected (HTTP 400)."},
        {BridgeError::fromStatus(400, "bad symbol"), "bad symbol"},
        {BridgeError::fromStatus(429, std::nullopt), "Rate limited. Retry shortly."},
        {BridgeError::fromStatus(503, std::nullopt),
         "Quorvanta is still processing the previous request. Retry shortly."},
        {BridgeError::fromStatus(503, "busy now"), "busy now"},
        {BridgeError::fromStatus(422, std::nullopt), "control API returned HTTP 422"},
        {BridgeError::fromStatus(401, "bad token"), "control API returned HTTP 401: bad token"},
        {BridgeError::fromStatus(204, std::nullopt), "control API returned HTTP 204"},
        {BridgeError::timedOut(12.9), "Request timed out after 12s. Retry shortly."},
        {BridgeError::transport("non-HTTP response"), "Could not reach the local core: non-HTTP response"},
        {BridgeError::decoding("(root) is not an object"),
         "The core sent data this build cannot read: (root) is not an object."},
        {BridgeError::badQuery("x is not accepted by state.get"), "x is not accepted by state.get"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.error.message(), QString::fromUtf8(c.text));
    // The kind follows from the status alone, with or without a detail.
    EXPECT_EQ(BridgeError::fromStatus(400, std::nullopt).kind(), BridgeError::Kind::validation);
    EXPECT_EQ(BridgeError::fromStatus(429, "x").kind(), BridgeError::Kind::rateLimited);
    EXPECT_EQ(BridgeError::fromStatus(503, "x").kind(), BridgeError::Kind::busy);
}

TEST(ErrorDetail, ReadsTheFourShapesInOrder)
{
    struct Case
    {
        const char *body;
        std::optional<QString> detail;
    };
    // The order is detail, error as a string, error.detail, then error.message. A value that is
    // not a string is passed over rather than ending the search: a list under detail still lets
    // error give "e", and with nothing after it the result is none. A root that is not an object,
    // or a body that is not JSON, also gives none.
    const Case cases[] = {
        {R"({"detail": "d", "error": "e"})", "d"},
        {R"({"error": "e"})", "e"},
        {R"({"error": {"detail": "ed", "message": "em"}})", "ed"},
        {R"({"error": {"message": "em"}})", "em"},
        {R"({"detail": [{"loc": ["q"]}], "error": "e"})", "e"},
        {R"({"detail": [{"loc": ["q"]}]})", std::nullopt},
        {R"({"error": {"message": 5}})", std::nullopt},
        {R"(["detail"])", std::nullopt},
        {R"("detail")", std::nullopt},
        {"", std::nullopt},
        {"<html>oops</html>", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BridgeClient::errorDetail(QByteArray(c.body)), c.detail) << c.body;
}

TEST(Decode, FailuresSayWhereTheReplyDidNotFit)
{
    struct Case
    {
        const char *body;
        const char *text;
    };
    // Keys match by exact case, so "OK" leaves ok missing. A null and a wrong type are worded
    // differently, and the string "true" is not taken for a boolean.
    const Case cases[] = {
        {"", "(root) is malformed: "},
        {"[]", "(root) is not an object"},
        {"{}", "missing key ok"},
        {R"({"ok": null})", "ok was null, expected a boolean"},
        {R"({"ok": "true"})", "ok is not a boolean"},
        {R"({"OK": true})", "missing key ok"},
    };
    for (const Case &c : cases) {
        auto r = BridgeClient::decode<Resp>(QByteArray(c.body));
        ASSERT_FALSE(r) << c.body;
        EXPECT_EQ(r.error().kind(), BridgeError::Kind::decoding);
        // Compares just the start, because the malformed case goes on with more text after its
        // colon. text() is the bare reason, without the sentence message() puts around it.
        EXPECT_TRUE(r.error().text().startsWith(QString::fromLatin1(c.text))) << r.error().text().toStdString();
    }
    // A key the type does not know is ignored, and a false ok is still a successful decode: the
    // first check is on the result, the second on the field.
    auto ok = BridgeClient::decode<Resp>(R"({"ok": false, "more": {}})");
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ok->ok);
}
