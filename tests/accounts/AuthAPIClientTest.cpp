/*
 * Checks the account-server client over real HTTP against a server in a child process: which
 * status and body become a session or which error, what a call sends, and how it ends when a reply
 * is cut or never comes. A server test scripts the next reply for a path, runs a client call to
 * its end with awaitTask, then compares the result or reads back the server's request log. The two
 * parameterized suites keep one server process for all their cases, so its log grows from case to
 * case; the request tests start a fresh server each. The remaining tests use a closed port, an
 * empty base address or plain values.
 */
#include "AccountsTestSupport.h"

#include "accounts/AuthAPIClient.h"

#include <QJsonDocument>
#include <QNetworkProxy>
#include <QTcpServer>

#include <gmock/gmock.h>

using namespace quorvanta;
using namespace quorvanta::testing;

// Readable results in failure messages (found by argument-dependent lookup, so in the client's namespace).
namespace quorvanta {
void PrintTo(const AuthAPIClient::APIError &error, std::ostream *out)
{
    *out << '"' << error.message().toStdString() << '"';
}
// A session without an email prints as "session t1 <>", just as one with an empty email would, so
// a mismatch between those two does not show in the failure text.
void PrintTo(const std::expected<AuthAPIClient::Session, AuthAPIClient::APIError> &result, std::ostream *out)
{
    if (result)
        *out << "session " << result->token.toStdString() << " <" << result->email.value_or("").toStdString() << '>';
    else
        PrintTo(result.error(), out);
}
} // namespace quorvanta

namespace {

using APIError = AuthAPIClient::APIError;
using Session = AuthAPIClient::Session;
using SessionResult = std::expected<Session, APIError>;

constexpr auto exchangePath = "/v1/auth/exchange";

// One complete reply and what the client must make of it. The name becomes part of the GoogleTest
// test name, so it must be unique in its table and made of letters, digits or underscores.
struct ReplyCase
{
    const char *name;
    int status;
    QString body;
    SessionResult expected;
};

void PrintTo(const ReplyCase &c, std::ostream *out)
{
    *out << c.name;
}

// Gives an error in the type of a whole result, so the tables can hold it beside a Session. The
// status stays 0 except for the Http cases, which pass their own (403, 500, 201, 204) because it
// is part of the comparison there.
SessionResult failure(APIError::Kind kind, int status = 0)
{
    return std::unexpected(APIError{kind, status});
}

// One demo account server for all the cases of a suite.
class SharedDemoServer : public ::testing::Test
{
protected:
    // GoogleTest runs this once before a suite's first case and the tear-down after its last. Both
    // derived suites use the same static pointer, which works because suites run one after
    // another: the first suite's server is deleted before the second suite makes its own.
    static void SetUpTestSuite() { server = new DemoAccountServer; }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    static DemoAccountServer *server;
};

DemoAccountServer *SharedDemoServer::server = nullptr;

class AuthAPIClientReplies : public SharedDemoServer, public ::testing::WithParamInterface<ReplyCase>
{
};

// Takes each reply two ways: through the network, and straight into interpretSessionReply. When
// only the first differs from the table, the fault lies in the transfer and not in the reading of
// status and body.
TEST_P(AuthAPIClientReplies, MapEachReplyToASessionOrAnError)
{
    ASSERT_TRUE(server->started());
    const ReplyCase &reply = GetParam();
    // A script answers one request to its path, so each case has to set its own before it calls
    // the client.
    server->script(QJsonObject{{"path", exchangePath}, {"status", reply.status}, {"body", reply.body}});

    QNetworkAccessManager network;
    const AuthAPIClient client(server->base(), &network);
    // The outer optional is awaitTask's and stays empty when the call has not ended within 15
    // seconds; the session or error is one level further in, hence the check before it is
    // dereferenced.
    const auto result = awaitTask(client.exchange("code", "verifier", "http://127.0.0.1:1/callback", "nonce"));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, reply.expected);
    // The interpretation alone gives the same answer.
    EXPECT_EQ(AuthAPIClient::interpretSessionReply(reply.status, reply.body.toUtf8()), reply.expected);
}

// A 200 needs a JSON object with a string token. The email may be missing or null but not a
// number, and unknown keys are passed over. A 401 is Revoked even with a token in its body, and
// the other statuses, 201 and 204 included, are Http errors that keep their number.
INSTANTIATE_TEST_SUITE_P(
    Statuses, AuthAPIClientReplies,
    ::testing::Values(
        ReplyCase{"TokenAndEmail", 200, R"({"token":"t1","email":"a@b.in"})", Session{"t1", QString("a@b.in")}},
        ReplyCase{"TokenOnly", 200, R"({"token":"t1"})", Session{"t1", std::nullopt}},
        ReplyCase{"NullEmail", 200, R"({"token":"t1","email":null})", Session{"t1", std::nullopt}},
        ReplyCase{"ExtraKeys", 200, R"({"token":"t1","email":"a@b.in","plan":"pro","n":3})",
                  Session{"t1", QString("a@b.in")}},
        ReplyCase{"EmptyBody", 200, "", failure(APIError::Kind::BadResponse)},
        ReplyCase{"NoToken", 200, R"({"email":"a@b.in"})", failure(APIError::Kind::BadResponse)},
        ReplyCase{"NumericToken", 200, R"({"token":42})", failure(APIError::Kind::BadResponse)},
        ReplyCase{"NumericEmail", 200, R"({"token":"t1","email":7})", failure(APIError::Kind::BadResponse)},
        ReplyCase{"ArrayBody", 200, R"(["t1"])", failure(APIError::Kind::BadResponse)},
        ReplyCase{"NotJson", 200, "<html>oops</html>", failure(APIError::Kind::BadResponse)},
        ReplyCase{"Unauthorized", 401, R"({"token":"ignored"})", failure(APIError::Kind::Revoked)},
        ReplyCase{"Forbidden", 403, "", failure(APIError::Kind::Http, 403)},
        ReplyCase{"ServerError", 500, "boom", failure(APIError::Kind::Http, 500)},
        ReplyCase{"CreatedIsNotOk", 201, R"({"token":"t1"})", failure(APIError::Kind::Http, 201)},
        ReplyCase{"NoContent", 204, "", failure(APIError::Kind::Http, 204)}),
    [](const auto &info) { return std::string(info.param.name); });

// A reply whose status line came but whose body did not all arrive: the connection dropped after `cutAt`
// bytes of it, or (with `silent`) the server went quiet there until the client gave up. Complete replies
// (no `cutAt`) are the controls: there the status still decides.
struct TransferCase
{
    const char *name;
    int status;
    QString body;
    // Bytes of the body sent before the break. With 9, sessionBody ends right after the colon that
    // follows "token"; with 0 nothing but the headers arrives.
    std::optional<int> cutAt;
    bool silent;
    SessionResult expected;
    const char *message;
};

void PrintTo(const TransferCase &c, std::ostream *out)
{
    *out << c.name;
}

// Whole, this body gives a session, as in the TokenAndEmail case. Cut at 9 it is broken JSON, and
// the result must then be Unreachable, not the BadResponse that reading the fragment would give.
constexpr auto sessionBody = R"({"token":"t1","email":"a@b.in"})";
constexpr auto unreachableText = "The account server could not be reached.";

class AuthAPIClientCutReplies : public SharedDemoServer, public ::testing::WithParamInterface<TransferCase>
{
};

// A 401 that did not fully arrive must not count as a rejection, nor a cut 500 as an HTTP error:
// the status is believed only once the whole body is there.
TEST_P(AuthAPIClientCutReplies, AReplyCutShortIsUnreachableWhateverItsStatus)
{
    ASSERT_TRUE(server->started());
    const TransferCase &reply = GetParam();
    QJsonObject script{{"path", exchangePath}, {"status", reply.status}, {"body", reply.body}};
    // Asks whether a value is there, not whether it is non-zero, since 0 is a real cut.
    if (reply.cutAt)
        script["cut_at"] = *reply.cutAt;
    if (reply.silent)
        script["hang"] = 5;
    server->script(script);
    // The server is shared, so its log already holds the exchanges of earlier cases; only the
    // growth from here on belongs to this one.
    const qsizetype exchangesBefore = server->requestsTo(exchangePath).size();

    // A silent server is given up on by the client's (short) time-out. Anything else must end on its own well
    // before a time-out that long would, so a dropped connection cannot pass for a timed-out one.
    QNetworkAccessManager network;
    const AuthAPIClient client(server->base(), &network, reply.silent ? 300ms : 60s);
    // The 10 second wait is shorter than the 60 second client time-out. A dropped connection the
    // client failed to notice therefore shows up as "no answer in time" instead of a late
    // Unreachable that would match the table.
    const auto result = awaitTask(client.exchange("code", "verifier", "http://127.0.0.1:1/callback", "nonce"), 10s);
    ASSERT_TRUE(result.has_value()) << "no answer in time";
    EXPECT_EQ(*result, reply.expected);
    // No case here expects a session. Stopping on one matters because error() may not be called on
    // a result that holds a value.
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error().message(), QString::fromUtf8(reply.message));
    // Exactly one more request. An OAuth authorization code is good for a single use, so the
    // client must not repeat an exchange by itself after a break.
    EXPECT_EQ(server->requestsTo(exchangePath).size(), exchangesBefore + 1) << "the exchange was sent again";
}

// The first seven replies break off and are all Unreachable; the last three arrive whole. The 401
// and 500 bodies appear both ways: whole, they are Revoked and Http 500.
INSTANTIATE_TEST_SUITE_P(
    Transfers, AuthAPIClientCutReplies,
    ::testing::Values(
        TransferCase{"Ok200DroppedMidBody", 200, sessionBody, 9, false, failure(APIError::Kind::Unreachable),
                     unreachableText},
        TransferCase{"Ok200DroppedAfterHeaders", 200, sessionBody, 0, false, failure(APIError::Kind::Unreachable),
                     unreachableText},
        TransferCase{"Unauthorized401DroppedMidBody", 401, R"({"error":"rejected"})", 4, false,
                     failure(APIError::Kind::Unreachable), unreachableText},
        TransferCase{"ServerError500DroppedMidBody", 500, R"({"error":"overloaded"})", 4, false,
                     failure(APIError::Kind::Unreachable), unreachableText},
        TransferCase{"Ok200SilentAfterHeaders", 200, sessionBody, 0, true, failure(APIError::Kind::Unreachable),
                     unreachableText},
        TransferCase{"Ok200SilentMidBody", 200, sessionBody, 9, true, failure(APIError::Kind::Unreachable),
                     unreachableText},
        TransferCase{"Unauthorized401SilentMidBody", 401, R"({"error":"rejected"})", 4, true,
                     failure(APIError::Kind::Unreachable), unreachableText},
        TransferCase{"Ok200CompleteBadBody", 200, R"({"token":42})", std::nullopt, false,
                     failure(APIError::Kind::BadResponse), "The account server returned an unreadable response."},
        TransferCase{"Unauthorized401Complete", 401, R"({"error":"rejected"})", std::nullopt, false,
                     failure(APIError::Kind::Revoked), "Sign-in was rejected. Try again."},
        TransferCase{"ServerError500Complete", 500, R"({"error":"overloaded"})", std::nullopt, false,
                     failure(APIError::Kind::Http, 500), "The account server returned HTTP 500."}),
    [](const auto &info) { return std::string(info.param.name); });

// The status counts in a comparison where it matters: Http 403 and Http 500 differ, while Revoked
// with 1 and Revoked with 2 are equal.
TEST(AuthAPIClientError, MessagesAndEquality)
{
    // The parentheses around the braces are needed: the preprocessor would otherwise split the
    // macro's arguments at the comma inside them.
    EXPECT_EQ((APIError{APIError::Kind::Http, 403}).message(), QStringLiteral("The account server returned HTTP 403."));
    EXPECT_EQ((APIError{APIError::Kind::Revoked, 0}).message(), QStringLiteral("Sign-in was rejected. Try again."));
    EXPECT_EQ((APIError{APIError::Kind::Unreachable, 0}).message(),
              QStringLiteral("The account server could not be reached."));
    EXPECT_EQ((APIError{APIError::Kind::BadResponse, 0}).message(),
              QStringLiteral("The account server returned an unreadable response."));
    EXPECT_NE((APIError{APIError::Kind::Http, 403}), (APIError{APIError::Kind::Http, 500}));
    EXPECT_EQ((APIError{APIError::Kind::Revoked, 1}), (APIError{APIError::Kind::Revoked, 2}));
}

// GoogleTest builds a new fixture for each test, so the server's log holds the traffic of one test
// only and can be compared as a whole.
class AuthAPIClientRequests : public ::testing::Test
{
protected:
    DemoAccountServer server;
    QNetworkAccessManager network;
};

// Compares the raw text of the bodies instead of parsed JSON, which pins the key order and the
// escaping of the quote in the code as well as the values.
TEST_F(AuthAPIClientRequests, BodiesKeepTheirKeyOrderAndCarryNoAuthorization)
{
    ASSERT_TRUE(server.started());
    const AuthAPIClient client(server.base(), &network);
    server.script(QJsonObject{{"path", exchangePath}, {"status", 200}, {"body", R"({"token":"t"})"}});
    // Here has_value() belongs to awaitTask's optional: the call ended. Whether it brought a
    // session is not asked, as only the request is of interest; that is why the later calls need
    // no script of their own.
    ASSERT_TRUE(awaitTask(client.exchange("c\"1", "v", "http://127.0.0.1:9/callback", "n")).has_value());
    server.script(QJsonObject{{"path", "/v1/auth/signin"}, {"status", 200}, {"body", R"({"token":"t"})"}});
    // Without a nonce the key must be left out altogether, not sent as null or empty; the second
    // and third expected bodies show the two forms.
    ASSERT_TRUE(awaitTask(client.signIn("apple", "idt", std::nullopt)).has_value());
    ASSERT_TRUE(awaitTask(client.signIn("apple", "idt", QString("raw"))).has_value());
    ASSERT_TRUE(awaitTask(client.logout("session-token")).has_value());

    const QJsonArray log = server.requests();
    QStringList bodies;
    for (const QJsonValue &entry : log) {
        const QJsonObject request = entry.toObject();
        // The log can also hold control requests under /_test/, which the client did not make;
        // they would add bodies to the list and break the comparison.
        if (request["path"].toString().startsWith(QStringLiteral("/_test/")))
            continue;
        EXPECT_EQ(request["method"].toString(), QStringLiteral("POST"));
        EXPECT_EQ(request["headers"].toObject()["content-type"].toString(), QStringLiteral("application/json"));
        // An absent header proves something only if the log spells names in lower case. The
        // content-type check just above depends on the same spelling and would fail first.
        EXPECT_FALSE(request["headers"].toObject().contains("authorization"));
        bodies << request["body"].toString();
    }
    EXPECT_EQ(bodies, (QStringList{
                          R"({"provider":"google","code":"c\"1","code_verifier":"v","redirect_uri":"http://127.0.0.1:9/callback","nonce":"n"})",
                          R"({"provider":"apple","id_token":"idt"})",
                          R"({"provider":"apple","id_token":"idt","nonce":"raw"})",
                          R"({"token":"session-token"})",
                      }));
}

// Any reply that arrives whole makes a logout succeed, even a 401, which an exchange reports as
// Revoked.
TEST_F(AuthAPIClientRequests, LogoutCompletesWhateverTheStatus)
{
    ASSERT_TRUE(server.started());
    const AuthAPIClient client(server.base(), &network);
    for (int status : {500, 401, 200}) {
        server.script(QJsonObject{{"path", "/v1/auth/logout"}, {"status", status}, {"body", "x"}});
        const auto result = awaitTask(client.logout("t"));
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->has_value()) << status;
    }
}

// As in the cut-reply suite, the 10 second waits stay below the 60 second client time-out, so only
// noticing the dropped connection can end these calls in time.
TEST_F(AuthAPIClientRequests, SignInAndLogoutGiveUpOnACutReplyToo)
{
    ASSERT_TRUE(server.started());
    const AuthAPIClient client(server.base(), &network, 60s);
    server.script(QJsonObject{{"path", "/v1/auth/signin"}, {"status", 200}, {"body", sessionBody}, {"cut_at", 9}});
    const auto signedIn = awaitTask(client.signIn("apple", "idt", QString("n")), 10s);
    ASSERT_TRUE(signedIn.has_value());
    EXPECT_EQ(*signedIn, failure(APIError::Kind::Unreachable));

    // Logout does not look at the reply, but a reply that never fully came is no reply.
    server.script(QJsonObject{{"path", "/v1/auth/logout"}, {"status", 200}, {"body", "{}"}, {"cut_at", 1}});
    const auto loggedOut = awaitTask(client.logout("t"), 10s);
    ASSERT_TRUE(loggedOut.has_value());
    ASSERT_FALSE(loggedOut->has_value());
    EXPECT_EQ(loggedOut->error(), (APIError{APIError::Kind::Unreachable, 0}));
}

// The client's own 300 ms time-out has to end the call, well inside the 4 second wait.
TEST_F(AuthAPIClientRequests, ASilentServerIsUnreachableAfterTheTimeout)
{
    ASSERT_TRUE(server.started());
    const AuthAPIClient client(server.base(), &network, 300ms);
    server.script(QJsonObject{{"path", exchangePath}, {"hang", 5}});
    const auto result = awaitTask(client.exchange("c", "v", "r", "n"), 4s);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, failure(APIError::Kind::Unreachable));
}

TEST(AuthAPIClientTransport, NoServerOrNoConfigurationIsUnreachable)
{
    QNetworkAccessManager network;
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress(QHostAddress::LocalHost)));
        // The port has to be read while the probe still listens. The system picked it as free, and
        // once the probe is destroyed at the end of this block nothing of this test listens there.
        closedPort = probe.serverPort();
    }
    // The empty address stands for a build with no account server set: the call must still end,
    // with the same error as a refused connection.
    const QUrl bases[] = {QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)), QUrl()};
    for (const QUrl &base : bases) {
        const AuthAPIClient client(base, &network, 2s);
        const auto result = awaitTask(client.signIn("apple", "t", QString("n")));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, failure(APIError::Kind::Unreachable)) << base.toString().toStdString();
    }
}

// Quotes, backslashes and newlines cannot stand bare in a JSON string. Reading the body back with
// Qt's parser checks that each value survives, without fixing how the accented letter is written.
TEST(AuthAPIClientEncoding, EscapesEveryValue)
{
    const QByteArray body = AuthAPIClient::encodeBody({{"a", "x\"y\\z\n"}, {"b", QString::fromUtf8("é")}});
    const QJsonObject decoded = QJsonDocument::fromJson(body).object();
    EXPECT_EQ(decoded["a"].toString(), QStringLiteral("x\"y\\z\n"));
    EXPECT_EQ(decoded["b"].toString(), QString::fromUtf8("é"));
}

} // namespace
