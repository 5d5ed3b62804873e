// The daily broker login against a scripted broker and a scripted browser, the account binding, and the
// broker's keys at the fake core: revoke, the credential sheet's hand-over and the verification re-sync.

#include "StateFixture.h"
#include "support/Eventually.h"

#include "accounts/BrokerTestSupport.h"
#include "accounts/KiteBrowserDouble.h"

#include <accounts/ConnectionsStore.h>
#include <accounts/KiteLogin.h>
#include <platform/UrlOpener.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTimer>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

const QString kSheetPath = QStringLiteral("/portfolio/credentials");

// Builds the broker's answer to a token exchange. The arguments are pasted into the JSON without
// escaping, so they must not contain quotes or backslashes; empty and blank values are fine and
// are used for the failing logins.
QByteArray kiteSession(const char *token, const char *user)
{
    return QByteArray(R"({"status":"success","data":{"access_token":")") + token + R"(","user_id":")" + user
           + R"("}})";
}

} // namespace

class BrokerLogin : public StateFixture
{
protected:
    // The broker's login and API addresses are read from the settings, so both are pointed at the
    // fake server here, before a test creates its state.
    void SetUp() override
    {
        StateFixture::SetUp();
        // A fixed time lets the tests compare the token's issue time exactly and move to the next
        // day without waiting.
        clock.setNow(QDateTime::fromSecsSinceEpoch(1'765'500'000));
        defaults->setValue(QLatin1StringView(KiteEndpoints::loginSetting), kite.base());
        defaults->setValue(QLatin1StringView(KiteEndpoints::apiSetting), kite.base());
        browser.port = freeLoopbackPort();
    }

    void TearDown() override
    {
        // The global pointer set by makeBrokerState() does not own the state, so it is cleared
        // before the fixture and its state are gone.
        setCurrentAppState(nullptr);
        StateFixture::TearDown();
    }

    // Creates the state with the scripted clock, browser and redirect port. The deadline limits
    // how long a login waits for the browser to come back; tests shorten it to see it expire, or
    // lengthen it to prove that nothing waited for it.
    AppState &makeBrokerState(std::chrono::milliseconds redirectDeadline = 20s)
    {
        AppState::Dependencies deps = stateDependencies();
        deps.clock = &clock;
        deps.urlOpener = &browser;
        // The login must listen on the very port to which the fake browser delivers its redirect,
        // or the two would never meet.
        deps.kiteRedirectPort = browser.port;
        deps.kiteRedirectDeadline = redirectDeadline;
        AppState &s = makeState(std::move(deps));
        setCurrentAppState(&s); // the connections store's verifier reaches the state through it
        return s;
    }

    // Stores the pair that a login needs before it may start. The secret contains the word SECRET,
    // which expectSecretNeverSent() searches for, so a changed value must keep that word.
    void storeApp()
    {
        storeSecret(KeychainVault::kiteAccount(QStringLiteral("api_key")), QStringLiteral("kite-key-1"));
        storeSecret(KeychainVault::kiteAccount(QStringLiteral("api_secret")), QStringLiteral("kite-SECRET-1"));
    }
    void storeToken(const QString &token)
    {
        storeSecret(KeychainVault::kiteAccount(QStringLiteral("access_token")), token);
    }
    // Reads a missing entry as an empty string. Tests that must tell a missing entry from an empty
    // one ask the vault itself and check has_value().
    QString stored(const QString &account) { return state->vault().read(account)->value_or(QString()); }

    // No body sent to the core ever holds the API secret.
    void expectSecretNeverSent() const
    {
        // Looks through every request the fake core has recorded so far, so it belongs at the end
        // of a test, after all hand-overs.
        for (const QJsonObject &r : core.requests())
            EXPECT_FALSE(r.value(QStringLiteral("body")).toString().contains(QStringLiteral("SECRET")))
                << r.value(QStringLiteral("path")).toString().toStdString();
    }

    FakeKiteServer kite;
    FakeBrowser browser;
};

TEST_F(BrokerLogin, DailyLoginBindsTheAccountStoresTheTokenAndVerifiesAtTheCore)
{
    AppState &s = makeBrokerState();
    storeApp();
    ASSERT_TRUE(handCoreClient());
    // Keeps each value in the order it was announced, so a repeated or missing notification shows
    // up as well as a wrong final state.
    QList<bool> busy;
    QObject watcher; // ends the connection with the locals it captures
    QObject::connect(&s, &AppState::changed, &watcher, [&](AppState::Field f) {
        if (f == AppState::Field::kiteLoginBusy)
            busy << s.portfolio().kiteLoginBusy;
    });

    ASSERT_TRUE(awaitTask(s.beginKiteLogin()));
    EXPECT_FALSE(s.portfolio().kiteLoginError.has_value()) << s.portfolio().kiteLoginError->toStdString();
    EXPECT_EQ(busy, (QList<bool>{true, false}));

    // The browser was sent to the login page; the request token of its redirect was exchanged.
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0].toString(), kite.base() + QStringLiteral("/connect/login?v=3&api_key=kite-key-1"));
    ASSERT_EQ(kite.requests.size(), 1);
    EXPECT_EQ(kite.requests[0].target, "/session/token");
    // The API secret takes part only through the checksum over key, request token and secret; the
    // body itself carries the other two values in clear.
    EXPECT_EQ(kite.requests[0].body,
              "api_key=kite-key-1&request_token=RT-1&checksum="
                  + KiteLogin::checksum(QStringLiteral("kite-key-1"), QStringLiteral("RT-1"),
                                        QStringLiteral("kite-SECRET-1"))
                        .toLatin1());

    // No account was pinned before, so this first login pins the one that the broker named. Later
    // logins are compared with it.
    EXPECT_EQ(stored(kitePinnedUserAccount()), "AB1234");
    EXPECT_EQ(stored(KeychainVault::kiteAccount(QStringLiteral("access_token"))), "at-1");
    EXPECT_EQ(KiteLogin::tokenIssuedAt(*defaults), clock.now());
    EXPECT_EQ(logLines().filter(QStringLiteral("key kite.firstBind ")).size(), 1) << "the detail is redacted";

    // The verification handed the key and today's token to the core and synced the broker.
    const QList<QJsonObject> handed = bodiesTo(kSheetPath);
    // One login makes one hand-over. It carries the API key and the new access token, but not the
    // API secret, which the core has no part in.
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(credentialsOf(handed[0]), (QJsonObject{{"PORTFOLIO_KITE_API_KEY", "kite-key-1"},
                                                     {"PORTFOLIO_KITE_ACCESS_TOKEN", "at-1"}}));
    EXPECT_EQ(bodiesTo(QStringLiteral("/portfolio/sync_broker")), (QList<QJsonObject>{{{"venue", "kite"}}}));
    EXPECT_EQ(s.connections().kiteConnection().status.kind, ConnectionStatus::Kind::verified);
    // The portfolio is fetched once after the successful sync, so the page shows what the broker
    // just delivered.
    EXPECT_EQ(requestsTo(QStringLiteral("/portfolio/overview")).size(), 1);
    expectSecretNeverSent();

    // The same account the next day: bound again, no first-bind line.
    kite.body = kiteSession("at-2", "AB1234");
    // A day later the pin already holds AB1234 and the broker names the same account, so only the
    // token changes from at-1 to at-2 and the count of first-bind lines stays at one.
    clock.advance(std::chrono::hours(24));
    ASSERT_TRUE(awaitTask(s.beginKiteLogin()));
    EXPECT_FALSE(s.portfolio().kiteLoginError.has_value());
    EXPECT_EQ(stored(KeychainVault::kiteAccount(QStringLiteral("access_token"))), "at-2");
    EXPECT_EQ(logLines().filter(QStringLiteral("kite.firstBind")).size(), 1);
}

TEST_F(BrokerLogin, AnotherAccountIsRefusedAndNothingIsSaved)
{
    // No core client is handed over in this test. That does not matter for the refusal, which
    // comes first, but it decides the outcome of the second login below.
    AppState &s = makeBrokerState();
    storeApp();
    storeToken(QStringLiteral("at-yesterday"));
    storeSecret(kitePinnedUserAccount(), QStringLiteral("AB1234"));
    kite.body = kiteSession("at-other", "ZZ9999");

    // A pasted request token goes straight to the exchange without a browser. The blanks and the
    // line break around it are what copying from a page may add.
    awaitTask(s.submitKiteRequestToken(QStringLiteral("  RT-9 \n")));
    EXPECT_TRUE(kite.requests.value(0).body.contains("request_token=RT-9&")) << "the pasted token is trimmed";
    EXPECT_EQ(s.portfolio().kiteLoginError,
              QStringLiteral("This login returned Zerodha account ZZ9999, but this computer is connected to AB1234. "
                             "The token was discarded and nothing was saved. If you meant to switch accounts, "
                             "disconnect Zerodha Kite in Settings \u203A Connections first."));
    EXPECT_EQ(stored(KeychainVault::kiteAccount(QStringLiteral("access_token"))), "at-yesterday");
    EXPECT_EQ(stored(kitePinnedUserAccount()), "AB1234");
    // Yesterday's token was put into the vault directly, without an issue time, so a time found
    // here could only come from the refused login.
    EXPECT_FALSE(KiteLogin::tokenIssuedAt(*defaults).has_value());
    EXPECT_FALSE(s.portfolio().kiteLoginBusy);

    // A pin that is stored but empty counts as none. With no core to sync with, the login says so.
    storeSecret(kitePinnedUserAccount(), QString());
    // With an empty pin the same foreign account is accepted and pinned. The message is shown
    // although the login itself worked: the token and the pin are kept, and only the sync is left
    // to do.
    awaitTask(s.submitKiteRequestToken(QStringLiteral("RT-10")));
    EXPECT_EQ(s.portfolio().kiteLoginError,
              QStringLiteral("Today's token is stored, but the local core is not reachable, so nothing was synced "
                             "with it yet. Verify the connection once the core is running."));
    EXPECT_EQ(stored(KeychainVault::kiteAccount(QStringLiteral("access_token"))), "at-other");
    EXPECT_EQ(stored(kitePinnedUserAccount()), "ZZ9999");
    EXPECT_EQ(logLines().filter(QStringLiteral("key kite.firstBind ")).size(), 1);
}

TEST_F(BrokerLogin, ALoginWithoutATokenOrAccountIdRecordsAndBindsNothing)
{
    // Each row breaks one part of the broker's answer. The blank token shows that a token of
    // spaces counts as missing, just like an empty one.
    const struct
    {
        const char *name;
        QByteArray body;
        QString error;
    } rows[] = {
        {"empty token", kiteSession("", "AB1234"),
         KiteLogin::LoginError::of(KiteLogin::LoginError::Kind::missingAccessToken).message()},
        {"blank token", kiteSession("  ", "AB1234"),
         KiteLogin::LoginError::of(KiteLogin::LoginError::Kind::missingAccessToken).message()},
        {"empty account id", kiteSession("at-1", ""),
         KiteLogin::LoginError::of(KiteLogin::LoginError::Kind::missingUserID).message()},
        {"broker refusal", R"({"status":"error","message":"Token is invalid or has expired."})",
         QStringLiteral("Token is invalid or has expired.")},
    };
    AppState &s = makeBrokerState();
    storeApp();
    ASSERT_TRUE(handCoreClient());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        kite.body = row.body;
        // Only the refusal's body contains the word "error", so it alone is sent with status 403;
        // the incomplete sessions arrive as successful replies and must be caught by their
        // content.
        kite.status = row.body.contains("error") ? 403 : 200;
        ASSERT_TRUE(awaitTask(s.beginKiteLogin()));
        EXPECT_EQ(s.portfolio().kiteLoginError, row.error);
        EXPECT_FALSE(s.portfolio().kiteLoginBusy);
        EXPECT_FALSE(KiteLogin::tokenIssuedAt(*defaults).has_value()) << "no issue time without a token";
        // Asks the vault directly because stored() would return an empty string both for a missing
        // token and for an empty one that was saved by mistake.
        EXPECT_FALSE(s.vault().read(KeychainVault::kiteAccount(QStringLiteral("access_token")))->has_value());
        EXPECT_FALSE(s.vault().read(kitePinnedUserAccount())->has_value());
    }
    EXPECT_TRUE(core.requests().isEmpty()) << "nothing reached the core";
}

TEST_F(BrokerLogin, LoginNeedsTheAppCredentialsAndRunsOneAtATime)
{
    // The short deadline lets the abandoned login below end by itself, yet leaves time to try a
    // second one while it is still waiting.
    AppState &s = makeBrokerState(300ms);
    // The key alone is not enough: with the secret missing, the login ends before it opens the
    // browser.
    storeSecret(KeychainVault::kiteAccount(QStringLiteral("api_key")), QStringLiteral("kite-key-1"));
    QList<bool> busy;
    QObject watcher; // ends the connection with the locals it captures
    QObject::connect(&s, &AppState::changed, &watcher, [&](AppState::Field f) {
        if (f == AppState::Field::kiteLoginBusy)
            busy << s.portfolio().kiteLoginBusy;
    });
    awaitTask(s.beginKiteLogin());
    EXPECT_EQ(s.portfolio().kiteLoginError,
              QStringLiteral("Add your Kite API key and secret once in Settings \u203A Connections. After that, this "
                             "button is the whole daily login."));
    EXPECT_EQ(busy, QList<bool>({true, false})) << "busy only while the keyring was asked";
    EXPECT_TRUE(browser.opened.isEmpty());

    // While a login waits for the browser, a second one does nothing; the first ends at its deadline.
    storeSecret(KeychainVault::kiteAccount(QStringLiteral("api_secret")), QStringLiteral("kite-SECRET-1"));
    // The browser still accepts the link but never delivers the redirect, which keeps the first
    // login waiting until its deadline.
    browser.comesBack = false;
    auto first = s.beginKiteLogin();
    // The flag is already up when beginKiteLogin() returns, before the event loop runs again, so
    // there is no gap in which a second login could slip in.
    ASSERT_TRUE(s.portfolio().kiteLoginBusy);
    // The limit of 100 ms is below the first login's deadline of 300 ms, so this passes only if
    // the second call returns by itself instead of waiting along with the first. The pasted token
    // is turned away by the same rule.
    EXPECT_TRUE(awaitTask(s.beginKiteLogin(), 100ms));
    EXPECT_TRUE(awaitTask(s.submitKiteRequestToken(QStringLiteral("RT-1")), 100ms));
    // The link is opened after an asynchronous step, so the test waits for it. The count of one
    // shows that the second call opened nothing.
    EXPECT_TRUE(test::eventually([&] { return browser.opened.size() == 1; }));
    EXPECT_TRUE(awaitTask(std::move(first)));
    EXPECT_EQ(s.portfolio().kiteLoginError, KiteLogin::LoginError::of(KiteLogin::LoginError::Kind::timedOut).message());
    EXPECT_FALSE(s.portfolio().kiteLoginBusy);
    EXPECT_TRUE(kite.requests.isEmpty());
}

TEST_F(BrokerLogin, NoBrowserEndsTheLoginAtOnceAndShowsTheLink)
{
    AppState &s = makeBrokerState(60s); // a deadline the test would notice
    storeSecret(KeychainVault::kiteAccount(QStringLiteral("api_key")), QStringLiteral("kite-key-1"));
    storeSecret(KeychainVault::kiteAccount(QStringLiteral("api_secret")), QStringLiteral("kite-SECRET-1"));
    browser.opens = false;
    // Two seconds against a deadline of sixty: the login can only pass by ending when the opener
    // reports its failure.
    EXPECT_TRUE(awaitTask(s.beginKiteLogin(), 2s)) << "the login waited for its deadline";
    ASSERT_EQ(browser.opened.size(), 1);
    ASSERT_TRUE(s.portfolio().kiteLoginError);
    EXPECT_TRUE(s.portfolio().kiteLoginError->startsWith("No browser could be opened for the Kite login."));
    // The message ends with the fully encoded link, so the user can copy it into a browser by hand
    // and it works as it stands.
    EXPECT_TRUE(s.portfolio().kiteLoginError->endsWith(browser.opened.first().toString(QUrl::FullyEncoded)));
    EXPECT_FALSE(s.portfolio().kiteLoginError->contains("kite-SECRET-1")) << "the secret is never in the link";
    EXPECT_FALSE(s.portfolio().kiteLoginBusy);
    EXPECT_TRUE(kite.requests.isEmpty());
}

TEST_F(BrokerLogin, UnreadablePinStopsTheLoginBeforeAnythingIsSaved)
{
    AppState &s = makeBrokerState();
    storeApp(); // cached: the next keyring call is the pin's read
    // One failing call is enough, and it must be set up after storeApp(), whose own writes would
    // otherwise use it up.
    secrets->failNextCalls(1, SecretStoreError{SecretStoreError::Kind::status, 36, QStringLiteral("locked")});
    awaitTask(s.submitKiteRequestToken(QStringLiteral("RT-1")));
    EXPECT_EQ(s.portfolio().kiteLoginError,
              QStringLiteral("Could not read which Zerodha account this computer is connected to, so the login could "
                             "not be checked against it. The token was discarded and nothing was saved. Unlock your "
                             "login keyring and try again."));
    // An unreadable pin is not treated as a missing one. Going on as if there were none would bind
    // this computer to whatever account the login returned.
    EXPECT_FALSE(s.vault().read(KeychainVault::kiteAccount(QStringLiteral("access_token")))->has_value());
    EXPECT_FALSE(KiteLogin::tokenIssuedAt(*defaults).has_value());
}

TEST_F(BrokerLogin, RevokeTellsTheCoreAndAcceptsOnlyAConfirmation)
{
    AppState &s = makeBrokerState();
    awaitTask(s.revokeKite());
    EXPECT_TRUE(core.requests().isEmpty()) << "no core: nothing to tell";

    ASSERT_TRUE(handCoreClient());
    awaitTask(s.revokeKite());
    // An empty set of credentials together with "replace" leaves the core with no keys in the
    // portfolio scope, so no single key has to be listed under "remove".
    EXPECT_EQ(bodiesTo(kSheetPath).last(), (QJsonObject{{"credentials", QJsonObject()},
                                                        {"replace", true},
                                                        {"scope", "portfolio"},
                                                        {"remove", QJsonArray()}}));
    EXPECT_FALSE(s.connections().lastError().has_value());

    // The first fault is a successful reply whose content says no, the second an HTTP error. Both
    // leave the keys at the core, so the user reads the same sentence for each.
    for (const QJsonObject &fault : {reply({{"ok", false}, {"error", "portfolio scope locked"}}), cannedWithStatus(500)}) {
        // Clears the message of the round before, which is the same text and would hide a round
        // that reported nothing.
        s.connections().setLastError(std::nullopt);
        script({{kSheetPath, fault}});
        awaitTask(s.revokeKite());
        EXPECT_EQ(s.connections().lastError(),
                  QStringLiteral("Zerodha Kite revoked locally, but the core still holds its keys until restart."));
    }
    // The core's own reason goes to the event log only; the message shown to the user leaves it
    // out.
    EXPECT_TRUE(logged(QStringLiteral("error kite.revoke.failed portfolio scope locked")));
}

TEST_F(BrokerLogin, CredentialSheetHandsTheKeysOverAndSyncs)
{
    AppState &s = makeBrokerState();
    storeApp();
    storeToken(QStringLiteral("at-1"));
    ASSERT_TRUE(handCoreClient());
    // The rows follow the two steps in order, first the hand-over of the keys and then the broker
    // sync. The texts differ by step and by kind of failure, and a reason given by the core takes
    // the place of the general one.
    const struct
    {
        const char *name;
        QJsonObject control;
        std::optional<QString> error;
    } rows[] = {
        {"accepted", {}, std::nullopt},
        {"keys refused", {{kSheetPath, reply({{"ok", false}})}}, QStringLiteral("Zerodha Kite: core rejected the credentials.")},
        {"hand-over failed", {{kSheetPath, cannedWithStatus(500)}},
         QStringLiteral("Zerodha Kite keys saved but sync failed: control API returned HTTP 500")},
        {"sync refused", {{"/portfolio/sync_broker", reply({{"ok", false}})}},
         QStringLiteral("Zerodha Kite keys saved, but sync failed: the broker rejected the request.")},
        {"sync refused with a reason", {{"/portfolio/sync_broker", reply({{"ok", false}, {"error", "TokenException"}})}},
         QStringLiteral("Zerodha Kite keys saved, but sync failed: TokenException")},
        {"sync failed", {{"/portfolio/sync_broker", cannedWithStatus(503)}},
         QStringLiteral("Zerodha Kite keys saved but sync failed: Quorvanta is still processing the previous request. "
                        "Retry shortly.")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The older error shows that each save settles the message anew: the accepted row must
        // clear it, and the others must replace it.
        s.connections().setLastError(QStringLiteral("an older error"));
        // Each script takes the place of the one before. The sync rows rely on this, since they
        // need a hand-over that succeeds again after the rows that made it fail.
        script(row.control);
        awaitTask(s.saveKiteCredentials());
        EXPECT_EQ(s.connections().lastError(), row.error);
        // The keys are handed over in every row, whatever the core answers, and they are the
        // stored ones: the sheet's save passes no values of its own.
        EXPECT_EQ(credentialsOf(bodiesTo(kSheetPath).last()),
                  (QJsonObject{{"PORTFOLIO_KITE_API_KEY", "kite-key-1"}, {"PORTFOLIO_KITE_ACCESS_TOKEN", "at-1"}}));
        // Unlike a revoke, a save does not ask the core to replace its whole set. An absent field
        // reads as false here too.
        EXPECT_FALSE(bodiesTo(kSheetPath).last().value(QStringLiteral("replace")).toBool());
    }
    expectSecretNeverSent();
}

TEST_F(BrokerLogin, VerificationOutcomes)
{
    AppState &s = makeBrokerState();
    // Without a core nothing can be said about the keys, so the result is "unreachable" even
    // though none are stored yet. Once there is a core, the missing keys are the failure that is
    // reported.
    EXPECT_EQ(awaitTask(s.resyncKiteCredentials()), BrokerVerification::unreachable()) << "no core";
    ASSERT_TRUE(handCoreClient());
    EXPECT_EQ(awaitTask(s.resyncKiteCredentials()),
              BrokerVerification::failed(
                  QStringLiteral("No credentials stored for Zerodha Kite \u2014 save your keys first.")));

    storeApp();
    storeToken(QStringLiteral("at-1"));
    // A clear answer of no from the core or the broker is a failed verification. An HTTP error or
    // a broken connection says nothing about the keys, so it gives "unreachable" and must not mark
    // good keys as bad.
    const struct
    {
        const char *name;
        QJsonObject control;
        BrokerVerification expected;
    } rows[] = {
        {"accepted", {}, BrokerVerification::verified()},
        {"hand-over failed", {{kSheetPath, cannedWithStatus(500)}}, BrokerVerification::unreachable()},
        {"keys refused", {{kSheetPath, reply({{"ok", false}})}},
         BrokerVerification::failed(QStringLiteral("Zerodha Kite credentials were refused by the local core."))},
        {"sync failed", {{"/portfolio/sync_broker", QJsonObject{{"close", true}}}}, BrokerVerification::unreachable()},
        {"sync refused", {{"/portfolio/sync_broker", reply({{"ok", false}, {"error", "TokenException"}})}},
         BrokerVerification::failed(QStringLiteral("TokenException"))},
        {"sync refused without a reason", {{"/portfolio/sync_broker", reply({{"ok", false}})}},
         BrokerVerification::failed(QStringLiteral("Zerodha Kite rejected the credential."))},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        script(row.control);
        EXPECT_EQ(awaitTask(s.resyncKiteCredentials()), row.expected);
    }
    expectSecretNeverSent();
}
