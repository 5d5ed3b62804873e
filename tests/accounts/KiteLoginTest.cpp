/*
 * Checks the parts of the broker login that need no running exchange: reading the redirect's
 * request line, building the URLs and the checksum, wording errors, choosing endpoints, dating the
 * token and pinning the account. Most tests feed fixed inputs to static functions and compare
 * exact results. Those that touch stored state use a settings file in a temporary directory or an
 * in-memory keyring, so the user's own settings and keyring stay out of it. The freshness tests
 * build on the daily boundary, which is 06:00 in India.
 */
#include "BrokerTestSupport.h"
#include "core/SettingsStore.h"

#include <accounts/KiteLogin.h>
#include <accounts/Venue.h>

#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace quorvanta;
using namespace quorvanta::test;

using RedirectKind = KiteLogin::RedirectOutcome::Kind;

// The outcome decides what a login does with a request line: a token, a failure with a text, or
// waiting, which means the line settled nothing.
TEST(KiteLogin, ParseRedirect)
{
    struct Case
    {
        const char *line;
        RedirectKind kind;
        const char *value; // token or error message
    };
    // A non-empty token wins, and the path does not matter, as /elsewhere shows. Failing that, a
    // message or status=error is a failure, so message=%20 alone fails with a single space as its
    // text. The rest keeps waiting: another method, lower-case get, a broken escape such as %zz,
    // or success without a token. In a token, + stays a plus and %2F becomes a slash, so Ab+c%2F1
    // reads as Ab+c/1; of two tokens the first counts.
    const Case cases[] = {
        {"GET /kite?action=login&status=success&request_token=Ab+c%2F1 HTTP/1.1", RedirectKind::token, "Ab+c/1"},
        {"GET /favicon.ico HTTP/1.1", RedirectKind::waiting, ""},
        {"POST /kite?request_token=abc HTTP/1.1", RedirectKind::waiting, ""},
        {"get /kite?request_token=abc HTTP/1.1", RedirectKind::waiting, ""},
        {"", RedirectKind::waiting, ""},
        {"GET", RedirectKind::waiting, ""},
        {"GET /kite?status=error&message=Denied HTTP/1.1", RedirectKind::failure, "Denied"},
        {"GET /kite?status=error HTTP/1.1", RedirectKind::failure, "Kite refused the login."},
        {"GET /kite?request_token=&message=x HTTP/1.1", RedirectKind::failure, "x"},
        {"GET /elsewhere?request_token=tok HTTP/1.1", RedirectKind::token, "tok"},
        {"GET /kite?request_token=first&request_token=second HTTP/1.1", RedirectKind::token, "first"},
        {"GET /kite?status=success HTTP/1.1", RedirectKind::waiting, ""},
        {"GET  /kite?request_token=spaced   HTTP/1.1", RedirectKind::token, "spaced"},
        {"GET /kite?request_token=%zz HTTP/1.1", RedirectKind::waiting, ""},
        {"GET /kite?message=%20 HTTP/1.1", RedirectKind::failure, " "},
    };
    for (const Case &c : cases) {
        const auto outcome = KiteLogin::parseRedirect(QString::fromUtf8(c.line));
        EXPECT_EQ(outcome.kind, c.kind) << c.line;
        if (c.kind == RedirectKind::token) {
            EXPECT_EQ(outcome.token, QString::fromUtf8(c.value)) << c.line;
        }
        if (c.kind == RedirectKind::failure) {
            // Asserted because the next lines dereference the optional error.
            ASSERT_TRUE(outcome.error) << c.line;
            EXPECT_EQ(outcome.error->kind, KiteLogin::LoginError::Kind::kite);
            EXPECT_EQ(outcome.error->message(), QString::fromUtf8(c.value)) << c.line;
        }
    }
}

TEST(KiteLogin, EncodingAndChecksum)
{
    // A space becomes %20 and not +, and a real plus becomes %2B, so the two cannot be confused by
    // a reader that treats + as a space.
    EXPECT_EQ(KiteLogin::percentEncoded(QStringLiteral("a b+c")), QStringLiteral("a%20b%2Bc"));
    // Encoding works on the UTF-8 bytes, so this one character gives two escapes.
    EXPECT_EQ(KiteLogin::percentEncoded(QStringLiteral("é")), QStringLiteral("%C3%A9"));
    EXPECT_EQ(KiteLogin::percentEncoded(QStringLiteral("-._~")), QStringLiteral("-._~"));
    EXPECT_EQ(KiteLogin::percentEncoded(QStringLiteral("a&b=c")), QStringLiteral("a%26b%3Dc"));
    EXPECT_EQ(KiteLogin::percentEncoded(QString()), QString());
    // A fixed digest pins the order of the arguments: key, request token, secret. Swapping two of
    // them would still compile, as they share one type.
    EXPECT_EQ(KiteLogin::checksum(QStringLiteral("api_key"), QStringLiteral("req_token"), QStringLiteral("secret")),
              QStringLiteral("1ea9ac313168987b15fcb2dced19718c66cceda0c14982c1d855a2b7a7344037"));
}

TEST(KiteLogin, LoginURL)
{
    const KiteEndpoints endpoints = KiteEndpoints::defaults();
    // A key of nothing but whitespace gives no URL at all.
    EXPECT_FALSE(KiteLogin::loginURL(QStringLiteral(" \n"), endpoints));
    const auto url = KiteLogin::loginURL(QStringLiteral("  key 1&x \n"), endpoints);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), QStringLiteral("https"));
    EXPECT_EQ(url->path(), QStringLiteral("/connect/login"));
    const QUrlQuery query(*url);
    // The & inside the key must be escaped, or it would split the query into a third item. The
    // outer whitespace is trimmed while the inner space stays, leaving "key 1&x".
    ASSERT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 2);
    EXPECT_EQ(query.queryItems().at(0).first, QStringLiteral("v"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("v")), QStringLiteral("3"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("api_key"), QUrl::FullyDecoded), QStringLiteral("key 1&x"));
    // The port and path also appear in the error texts checked below, so a change here has to be
    // made there too.
    EXPECT_EQ(KiteLogin::redirectURL(), QStringLiteral("http://127.0.0.1:5310/kite"));
}

TEST(KiteLogin, ErrorTexts)
{
    using E = KiteLogin::LoginError;
    EXPECT_EQ(E::transport(QStringLiteral("no API key")).message(), QStringLiteral("Could not reach Kite: no API key"));
    EXPECT_EQ(E::of(E::Kind::portBusy).message(),
              QStringLiteral("Port 5310 is already in use, so the redirect cannot be caught. Close whatever is using "
                             "it, or paste the request_token manually below."));
    EXPECT_EQ(E::of(E::Kind::timedOut).message(),
              QStringLiteral("The browser never came back. If the login page loaded but the redirect failed, check "
                             "that the Redirect URL registered at developers.kite.trade is exactly "
                             "http://127.0.0.1:5310/kite."));
    EXPECT_EQ(E::of(E::Kind::missingUserID).message(),
              QStringLiteral("Kite returned no account id, so this computer cannot be bound to one."));
    // The empty braces leave the detail field blank; for a refusal the text is built from the
    // status, here 500.
    EXPECT_EQ((KiteLogin::DisconnectError{KiteLogin::DisconnectError::Kind::refused, {}, 500}).message(),
              QStringLiteral("Kite refused the logout (HTTP 500)."));
}

TEST(KiteLogin, EndpointsFromSettings)
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    // Nothing is stored yet, so the default applies.
    EXPECT_EQ(KiteEndpoints::fromSettings(settings).apiBase, KiteEndpoints::defaults().apiBase);
    settings.setValue(QLatin1StringView(KiteEndpoints::apiSetting), QStringLiteral("http://127.0.0.1:8123"));
    settings.setValue(QLatin1StringView(KiteEndpoints::loginSetting), QStringLiteral("https://login.example.test"));
    auto endpoints = KiteEndpoints::fromSettings(settings);
    // The settings hold only the base address; the path is added by the endpoint functions. Plain
    // http is accepted here because the host is this computer.
    EXPECT_EQ(endpoints.sessionEndpoint(), QUrl(QStringLiteral("http://127.0.0.1:8123/session/token")));
    EXPECT_EQ(endpoints.loginPage(), QUrl(QStringLiteral("https://login.example.test/connect/login")));
    // Plain http off this computer, other schemes and junk fall back to the defaults.
    for (const char *bad : {"http://api.example.test", "ftp://127.0.0.1", "not a url", "https://user:pw@x.test"}) {
        settings.setValue(QLatin1StringView(KiteEndpoints::apiSetting), QString::fromUtf8(bad));
        EXPECT_EQ(KiteEndpoints::fromSettings(settings).apiBase, KiteEndpoints::defaults().apiBase) << bad;
    }
}

// The boundary is the latest 06:00 in India at or before the given time, whatever time zone that
// time is expressed in.
TEST(KiteLogin, ExpiryBoundaryFollowsTheIndianDay)
{
    const QTimeZone india = indiaTimeZone();
    auto ist = [&](int d, int h, int m, int s = 0) { return QDateTime(QDate(2026, 12, d), QTime(h, m, s), india); };
    auto utc = [](int d, int h, int m) { return QDateTime(QDate(2026, 12, d), QTime(h, m), QTimeZone::utc()); };
    struct Case
    {
        QDateTime at;
        QDateTime boundary;
    };
    // India is 5:30 ahead of UTC, so 06:00 there is 00:30 UTC. At 05:59:59 the boundary is still
    // the day before; at 06:00:00 sharp it is that same moment. For 00:15 UTC on 1 December it is
    // 00:30 UTC on 30 November, which the last row reaches by stepping back a month from 30
    // December.
    const Case cases[] = {
        {ist(14, 5, 59, 59), ist(13, 6, 0)},
        {ist(14, 6, 0, 0), ist(14, 6, 0)},
        {ist(14, 23, 0), ist(14, 6, 0)},
        {utc(14, 1, 0), utc(14, 0, 30)},  // 06:30 IST
        {utc(14, 0, 15), utc(13, 0, 30)}, // 05:45 IST
        {utc(1, 0, 15), utc(30, 0, 30).addMonths(-1)}, // across a month
    };
    for (const Case &c : cases)
        EXPECT_EQ(KiteLogin::expiryBoundary(c.at), c.boundary) << c.at.toString(Qt::ISODate).toStdString();
}

TEST(KiteLogin, TokenFreshnessAndIssueTime)
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    const QTimeZone india = indiaTimeZone();
    const QDateTime six(QDate(2026, 12, 14), QTime(6, 0), india);

    EXPECT_FALSE(KiteLogin::tokenIssuedAt(settings));
    // Without an issue time a token is never fresh.
    EXPECT_FALSE(KiteLogin::isTokenFresh(std::nullopt, six.addSecs(3600)));

    KiteLogin::recordTokenIssued(settings, six);
    // Written out before a second store opens the same file, so the value read back comes from
    // disk and not from the first store's memory.
    settings.flush();
    SettingsStore reread(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    const auto issued = KiteLogin::tokenIssuedAt(reread);
    ASSERT_TRUE(issued);
    EXPECT_EQ(*issued, six);
    // A token issued exactly on the boundary counts as fresh. It stays so for 23 hours and ends at
    // the next 06:00, when the boundary moves past its issue time.
    EXPECT_TRUE(KiteLogin::isTokenFresh(issued, six));
    EXPECT_TRUE(KiteLogin::isTokenFresh(issued, six.addSecs(23 * 3600)));
    EXPECT_FALSE(KiteLogin::isTokenFresh(issued, six.addDays(1)));

    // Freshness follows the boundary and not the age: this token is good for 59 seconds, then
    // stale at 06:00 after one minute.
    const QDateTime early = six.addSecs(-60); // 05:59 IST
    EXPECT_TRUE(KiteLogin::isTokenFresh(early, six.addSecs(-1)));
    EXPECT_FALSE(KiteLogin::isTokenFresh(early, six));

    settings.setValue(QLatin1StringView(KiteLogin::tokenIssuedSetting), QStringLiteral("yesterday"));
    EXPECT_FALSE(KiteLogin::tokenIssuedAt(settings)) << "a value of another type is no issue time";
    // Recording no time removes the entry instead of storing an empty value.
    KiteLogin::recordTokenIssued(settings, std::nullopt);
    EXPECT_FALSE(settings.contains(QLatin1StringView(KiteLogin::tokenIssuedSetting)));
}

TEST(KiteLogin, PinAccount)
{
    MemoryKeyring keyring;
    // The id is stored trimmed, so stray whitespace cannot make a later comparison with the same
    // account fail.
    ASSERT_TRUE(KiteLogin::pinAccount(keyring, QStringLiteral("  AB1234\n")));
    EXPECT_EQ(keyring.items.value(QStringLiteral("venue.zerodhaKite.pinned_user_id")), QStringLiteral("AB1234"));

    MemoryKeyring empty;
    const auto blank = KiteLogin::pinAccount(empty, QStringLiteral(" \t\n"));
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error().kind, KiteLogin::PinError::Kind::missingUserID);
    // A blank id is turned down before the keyring is touched, so an existing pin would not be
    // overwritten by it.
    EXPECT_TRUE(empty.writes.isEmpty());

    // With a valid id the write is attempted, and its failure comes back as Kind::keyring with the
    // keyring's own text rather than as a missing id.
    empty.failWrite.insert(QStringLiteral("venue.zerodhaKite.pinned_user_id"));
    const auto refused = KiteLogin::pinAccount(empty, QStringLiteral("AB1234"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, KiteLogin::PinError::Kind::keyring);
    EXPECT_EQ(refused.error().message(), QStringLiteral("Keyring error 5."));
}
