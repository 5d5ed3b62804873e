/*
 * Runs the Google sign-in flow with the test in the browser's place, and checks the callback
 * parser and the PKCE helpers on their own. A started flow listens on a loopback port and hands
 * its authorization URL to a recording opener. The test reads port and state back out of that URL
 * and sends a redirect to the port over a raw connection. The flow's outcome, a code or an error,
 * lands in a shared optional that stays empty until the run ends, so a test waits for it before
 * reading it.
 */
#include "AccountsTestSupport.h"

#include "accounts/GoogleSignInFlow.h"
#include "accounts/OAuthCallback.h"
#include "accounts/Pkce.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QUrlQuery>

#include <gmock/gmock.h>

using namespace quorvanta;
using namespace quorvanta::testing;

namespace {

using Kind = OAuthCallback::Kind;

// One request line and the whole judgement expected of it, with STATE-1 as the state the parser is
// told to expect. The text beside the kind is the decoded code for Code, the reason for Error and
// empty for NotTheRedirect.
struct CallbackCase
{
    // Used as the test's name suffix too, so it must be unique in the suite and made of letters
    // and digits.
    const char *name;
    QString line;
    OAuthCallback expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CallbackCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const CallbackCase &c, std::ostream *out)
{
    *out << c.name;
}

class OAuthCallbackJudge : public ::testing::TestWithParam<CallbackCase>
{
};

TEST_P(OAuthCallbackJudge, JudgesTheRequestLine)
{
    // Only percent escapes are decoded: 4%2F0Ab%20x becomes "4/0Ab x", while the plus in a+b stays
    // a plus instead of turning into a blank.
    EXPECT_EQ(parseOAuthCallback(GetParam().line, QStringLiteral("STATE-1")), GetParam().expected);
}

// The cases pin the order of the checks on a /callback request. An error item is reported even
// with a wrong state, and even when its value is empty; the state comes next, so a request with no
// query gives "state mismatch" and not "no code"; the code is looked at last. Another path, a line
// of fewer than two pieces or a broken escape is no redirect at all, which is a different outcome
// from an error.
INSTANTIATE_TEST_SUITE_P(
    Lines, OAuthCallbackJudge,
    ::testing::Values(
        CallbackCase{"Code", "GET /callback?state=STATE-1&code=abc HTTP/1.1", {Kind::Code, "abc"}},
        CallbackCase{"WholeUrlTarget", "GET http://127.0.0.1:5/callback?state=STATE-1&code=abc HTTP/1.1",
                     {Kind::Code, "abc"}},
        CallbackCase{"PercentEncodedCode", "GET /callback?code=4%2F0Ab%20x&state=STATE-1 HTTP/1.1",
                     {Kind::Code, "4/0Ab x"}},
        CallbackCase{"PlusStaysAPlus", "GET /callback?code=a+b&state=STATE-1 HTTP/1.1", {Kind::Code, "a+b"}},
        CallbackCase{"ExtraBlanks", "  GET   /callback?code=abc&state=STATE-1   HTTP/1.1 ", {Kind::Code, "abc"}},
        CallbackCase{"NoVersion", "GET /callback?code=abc&state=STATE-1", {Kind::Code, "abc"}},
        CallbackCase{"FirstStateWins", "GET /callback?state=STATE-1&state=other&code=c HTTP/1.1", {Kind::Code, "c"}},
        CallbackCase{"FirstStateWinsAgainst", "GET /callback?state=other&state=STATE-1&code=c HTTP/1.1",
                     {Kind::Error, "state mismatch"}},
        CallbackCase{"Post", "POST /callback?state=STATE-1&code=abc HTTP/1.1", {Kind::Error, "not a GET"}},
        CallbackCase{"LowerCaseGet", "get /callback?state=STATE-1&code=abc HTTP/1.1", {Kind::Error, "not a GET"}},
        CallbackCase{"ErrorWinsOverState", "GET /callback?error=access_denied&state=wrong HTTP/1.1",
                     {Kind::Error, "access_denied"}},
        CallbackCase{"EmptyError", "GET /callback?error=&state=STATE-1&code=abc HTTP/1.1", {Kind::Error, ""}},
        CallbackCase{"CodeWithoutState", "GET /callback?code=abc HTTP/1.1", {Kind::Error, "state mismatch"}},
        CallbackCase{"StateIsCaseSensitive", "GET /callback?code=abc&state=state-1 HTTP/1.1",
                     {Kind::Error, "state mismatch"}},
        CallbackCase{"EmptyCode", "GET /callback?state=STATE-1&code= HTTP/1.1", {Kind::Error, "no code"}},
        CallbackCase{"BareCode", "GET /callback?state=STATE-1&code HTTP/1.1", {Kind::Error, "no code"}},
        CallbackCase{"NoQuery", "GET /callback HTTP/1.1", {Kind::Error, "state mismatch"}},
        CallbackCase{"SiteIcon", "GET /favicon.ico HTTP/1.1", {Kind::NotTheRedirect, ""}},
        CallbackCase{"LongerPath", "GET /callback/x?code=abc&state=STATE-1 HTTP/1.1", {Kind::NotTheRedirect, ""}},
        CallbackCase{"Empty", "", {Kind::NotTheRedirect, ""}},
        CallbackCase{"OnePiece", "GET", {Kind::NotTheRedirect, ""}},
        CallbackCase{"BrokenEscape", "GET /callback?code=%zz&state=STATE-1 HTTP/1.1", {Kind::NotTheRedirect, ""}},
        CallbackCase{"Garbage", "\x01\x02 \x03\x04", {Kind::NotTheRedirect, ""}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Pkce, VerifierChallengeStateAndNonceHaveTheirShapes)
{
    const QRegularExpression verifierShape(QStringLiteral("^[A-Za-z0-9\\-._~]{64}$"));
    // The fixed 4 and the 8, 9, A or B are the version and variant digits of a random UUID; the
    // letters must be upper case.
    const QRegularExpression uuidShape(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString verifier = pkceVerifier();
        EXPECT_TRUE(verifierShape.match(verifier).hasMatch()) << verifier.toStdString();
        const QString challenge = pkceChallenge(verifier);
        // SHA-256 gives 32 bytes, which base64 writes as 44 characters with one "=" of padding, so
        // 43 without it. The next line checks that the URL-safe alphabet is used.
        EXPECT_EQ(challenge.size(), 43);
        EXPECT_FALSE(challenge.contains(u'+') || challenge.contains(u'/') || challenge.contains(u'='));
        EXPECT_TRUE(uuidShape.match(randomUuidText()).hasMatch());
        seen.insert(verifier);
    }
    // The set holds equal strings once, so a single repeated verifier would leave fewer than 200.
    EXPECT_EQ(seen.size(), 200);
}

TEST(Pkce, ChallengeMatchesTheKnownVector)
{
    // The worked example of the PKCE standard.
    EXPECT_EQ(pkceChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

using FlowResult = std::expected<GoogleSignInFlow::Result, SignInFlowError>;

// One flow run with the browser played by the test.
class FlowHarness
{
public:
    // Port 0 lets the system pick a free port, so two harnesses can listen at the same time.
    explicit FlowHarness(std::chrono::milliseconds deadline = 10s, quint16 port = 0)
        : flow(opener, {QUrl(QStringLiteral("https://accounts.example.test")), deadline, port})
    {
    }

    void start(const QString &clientId = QStringLiteral("client-123.apps.example"))
    {
        // The continuation owns a copy of the shared pointer and does not touch the harness, so it
        // has somewhere to store the outcome even if it runs after the harness has gone.
        auto out = result;
        keeper = flow.run(clientId).then([out](FlowResult value) { out->emplace(std::move(value)); });
    }
    bool finished(std::chrono::milliseconds limit = 5s)
    {
        // Qt events are processed while this polls, and it returns as soon as the outcome is
        // there. True means that the flow has ended, not that it succeeded.
        return QTest::qWaitFor([&] { return result->has_value(); }, int(limit.count()));
    }
    QString item(const char *key) const
    {
        // Reads the first URL handed to the opener. If none was, value(0) gives an empty URL and
        // the item is an empty string, so this and port() mean something only once the browser has
        // been asked for.
        return QUrlQuery(opener.urls.value(0)).queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    }
    quint16 port() const { return quint16(QUrl(item("redirect_uri")).port()); }
    // The query goes into the request line as it stands, so the caller does the percent encoding.
    // The blank line at the end closes the request's headers.
    QByteArray redirect(const QString &query, const char *method = "GET") const
    {
        return QByteArray(method) + " /callback?" + query.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    }

    // Declared before flow, which uses it, so that it is constructed first and destroyed last.
    RecordingOpener opener;
    GoogleSignInFlow flow;
    // Two layers: the optional is empty while the flow runs, and the expected inside it then holds
    // either the result or the error.
    std::shared_ptr<std::optional<FlowResult>> result = std::make_shared<std::optional<FlowResult>>();
    QCoro::Task<> keeper;
};

TEST(GoogleSignInFlow, OpensTheAuthorizationPageAndReturnsTheRedirectsCode)
{
    FlowHarness run;
    run.start();
    // Nothing is waited for here: the flow gets as far as opening the browser before start()
    // returns.
    ASSERT_EQ(run.opener.urls.size(), 1);
    const QUrl url = run.opener.urls.first();
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.host(), QStringLiteral("accounts.example.test"));
    EXPECT_EQ(url.path(), QStringLiteral("/o/oauth2/v2/auth"));

    QStringList keys;
    for (const auto &[key, value] : QUrlQuery(url).queryItems())
        keys << key;
    // The list is compared in order, so a missing, extra or moved query item fails.
    EXPECT_EQ(keys, (QStringList{"client_id", "redirect_uri", "response_type", "scope", "state", "nonce",
                                 "code_challenge", "code_challenge_method"}));
    EXPECT_TRUE(url.toString(QUrl::FullyEncoded).contains("scope=openid%20email%20profile"));
    EXPECT_TRUE(url.toString(QUrl::FullyEncoded)
                    .contains(QStringLiteral("redirect_uri=http://127.0.0.1:%1/callback").arg(run.port())));
    EXPECT_EQ(run.item("client_id"), QStringLiteral("client-123.apps.example"));
    EXPECT_EQ(run.item("response_type"), QStringLiteral("code"));
    EXPECT_EQ(run.item("code_challenge_method"), QStringLiteral("S256"));
    // A UUID text has 32 hex digits and 4 hyphens, 36 characters in all; the nonce is twice that
    // long.
    EXPECT_EQ(run.item("state").size(), 36);
    EXPECT_EQ(run.item("nonce").size(), 72);

    const QByteArray page = roundTrip(run.port(), run.redirect("code=4%2Fsecret&state=" + run.item("state")));
    EXPECT_TRUE(page.contains("Signed in — you can return to Quorvanta now."));

    ASSERT_TRUE(run.finished());
    ASSERT_TRUE(run.result->value().has_value());
    const GoogleSignInFlow::Result &result = run.result->value().value();
    EXPECT_EQ(result.code, QStringLiteral("4/secret"));
    EXPECT_EQ(result.redirectUri, QStringLiteral("http://127.0.0.1:%1/callback").arg(run.port()));
    EXPECT_EQ(result.nonce, run.item("nonce"));
    // The URL carries only the challenge. Hashing the returned verifier must give that same
    // challenge, which shows that both belong to this attempt.
    EXPECT_EQ(pkceChallenge(result.codeVerifier), run.item("code_challenge"));

    // One-shot: the listener is gone once the redirect was judged.
    RawClient after(run.port());
    EXPECT_FALSE(after.connected(500ms));
}

TEST(GoogleSignInFlow, GarbageRequestsAreClosedUnansweredAndTheWaitGoesOn)
{
    FlowHarness run;
    run.start();
    ASSERT_EQ(run.opener.urls.size(), 1);

    // Inputs that never amount to a redirect: another path, bytes that are not text, a long run of
    // zeros without a line end, an empty line, a lone word and a broken escape. The empty reply
    // expected for each sets them apart from a refused redirect, which gets a page.
    const QByteArray garbage[] = {
        "GET /favicon.ico HTTP/1.1\r\n\r\n",
        QByteArray("\xff\xfe\xfd\r\n", 5),
        QByteArray(20'000, '\0'),
        "\r\n\r\n",
        "HELLO",
        "GET /callback?code=%zz HTTP/1.1\r\n\r\n",
    };
    for (const QByteArray &request : garbage)
        EXPECT_EQ(roundTrip(run.port(), request), QByteArray()) << request.left(40).toStdString();
    {
        RawClient silent(run.port()); // connects and leaves without a byte
        ASSERT_TRUE(silent.connected());
    }
    QTest::qWait(50); // a window in which the silent connection may give no result
    EXPECT_FALSE(run.result->has_value());

    // Arrives after seven useless connections, so a code here proves that the listener outlived
    // them.
    roundTrip(run.port(), run.redirect("code=abc&state=" + run.item("state")));
    ASSERT_TRUE(run.finished());
    ASSERT_TRUE(run.result->value().has_value());
    EXPECT_EQ(run.result->value()->code, QStringLiteral("abc"));
}

struct FailedRedirect
{
    const char *name;
    const char *method;
    QString query; // "%STATE%" is replaced by the attempt's state
    QString reason;
};

void PrintTo(const FailedRedirect &c, std::ostream *out)
{
    *out << c.name;
}

class GoogleSignInFlowFailure : public ::testing::TestWithParam<FailedRedirect>
{
};

// A request that reaches /callback but is refused ends the flow with an error, whereas garbage
// leaves it waiting.
TEST_P(GoogleSignInFlowFailure, EndsWithTheReasonAndTellsTheBrowserItFailed)
{
    FlowHarness run;
    run.start();
    ASSERT_EQ(run.opener.urls.size(), 1);
    QString query = GetParam().query;
    // The state is new for each run, so it can be filled in only after the start.
    query.replace(QStringLiteral("%STATE%"), run.item("state"));

    const QByteArray page = roundTrip(run.port(), run.redirect(query, GetParam().method));
    // The status is 200 for a refused redirect as well; the failure shows only in the page's text.
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK"));
    EXPECT_TRUE(page.contains("Sign-in failed"));
    EXPECT_FALSE(page.contains("Signed in"));

    ASSERT_TRUE(run.finished());
    ASSERT_FALSE(run.result->value().has_value());
    EXPECT_EQ(run.result->value().error(), SignInFlowError::badCallback(GetParam().reason));
    EXPECT_EQ(run.result->value().error().message(),
              QStringLiteral("The sign-in callback was not valid: ") + GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Redirects, GoogleSignInFlowFailure,
    ::testing::Values(FailedRedirect{"WrongState", "GET", "code=abc&state=not-ours", "state mismatch"},
                      FailedRedirect{"ErrorItem", "GET", "error=access_denied&state=%STATE%", "access_denied"},
                      FailedRedirect{"NoCode", "GET", "state=%STATE%", "no code"},
                      FailedRedirect{"NotAGet", "POST", "code=abc&state=%STATE%", "not a GET"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GoogleSignInFlow, ASecondRedirectIsAnsweredButDoesNotChangeTheResult)
{
    FlowHarness run;
    run.start();
    ASSERT_EQ(run.opener.urls.size(), 1);

    // Both connections must exist before the first redirect is sent, because judging it stops the
    // listener and a later connection would be turned away.
    RawClient first(run.port());
    RawClient second(run.port());
    ASSERT_TRUE(first.connected() && second.connected());
    QTest::qWait(50); // both accepted before the listener stops

    first.send(run.redirect("code=first&state=" + run.item("state")));
    // Waiting for this close before the second request goes out fixes which redirect is judged
    // first.
    ASSERT_TRUE(first.closedByPeer());
    second.send(run.redirect("code=second&state=" + run.item("state")));
    ASSERT_TRUE(second.closedByPeer());
    // The late redirect gets the success page too, though its code is dropped.
    EXPECT_TRUE(second.received.contains("Signed in"));

    ASSERT_TRUE(run.finished());
    EXPECT_EQ(run.result->value()->code, QStringLiteral("first"));
}

TEST(GoogleSignInFlow, NoRedirectBeforeTheDeadlineTimesOut)
{
    FlowHarness run(150ms);
    run.start();
    ASSERT_EQ(run.opener.urls.size(), 1);
    const quint16 port = run.port();
    // The default limit of 5 s is far above the 150 ms deadline, so the flow's own timeout ends
    // the wait.
    ASSERT_TRUE(run.finished());
    EXPECT_EQ(run.result->value().error(), SignInFlowError::timeout());
    EXPECT_EQ(run.result->value().error().message(), QStringLiteral("Sign-in timed out — the browser never returned."));
    RawClient after(port);
    EXPECT_FALSE(after.connected(500ms));
}

TEST(GoogleSignInFlow, ABrowserThatCannotBeOpenedEndsTheWaitAtOnceWithTheLink)
{
    FlowHarness run(60s); // a deadline the test would notice
    // Has to be set before start(), which calls the opener before it returns.
    run.opener.opens = false;
    run.start();
    ASSERT_EQ(run.opener.urls.size(), 1);
    const quint16 port = run.port();
    // The 2 s limit is well short of the 60 s deadline, so only an end at once can pass.
    ASSERT_TRUE(run.finished(2s)) << "the flow waited for its deadline";
    ASSERT_FALSE(run.result->value().has_value());
    const SignInFlowError error = run.result->value().error();
    EXPECT_EQ(error.kind, SignInFlowError::Kind::NoBrowser);
    EXPECT_TRUE(error.message().startsWith("No browser could be opened")) << error.message().toStdString();
    EXPECT_TRUE(error.message().endsWith(run.opener.urls.first().toString(QUrl::FullyEncoded)))
        << "the link is shown in full";
    RawClient after(port);
    EXPECT_FALSE(after.connected(500ms)) << "nothing listens any more";
}

TEST(GoogleSignInFlow, CancelStopsListeningAndTheWaitEndsAtTheDeadline)
{
    FlowHarness run(400ms);
    run.start();
    const quint16 port = run.port();
    // Cancelling closes the port but delivers no outcome of its own; the run still ends as a
    // timeout once its 400 ms are over.
    run.flow.cancel();
    RawClient refused(port);
    EXPECT_FALSE(refused.connected(200ms));
    ASSERT_TRUE(run.finished());
    EXPECT_EQ(run.result->value().error(), SignInFlowError::timeout());
}

TEST(GoogleSignInFlow, ABusyPortFailsWithTheSystemsErrorAndOpensNoBrowser)
{
    // Keeps its port taken for the whole test, so the flow, told to use that same port, cannot
    // listen on it.
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress(QHostAddress::LocalHost)));
    FlowHarness run(10s, occupant.serverPort());
    run.start();
    ASSERT_TRUE(run.finished());
    ASSERT_FALSE(run.result->value().has_value());
    EXPECT_EQ(run.result->value().error().kind, SignInFlowError::Kind::Listener);
    EXPECT_FALSE(run.result->value().error().message().isEmpty());
    // Listening comes before the browser, so a failed listener means that no page is opened.
    EXPECT_TRUE(run.opener.urls.isEmpty());
}

TEST(GoogleSignInFlow, AMissingOrPlaceholderClientIdIsNotConfigured)
{
    // The null string is passed explicitly, so the default client id of start() does not step in.
    for (const QString &clientId : {QString(), QStringLiteral("REPLACE_WITH_CLIENT_ID")}) {
        FlowHarness run;
        run.start(clientId);
        ASSERT_TRUE(run.finished());
        EXPECT_EQ(run.result->value().error(), SignInFlowError::notConfigured());
        EXPECT_TRUE(run.opener.urls.isEmpty());
    }
}

TEST(GoogleSignInFlow, TwoAttemptsShareNoSecret)
{
    // Both runs overlap, and no redirect is sent, so each ends by its own 300 ms deadline.
    FlowHarness a(300ms);
    FlowHarness b(300ms);
    a.start();
    b.start();
    ASSERT_EQ(a.opener.urls.size(), 1);
    ASSERT_EQ(b.opener.urls.size(), 1);
    for (const char *key : {"state", "nonce", "code_challenge"})
        EXPECT_NE(a.item(key), b.item(key)) << key;
    // Two listeners open at the same time cannot share a port.
    EXPECT_NE(a.port(), b.port());
    EXPECT_TRUE(a.finished() && b.finished());
}

TEST(GoogleSignInFlow, ConfiguredValuesCannotAddQueryItems)
{
    // The client id holds "&", "=" and "#". Left unescaped, the "&" would begin a second
    // redirect_uri item and the "#" would turn the rest of the URL into a fragment; escaped, the
    // id decodes back to the same text.
    const QUrl url = GoogleSignInFlow::authorizationUrl(QUrl(QStringLiteral("https://accounts.example.test")),
                                                        QStringLiteral("id&redirect_uri=https://evil#x"),
                                                        GoogleSignInFlow::redirectUri(5), QStringLiteral("S"),
                                                        QStringLiteral("N"), QStringLiteral("C"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.allQueryItemValues(QStringLiteral("redirect_uri")).size(), 1);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded),
              QStringLiteral("id&redirect_uri=https://evil#x"));
    EXPECT_FALSE(url.hasFragment());
}

} // namespace
