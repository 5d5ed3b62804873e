/*
 * Takes the account session manager through restore, sign-in, sign-out and destruction against the
 * demo account server, with an in-memory keyring, settings in a temporary ini file and a browser
 * that follows its links by itself. A test first sets up what the manager will find, because
 * makeManager copies the deployment and picks the vault and Apple source at that moment; then it
 * awaits the manager's tasks and checks phase, notice, events, keyring, settings and server log.
 * Keyring and settings belong to the fixture, so a second manager stands for a restart. Tests of a
 * slow keyring put a HeldVault in front and must release it before they end.
 */
#include "AccountsTestSupport.h"
#include "support/Eventually.h"

#include "accounts/AppleSignInCoordinator.h"
#include "accounts/AuthManager.h"
#include "accounts/InMemorySessionVault.h"
#include "core/SettingsStore.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFutureInterface>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <QScopeGuard>
#include <QTimer>
#include <QThread>

#include <QCoro/QCoroFuture>

#include <future>
#include <thread>

using namespace quorvanta;
using namespace quorvanta::testing;

namespace {

using Phase = AuthManager::Phase;

// An Apple identity source that answers with a scripted result and remembers the nonce it was given.
class ScriptedApple final : public AppleIdentitySource
{
public:
    explicit ScriptedApple(std::expected<QString, SignInFlowError> answer, QString *nonceSeen)
        : m_answer(std::move(answer))
        , m_nonceSeen(nonceSeen)
    {
    }
    // Ends without suspending. The nonce is noted before the answer is given, so it is recorded
    // for a refusal too; a null pointer means nobody wants it.
    QCoro::Task<std::expected<QString, SignInFlowError>> identityToken(QString rawNonce) override
    {
        if (m_nonceSeen)
            *m_nonceSeen = rawNonce;
        co_return m_answer;
    }

private:
    std::expected<QString, SignInFlowError> m_answer;
    // Not owned. It points to the fixture's appleNonce, which has to outlive this source.
    QString *m_nonceSeen;
};

// Everything one application run of the account session needs; the vault and settings outlive runs.
class AuthManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir.isValid());
        settings = std::make_unique<SettingsStore>(settingsDir.filePath("user.ini"), QSettings::IniFormat);
        // The demo server plays both the account server and Google's authorization page, so the
        // whole browser step runs against one child process. Tests may still change the deployment
        // afterwards, as long as they do so before makeManager copies it.
        deployment.accountServer = server.base();
        deployment.googleClientId = QStringLiteral("demo-client.apps.example");
        deployment.googleAuthorization = server.base();
        // Has to happen before a sign-in opens its link: without the browser attached nobody would
        // follow it to the loopback listener.
        browser.attach(opener);
    }

    // A fresh manager, as at application start.
    std::unique_ptr<AuthManager> makeManager()
    {
        AuthManager::Services services;
        // The two pointer types do not convert to each other, so both arms are turned into the
        // base type. The choice is made once: setting heldVault later does not affect a manager
        // already made.
        services.vault = heldVault ? std::shared_ptr<SessionVault>(heldVault) : std::shared_ptr<SessionVault>(sharedVault);
        services.settings = settings.get();
        services.network = &network;
        services.urlOpener = &opener;
        services.clock = &clock;
        services.deployment = deployment;
        // All managers of a test write to the same list, which is why tests clear it before the
        // step whose events they compare.
        services.log = [this](const AuthEvent &event) { events << event; };
        // Without an answer the factory stays unset, and the manager then reports Apple sign-in as
        // unavailable; the AppleUnavailable case depends on this.
        if (appleAnswer)
            services.appleSignIn = [this] { return std::make_unique<ScriptedApple>(*appleAnswer, &appleNonce); };
        // Both limits lie well below awaitTask's 15 seconds, so a step that gets no answer ends
        // with the manager's own failure instead of an expired wait.
        services.timing.listenerDeadline = 3s;
        services.timing.accountServerTimeout = 3s;
        auto manager = std::make_unique<AuthManager>(std::move(services));
        // What the application's sign-out drain watches: the phase turning signed out.
        AuthManager *raw = manager.get();
        // The manager is its own context object, so the connection goes with it. The raw pointer
        // is needed because the unique_ptr is moved out to the caller, which would leave a
        // captured reference dangling.
        QObject::connect(raw, &AuthManager::phaseChanged, raw, [this, raw] {
            if (raw->phase() == AuthManager::Phase::SignedOut)
                ++signOuts;
        });
        return manager;
    }

    QStringList eventNames() const
    {
        QStringList names;
        for (const AuthEvent &event : events)
            names << event.name;
        return names;
    }

    DemoAccountServer server;
    QTemporaryDir settingsDir;
    std::unique_ptr<SettingsStore> settings;
    std::shared_ptr<InMemorySessionVault> sharedVault = std::make_shared<InMemorySessionVault>();
    // A reference into sharedVault, which therefore has to be declared first. A HeldVault wraps
    // this same object, so tests can look at the stored items here whichever of the two the
    // manager was given.
    InMemorySessionVault &vault = *sharedVault;
    std::shared_ptr<HeldVault> heldVault; // when set, the managers made next use it
    QNetworkAccessManager network;
    RecordingOpener opener;
    FollowingBrowser browser;
    // A known time, so that the moment of a sign-in can be compared exactly: a first sign-in must
    // store 1'760'000'000 as its date.
    ManualClock clock{QDateTime::fromSecsSinceEpoch(1'760'000'000, Qt::UTC)};
    DeploymentSettings deployment;
    QList<AuthEvent> events;
    int signOuts = 0; // changes of the phase to signed out
    // The outer optional says whether there is an Apple source at all; the inner result is the
    // token or the error it gives.
    std::optional<std::expected<QString, SignInFlowError>> appleAnswer;
    QString appleNonce;
};

// The older session items the keyring refuses to remove at the start are logged as a failure with its reason; the
// stored session is restored all the same.
TEST_F(AuthManagerTest, OlderSessionItemsTheKeyringKeepsAreLoggedAsAFailure)
{
    vault.items.insert(QStringLiteral("auth.refresh"), QStringLiteral("old-refresh"));
    vault.items.insert(QStringLiteral("auth.session"), QStringLiteral("sess-1"));
    vault.failRemoves = VaultError{VaultError::Kind::Store, QStringLiteral("The collection is locked.")};
    auto auth = makeManager();
    ASSERT_TRUE(awaitTask(auth->restore()));
    EXPECT_EQ(auth->phase(), Phase::SignedIn);
    // Restore asks for the removal of two older items, auth.refresh and auth.access, yet the log
    // must hold a single event, not one for each.
    ASSERT_EQ(eventNames(), QStringList{QStringLiteral("auth.legacy.remove.failed")});
    EXPECT_EQ(events.front().category, AuthEvent::Category::Error);
    const VaultError refusal{VaultError::Kind::Store, QStringLiteral("The collection is locked.")};
    EXPECT_EQ(events.front().detail, refusal.message());
}

// A keyring that refuses to forget the session: the sign-out still ends here and at the server, and the user is told
// the session stays in the keyring (it would sign the next launch in again), not shown a clean sign-out.
TEST_F(AuthManagerTest, ASignOutTheKeyringRefusesToForgetSaysSo)
{
    ASSERT_TRUE(server.started());
    auto auth = makeManager();
    ASSERT_TRUE(awaitTask(auth->restore()));
    ASSERT_TRUE(awaitTask(auth->signInWithGoogle()));
    ASSERT_EQ(auth->phase(), Phase::SignedIn);

    // Set only after the sign-in. Earlier, the restore's removal of older items would have been
    // refused as well and have logged a failure of its own.
    vault.failRemoves = VaultError{VaultError::Kind::Store, QStringLiteral("The collection is locked.")};
    events.clear();
    ASSERT_TRUE(awaitTask(auth->signOut()));
    EXPECT_EQ(auth->phase(), Phase::SignedOut);
    // Makes sure the refusal really happened; otherwise the notice below would be checked against
    // a removal that had worked.
    EXPECT_TRUE(vault.items.contains("auth.session")) << "the double refused the removal";
    EXPECT_EQ(auth->notice().value_or(QString()),
              QStringLiteral("Signed out, but the keyring kept the account session: The collection is locked. "
                             "Quorvanta may sign in again at its next launch."));
    EXPECT_TRUE(eventNames().contains(QStringLiteral("auth.keychain.failed"))) << eventNames().join(u' ').toStdString();

    // A sign-out the keyring takes says nothing more.
    vault.failRemoves.reset();
    ASSERT_TRUE(awaitTask(auth->signInWithGoogle()));
    ASSERT_TRUE(awaitTask(auth->signOut()));
    // Also shows that the notice of the refused sign-out does not stay behind once a later one
    // succeeds.
    EXPECT_EQ(auth->notice(), std::nullopt);
    EXPECT_FALSE(vault.items.contains("auth.session"));
}

// Three managers over one keyring and one settings file stand for three launches: the first signs
// in, the second finds the session and signs out, the third finds nothing.
TEST_F(AuthManagerTest, GoogleSignInSurvivesARestartAndSignOutDrainsAndForgets)
{
    ASSERT_TRUE(server.started());
    {
        auto auth = makeManager();
        ASSERT_TRUE(awaitTask(auth->restore()));
        EXPECT_EQ(auth->phase(), Phase::SignedOut);

        // Must be listening before the sign-in starts, or the switch to waiting would be missed.
        QSignalSpy awaiting(auth.get(), &AuthManager::awaitingBrowserChanged);
        ASSERT_TRUE(awaitTask(auth->signInWithGoogle()));
        EXPECT_EQ(auth->phase(), Phase::SignedIn);
        EXPECT_EQ(auth->notice(), std::nullopt);
        EXPECT_FALSE(auth->busy());
        EXPECT_FALSE(auth->awaitingBrowser());
        EXPECT_EQ(awaiting.size(), 2); // on while the browser was out, off afterwards
        EXPECT_EQ(auth->email(), QString("demo.user@example.test"));
        EXPECT_EQ(auth->provider(), QString("google"));
        EXPECT_EQ(auth->connectedAt(), clock.now());
        EXPECT_TRUE(browser.lastPage.contains("Signed in"));

        // The token is the server's, kept in the keyring and nowhere in the settings.
        ASSERT_TRUE(vault.items.contains("auth.session"));
        EXPECT_TRUE(vault.items["auth.session"].startsWith("qv_"));
        EXPECT_EQ(auth->sessionToken(), vault.items["auth.session"]);
        // Goes through every key instead of the known ones, so a token stored under any name would
        // be caught.
        for (const QString &key : settings->allKeys())
            EXPECT_NE(settings->value(key).toString(), vault.items["auth.session"]) << key.toStdString();
        // The date is kept as seconds since 1970 in a floating-point number, which leaves room for
        // fractions of a second.
        EXPECT_EQ(settings->value("quorvanta.auth.connectedAt").toDouble(), 1'760'000'000.0);
        EXPECT_EQ(events.last(), (AuthEvent{AuthEvent::Category::Auth, "auth.signin", "google"}));
    }

    // Copied now, because the sign-out below removes the item and the logout body is still to be
    // compared with it.
    const QString token = vault.items["auth.session"];
    auto restarted = makeManager();
    EXPECT_EQ(restarted->email(), QString("demo.user@example.test")); // from the settings at creation
    ASSERT_TRUE(awaitTask(restarted->restore()));
    EXPECT_EQ(restarted->phase(), Phase::SignedIn);
    EXPECT_EQ(restarted->sessionToken(), token);
    EXPECT_EQ(restarted->providerLabel(), QStringLiteral("Google"));
    EXPECT_EQ(restarted->displayName(), QStringLiteral("Demo User"));

    AuthManager::saveDisplayName(*settings, QStringLiteral("  Asha  "));
    EXPECT_EQ(restarted->displayName(), QStringLiteral("Asha"));

    events.clear();
    ASSERT_TRUE(awaitTask(restarted->signOut()));
    EXPECT_EQ(restarted->phase(), Phase::SignedOut);
    // The count covers all managers so far. The first was destroyed while signed in, and that must
    // not count as a sign-out.
    EXPECT_EQ(signOuts, 1);
    EXPECT_EQ(restarted->sessionToken(), std::nullopt);
    EXPECT_EQ(restarted->email(), std::nullopt);
    EXPECT_EQ(restarted->provider(), std::nullopt);
    EXPECT_EQ(restarted->connectedAt(), std::nullopt);
    EXPECT_TRUE(vault.items.isEmpty());
    // Nothing at all may stay behind, the saved display name included, so the name falls back to
    // "Operator".
    EXPECT_TRUE(settings->allKeys().isEmpty());
    EXPECT_EQ(restarted->displayName(), QStringLiteral("Operator"));
    EXPECT_EQ(eventNames(), QStringList{"auth.signout"});

    const auto logouts = server.requestsTo("/v1/auth/logout");
    ASSERT_EQ(logouts.size(), 1);
    EXPECT_EQ(logouts.first()["body"].toString(), QStringLiteral(R"({"token":"%1"})").arg(token));
    // The last three keyring calls, in order: the current session goes first, then the two older
    // items, which are asked for even though none was stored here.
    EXPECT_EQ(vault.calls.mid(vault.calls.size() - 3),
              (QStringList{"remove auth.session", "remove auth.refresh", "remove auth.access"}));

    // And the next start is signed out.
    auto third = makeManager();
    ASSERT_TRUE(awaitTask(third->restore()));
    EXPECT_EQ(third->phase(), Phase::SignedOut);
}

// An empty session item and one that cannot be read both count as no session, without a notice or
// an event. That differs from a refused removal, which is logged.
TEST_F(AuthManagerTest, RestoreDropsLegacyItemsAndTreatsEmptyOrUnreadableAsSignedOut)
{
    vault.items = {{"auth.refresh", "r"}, {"auth.access", "a"}, {"auth.session", ""}};
    settings->setValue("quorvanta.auth.email", "kept@example.in");
    settings->setValue("quorvanta.auth.provider", "apple");
    // Zero stands for no date, so the text below is a dash and not a day in 1970.
    settings->setValue("quorvanta.auth.connectedAt", 0);
    auto auth = makeManager();
    ASSERT_TRUE(awaitTask(auth->restore()));
    EXPECT_EQ(auth->phase(), Phase::SignedOut);
    // The older items are dropped before the session is read, and they go even when the session
    // turns out to be empty.
    EXPECT_EQ(vault.calls.mid(0, 3), (QStringList{"remove auth.refresh", "remove auth.access", "read auth.session"}));
    // Being signed out after a restore does not wipe the settings: email and provider are kept,
    // and only a sign-out removes them.
    EXPECT_EQ(auth->email(), QString("kept@example.in"));
    EXPECT_EQ(auth->providerLabel(), QStringLiteral("Apple"));
    EXPECT_EQ(auth->connectedSinceText(), QStringLiteral("—"));

    // A usable token is in place this time, so only the failed read can explain the signed-out
    // phase.
    vault.items["auth.session"] = "tok";
    vault.failReads = VaultError{VaultError::Kind::Store, "locked"};
    auto unreadable = makeManager();
    ASSERT_TRUE(awaitTask(unreadable->restore()));
    EXPECT_EQ(unreadable->phase(), Phase::SignedOut);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(unreadable->notice(), std::nullopt);
}

// The keyring is read on the keyring's thread while the main thread goes on; a session saved or ended while the
// read waits is written after it, in the order asked, and wins over what the read found.
TEST_F(AuthManagerTest, RestoreReadsTheKeyringOffTheMainThreadAndAChangeMeanwhileWins)
{
    ASSERT_TRUE(server.started());
    enum class Meanwhile { nothing, signIn, signOut };
    for (const Meanwhile meanwhile : {Meanwhile::nothing, Meanwhile::signIn, Meanwhile::signOut}) {
        SCOPED_TRACE(int(meanwhile));
        vault.items = {{"auth.session", "qv_stored"}};
        // A released HeldVault stays open for good, so each round needs a new one that starts
        // closed.
        heldVault = std::make_shared<HeldVault>(vault);
        auto auth = makeManager();
        const auto letGo = qScopeGuard([this] { heldVault->release(); }); // before the manager waits for the read
        // A QCoro task starts running when it is called, not when it is awaited, so the read is
        // already on its way while the test goes on.
        QCoro::Task<> restoring = auth->restore();
        // Every phase the manager passes through, with the session it holds there.
        QList<std::pair<Phase, std::optional<QString>>> phases;
        QObject::connect(auth.get(), &AuthManager::phaseChanged, auth.get(),
                         [&phases, a = auth.get()] { phases.append({a->phase(), a->sessionToken()}); });

        // The main thread's loop runs while the read waits.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(5);
        // The ticks can only grow while the main thread handles events. Three of them during a
        // read that is still held show that the restore does not block the loop.
        ASSERT_TRUE(test::eventually([&] { return heldVault->reading.load() && ticks >= 3; }));
        // HeldVault stores the thread before it sets reading, so the value is valid once the wait
        // above has ended.
        EXPECT_NE(heldVault->readThread.load(), QThread::currentThread());
        EXPECT_EQ(auth->phase(), Phase::SignedOut);
        EXPECT_EQ(auth->sessionToken(), std::nullopt);

        // Holds the second task in the two rounds that have one. It is started while the read is
        // still held, which is the overlap under test.
        std::optional<QCoro::Task<>> changing;
        switch (meanwhile) {
        case Meanwhile::nothing: break;
        case Meanwhile::signIn: changing = auth->signInWithGoogle(); break;
        case Meanwhile::signOut: changing = auth->signOut(); break;
        }

        // Opens the vault for the calls that come later too, so the write or removal asked
        // meanwhile passes without another release.
        heldVault->release();
        ASSERT_TRUE(awaitTask(std::move(restoring)));
        if (changing) {
            ASSERT_TRUE(awaitTask(std::move(*changing)));
        }
        switch (meanwhile) {
        case Meanwhile::nothing:
            EXPECT_EQ(auth->phase(), Phase::SignedIn);
            EXPECT_EQ(auth->sessionToken(), QString("qv_stored"));
            break;
        case Meanwhile::signIn:
            EXPECT_EQ(auth->phase(), Phase::SignedIn);
            ASSERT_TRUE(auth->sessionToken());
            // Both the memory and the keyring must end up with the new token. A restore that
            // finished by taking up what it had read would bring qv_stored back.
            EXPECT_NE(*auth->sessionToken(), QString("qv_stored")) << "the new session, not the one read before it";
            EXPECT_EQ(vault.items.value("auth.session"), *auth->sessionToken());
            break;
        case Meanwhile::signOut:
            EXPECT_EQ(auth->phase(), Phase::SignedOut);
            EXPECT_EQ(auth->sessionToken(), std::nullopt);
            break;
        }
        // Asked before the read ended (a sign-out is asked at once; a sign-in only once its browser step is done,
        // which may come after the read), the change wins from the start: the ended session never shows.
        if (meanwhile == Meanwhile::signOut) {
            // Looks at each phase passed through, not just the last: a session that appeared
            // briefly and was then ended would leave the final state correct.
            for (const auto &[phase, token] : phases)
                EXPECT_NE(token, QString("qv_stored")) << "the session read before the change was taken up for a moment";
        }
    }
}

// Signing in writes the session and signing out removes it: with a keyring that waits (locked, its unlock prompt
// up), the main thread's loop keeps running, the sign-in stays busy, and the session changes only once the keyring
// has answered.
TEST_F(AuthManagerTest, SigningInAndOutWaitForTheKeyringOffTheMainThread)
{
    ASSERT_TRUE(server.started());
    for (const bool signingIn : {true, false}) {
        SCOPED_TRACE(signingIn ? "sign in" : "sign out");
        vault.items = signingIn ? decltype(vault.items){} : decltype(vault.items){{"auth.session", "qv_stored"}};
        heldVault = std::make_shared<HeldVault>(vault);
        // Reads pass, so that the restore can finish and bring the manager to the starting phase
        // of this round.
        heldVault->holdReads = false;
        auto auth = makeManager();
        ASSERT_TRUE(awaitTask(auth->restore()));
        ASSERT_EQ(auth->phase(), signingIn ? Phase::SignedOut : Phase::SignedIn);
        // Turned on only after the restore, whose removal of the older items counts as a write and
        // would be held as well.
        heldVault->holdWrites = true;
        const auto letGo = qScopeGuard([this] { heldVault->release(); });

        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(5);
        QCoro::Task<> changing = signingIn ? auth->signInWithGoogle() : auth->signOut();
        // As in the restore test, ticks during a held call show that the main loop is free.
        ASSERT_TRUE(test::eventually([&] { return heldVault->writing.load() && ticks >= 3; }));
        EXPECT_NE(heldVault->writeThread.load(), QThread::currentThread());
        // HeldVault makes its change before it waits, so the stored item has already changed here.
        // The manager has not heard back yet, and its phase must not run ahead of the answer.
        EXPECT_EQ(auth->phase(), signingIn ? Phase::SignedOut : Phase::SignedIn) << "not before the keyring answers";
        // Only a sign-in shows as busy while it waits; a sign-out does not.
        EXPECT_EQ(auth->busy(), signingIn);

        heldVault->release();
        ASSERT_TRUE(awaitTask(std::move(changing)));
        EXPECT_EQ(auth->phase(), signingIn ? Phase::SignedIn : Phase::SignedOut);
        EXPECT_FALSE(auth->busy());
        EXPECT_EQ(auth->sessionToken().has_value(), signingIn);
        EXPECT_EQ(vault.items.contains("auth.session"), signingIn);
    }
}

// Quitting while the keyring's unlock prompt is up: the manager goes without waiting for the read, which ends
// once the keyring answers and changes nothing.
TEST_F(AuthManagerTest, AManagerGoneDuringARestoreDoesNotWaitForTheReadAndChangesNothing)
{
    vault.items = {{"auth.session", "qv_stored"}};
    heldVault = std::make_shared<HeldVault>(vault);
    auto auth = makeManager();
    QSignalSpy phases(auth.get(), &AuthManager::phaseChanged);
    const auto letGo = qScopeGuard([this] { heldVault->release(); });
    QCoro::Task<> restoring = auth->restore();
    // The manager must go while the read is truly inside the keyring; destroyed any earlier, it
    // would have nothing to wait for.
    ASSERT_TRUE(test::eventually([&] { return heldVault->reading.load(); }));

    // A fail-safe, so that a manager that waits for the read still ends the test.
    std::atomic<bool> releasedByFailSafe = false;
    std::promise<void> managerGone;
    // If the manager goes at once, the promise ends the wait and the read is released with the
    // flag still false. If its destructor blocks, the wait runs out after 3 seconds, the flag is
    // set and the release lets the destructor finish, so the test fails instead of hanging.
    std::thread releaser([&, gone = managerGone.get_future()] {
        if (gone.wait_for(3s) == std::future_status::timeout)
            releasedByFailSafe = true;
        heldVault->release();
    });
    auth.reset();
    managerGone.set_value();
    // Joining first makes sure that the thread has stored its flag and released the vault before
    // either is relied on.
    releaser.join();
    EXPECT_FALSE(releasedByFailSafe.load()) << "the manager waited for the keyring to answer";
    // The restore task must still come to its end after its manager is gone, and the spy must have
    // seen no change of phase.
    EXPECT_TRUE(awaitTask(std::move(restoring)));
    EXPECT_EQ(phases.size(), 0);
}

// The settings hold an email and a date from before, and the scripted reply carries a token but no
// email. The sign-in must change neither of them.
TEST_F(AuthManagerTest, ALaterSignInKeepsTheFirstDateAndAnEmailTheServerDidNotSend)
{
    settings->setValue("quorvanta.auth.email", "first@example.in");
    // The half second shows that fractions survive: 1'600'000'000.5 seconds must come back as
    // 1'600'000'000'500 milliseconds.
    settings->setValue("quorvanta.auth.connectedAt", 1'600'000'000.5);
    appleAnswer = QStringLiteral("apple-identity-token");
    auto auth = makeManager();
    server.script(QJsonObject{{"path", "/v1/auth/signin"}, {"status", 200}, {"body", R"({"token":"qv_apple"})"}});
    ASSERT_TRUE(awaitTask(auth->signInWithApple()));
    EXPECT_EQ(auth->phase(), Phase::SignedIn);
    EXPECT_EQ(auth->provider(), QString("apple"));
    EXPECT_EQ(auth->email(), QString("first@example.in"));
    EXPECT_EQ(settings->value("quorvanta.auth.email").toString(), QStringLiteral("first@example.in"));
    EXPECT_EQ(auth->connectedAt(), QDateTime::fromMSecsSinceEpoch(1'600'000'000'500));
    EXPECT_EQ(settings->value("quorvanta.auth.connectedAt").toDouble(), 1'600'000'000.5);

    // The raw nonce went to the server: two upper-case UUIDs back to back.
    EXPECT_EQ(appleNonce.size(), 72);
    EXPECT_EQ(appleNonce, appleNonce.toUpper());
    const auto signIns = server.requestsTo("/v1/auth/signin");
    ASSERT_EQ(signIns.size(), 1);
    EXPECT_EQ(signIns.first()["body"].toString(),
              QStringLiteral(R"({"provider":"apple","id_token":"apple-identity-token","nonce":"%1"})").arg(appleNonce));
}

// One way a sign-in can fail, with the setup that brings it about and what the user and the log
// must then be told.
struct FailedSignIn
{
    const char *name;
    bool apple;
    // Empty means no Apple source at all; an error inside means a source that answered with a
    // refusal.
    std::optional<std::expected<QString, SignInFlowError>> appleAnswer;
    QJsonObject script; // scripted account-server reply, if any
    bool unconfigured;  // no Google client identifier
    bool serverDown;
    QString notice;     // empty: none
    AuthEvent event;
};

void PrintTo(const FailedSignIn &c, std::ostream *out)
{
    *out << c.name;
}

class AuthManagerFailures : public AuthManagerTest, public ::testing::WithParamInterface<FailedSignIn>
{
};

// The case changes the deployment before the manager is made, since makeManager copies it. No
// restore runs first, so the single event expected below can only come from the sign-in.
TEST_P(AuthManagerFailures, EndNotBusyWithTheirNoticeAndEvent)
{
    const FailedSignIn &c = GetParam();
    appleAnswer = c.appleAnswer;
    // The manager must take this placeholder for a missing client identifier, not send it to
    // Google.
    if (c.unconfigured)
        deployment.googleClientId = QStringLiteral("REPLACE_ME");
    if (c.serverDown)
        deployment.accountServer = QUrl(QStringLiteral("http://127.0.0.1:1"));
    if (!c.script.isEmpty())
        server.script(c.script);
    auto auth = makeManager();
    ASSERT_TRUE(awaitTask(c.apple ? auth->signInWithApple() : auth->signInWithGoogle()));
    EXPECT_EQ(auth->phase(), Phase::SignedOut);
    EXPECT_FALSE(auth->busy());
    EXPECT_FALSE(auth->awaitingBrowser());
    // A missing notice and an empty one compare alike here, which lets the canceled case leave its
    // text empty.
    EXPECT_EQ(auth->notice().value_or(QString()), c.notice);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first(), c.event);
    EXPECT_FALSE(vault.items.contains("auth.session"));
}

const QString appleUnavailable = QStringLiteral("Sign in with Apple is unavailable on this computer.");

// The notice opens with the provider's display name, while the event's detail is the lower-case
// provider, a space and the error's message; hence "google Google sign-in isn't configured".
// Cancelling is the exception: it logs under Auth instead of Error and shows no notice, since the
// user chose it. AppleServerDown needs a token from Apple, or the sign-in would end before it
// reached the server.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, AuthManagerFailures,
    ::testing::Values(
        FailedSignIn{"GoogleRejected", false, std::nullopt,
                     QJsonObject{{"path", "/v1/auth/exchange"}, {"status", 401}, {"body", ""}}, false, false,
                     "Google sign-in didn't complete: Sign-in was rejected. Try again.",
                     {AuthEvent::Category::Error, "auth.signin.failed", "google Sign-in was rejected. Try again."}},
        FailedSignIn{"GoogleConsentRefused", false, std::nullopt,
                     QJsonObject{{"path", "/o/oauth2/v2/auth"}, {"redirect_error", "access_denied"}}, false, false,
                     "Google sign-in didn't complete: The sign-in callback was not valid: access_denied",
                     {AuthEvent::Category::Error, "auth.signin.failed",
                      "google The sign-in callback was not valid: access_denied"}},
        FailedSignIn{"GoogleNotConfigured", false, std::nullopt, {}, true, false,
                     "Google sign-in didn't complete: Google sign-in isn't configured in this build yet (missing "
                     "OAuth client id).",
                     {AuthEvent::Category::Error, "auth.signin.failed",
                      "google Google sign-in isn't configured in this build yet (missing OAuth client id)."}},
        FailedSignIn{"AppleUnavailable", true, std::nullopt, {}, false, false,
                     "Apple sign-in didn't complete: " + appleUnavailable,
                     {AuthEvent::Category::Error, "auth.signin.failed", "apple " + appleUnavailable}},
        FailedSignIn{"AppleCanceled", true, std::unexpected(SignInFlowError::canceled()), {}, false, false, {},
                     {AuthEvent::Category::Auth, "auth.signin.canceled", "apple"}},
        FailedSignIn{"AppleServerDown", true, QString("idt"), {}, false, true,
                     "Apple sign-in didn't complete: The account server could not be reached.",
                     {AuthEvent::Category::Error, "auth.signin.failed",
                      "apple The account server could not be reached."}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AuthManagerTest, AKeyringThatWillNotStoreTheSessionLeavesTheUserSignedOut)
{
    struct Case
    {
        const char *name;
        VaultError error;
        QString notice;
    };
    const Case cases[] = {
        {"a keyring that refuses", VaultError{VaultError::Kind::Store, "The collection is locked."},
         "Couldn't save the account session to the keyring."},
        // No Secret Service at all: the notice says so and names what provides one.
        {"no keyring at all", VaultError{VaultError::Kind::Unavailable, "The name is not activatable"},
         "Couldn't save the account session. No system keyring is available. Quorvanta keeps its secrets in the "
         "desktop's Secret Service: install and start one (GNOME Keyring, KWallet, or KeePassXC with its Secret "
         "Service integration turned on), then try again."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Refuses the write after browser and server have done their part, so the manager already
        // has a token that it must give up again.
        vault.failWrites = c.error;
        auto auth = makeManager();
        ASSERT_TRUE(awaitTask(auth->signInWithGoogle()));
        EXPECT_EQ(auth->phase(), Phase::SignedOut);
        EXPECT_EQ(auth->sessionToken(), std::nullopt);
        EXPECT_FALSE(auth->busy());
        EXPECT_EQ(auth->notice(), c.notice);
        // The log carries the keyring's own message even where the notice leaves it out, as in the
        // first case. Both rounds write to one list, hence the last event.
        EXPECT_EQ(events.last(), (AuthEvent{AuthEvent::Category::Error, "auth.keychain.failed", c.error.message()}));
        // The account's details must not be saved for a session that was not kept.
        EXPECT_FALSE(settings->contains("quorvanta.auth.provider"));
    }
}

TEST_F(AuthManagerTest, NoBrowserEndsTheGoogleSignInAtOnceWithTheLinkInTheNotice)
{
    opener.opens = false;
    auto auth = makeManager();
    ASSERT_TRUE(awaitTask(auth->signInWithGoogle()));
    // The opener records the link even though it refuses to open it. Checking the count first
    // keeps the use of first() below valid.
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_EQ(auth->phase(), Phase::SignedOut);
    EXPECT_FALSE(auth->busy());
    EXPECT_FALSE(auth->awaitingBrowser());
    ASSERT_TRUE(auth->notice());
    EXPECT_TRUE(auth->notice()->startsWith("Google sign-in didn't complete: No browser could be opened"))
        << auth->notice()->toStdString();
    // The link must be in the notice in its encoded form, whole, so that the user can open it by
    // hand.
    EXPECT_TRUE(auth->notice()->contains(opener.urls.first().toString(QUrl::FullyEncoded)));
}

// Signed out already, the manager has no token to report and no phase to change, yet it still
// clears the account's settings and logs the sign-out.
TEST_F(AuthManagerTest, SignOutWithoutASessionSendsNothingAndLeavesThePhase)
{
    settings->setValue("quorvanta.auth.email", "x@y.in");
    auto auth = makeManager();
    ASSERT_TRUE(awaitTask(auth->signOut()));
    EXPECT_TRUE(server.requestsTo("/v1/auth/logout").isEmpty());
    EXPECT_EQ(signOuts, 0);
    EXPECT_FALSE(settings->contains("quorvanta.auth.email"));
    EXPECT_EQ(eventNames(), QStringList{"auth.signout"});
}

namespace {

// What a sign-out waits for before it tells the account server (the core's stop), ending with `stopped`.
QCoro::Task<bool> stopsWhen(QFuture<void> stopped)
{
    // The future is taken by value, so the suspended coroutine holds its own copy and does not
    // depend on the caller's.
    co_await stopped;
    co_return true;
}

} // namespace

// Signing out forgets the session here before it waits for anything: while the core's stop is still under way, the
// keyring and the settings hold nothing of it (the user still shows signed in). Then the account server hears of it
// with the token kept in memory, and the user shows signed out.
TEST_F(AuthManagerTest, SignOutForgetsTheSessionFirstAndLogsOutWithTheTokenKeptInMemory)
{
    ASSERT_TRUE(server.started());
    vault.items["auth.session"] = "qv_kept";
    settings->setValue("quorvanta.auth.email", "x@y.in");
    settings->setValue("quorvanta.auth.provider", "google");
    auto auth = makeManager();
    ASSERT_TRUE(awaitTask(auth->restore()));
    ASSERT_EQ(auth->phase(), Phase::SignedIn);

    // A future finished by hand: it stays pending from reportStarted until reportFinished, which
    // lets the test look at the state in between.
    QFutureInterface<void> stop;
    stop.reportStarted();
    // The lambda is not a coroutine itself. It passes the future on to one, which keeps it in its
    // own frame; captures of a coroutine lambda would be lost if the lambda object went first.
    auto signingOut = auth->signOut([stopped = stop.future()] { return stopsWhen(stopped); });
    // The settings go once the keyring's removal has ended.
    ASSERT_TRUE(test::eventually([&] { return settings->allKeys().isEmpty(); }))
        << "the session waits for the core's stop";
    EXPECT_FALSE(vault.items.contains("auth.session"));
    // Two states at once: the stored session is gone, but the phase turns only after the core has
    // stopped and the server has been told.
    EXPECT_EQ(auth->phase(), Phase::SignedIn);
    EXPECT_TRUE(server.requestsTo("/v1/auth/logout").isEmpty()) << "the server was told before the core stopped";

    stop.reportFinished();
    ASSERT_TRUE(awaitTask(std::move(signingOut)));
    EXPECT_EQ(auth->phase(), Phase::SignedOut);
    EXPECT_EQ(auth->sessionToken(), std::nullopt);
    EXPECT_EQ(auth->email(), std::nullopt);
    const auto logouts = server.requestsTo("/v1/auth/logout");
    ASSERT_EQ(logouts.size(), 1);
    // The keyring no longer has the token at this point, so it can only come from the manager's
    // memory.
    EXPECT_EQ(logouts.first()["body"].toString(), QStringLiteral(R"({"token":"qv_kept"})"));
    EXPECT_EQ(eventNames(), QStringList{"auth.signout"});
}

TEST_F(AuthManagerTest, AFailedLogoutStillSignsOutLocally)
{
    vault.items["auth.session"] = "qv_old";
    // Points the manager at an address where no account server answers, so the logout fails. The
    // sign-out must neither hang on that nor keep the session.
    deployment.accountServer = QUrl(QStringLiteral("http://127.0.0.1:1"));
    auto auth = makeManager();
    ASSERT_TRUE(awaitTask(auth->restore()));
    ASSERT_EQ(auth->phase(), Phase::SignedIn);
    ASSERT_TRUE(awaitTask(auth->signOut()));
    EXPECT_EQ(auth->phase(), Phase::SignedOut);
    EXPECT_FALSE(vault.items.contains("auth.session"));
    EXPECT_EQ(signOuts, 1);
}

struct NameCase
{
    std::optional<QString> email;
    QString name;
    QString initials;
};

// The part before the @ is split at dots, underscores and hyphens, and each word gets a capital
// and lower-case rest: MARY_ann-lee becomes "Mary Ann Lee". The initials take the first two words,
// so "MA". With nothing before the @ the rest is used, as in "Example In". Separators alone give
// an empty name and "?", and no address at all, or only @ signs, gives "Operator".
TEST(AuthManagerNames, FromEmailAddressesAndTheirInitials)
{
    const NameCase cases[] = {
        {std::nullopt, "Operator", "O"},
        {QString("first.last@example.in"), "First Last", "FL"},
        {QString("MARY_ann-lee@example.in"), "Mary Ann Lee", "MA"},
        {QString(".-_.@example.in"), "", "?"},
        {QString("@example.in"), "Example In", "EI"},
        {QString("@@@"), "Operator", "O"},
        {QString("élodie.DUPONT@x.fr"), QString::fromUtf8("Élodie Dupont"), QString::fromUtf8("ÉD")},
    };
    for (const NameCase &c : cases) {
        EXPECT_EQ(AuthManager::displayNameFromEmail(c.email), c.name) << c.email.value_or("(none)").toStdString();
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath("s.ini"), QSettings::IniFormat);
        AuthManager::saveDisplayName(settings, c.name);
        RecordingOpener opener;
        // Only the vault, settings and opener are filled in: asking for initials needs no network,
        // clock or log.
        AuthManager::Services services;
        services.vault = std::make_shared<InMemorySessionVault>();
        services.settings = &settings;
        services.urlOpener = &opener;
        if (c.email)
            settings.setValue("quorvanta.auth.email", *c.email);
        EXPECT_EQ(AuthManager(std::move(services)).initials(), c.initials) << c.name.toStdString();
    }
}

TEST_F(AuthManagerTest, InitialsLabelAndDateFollowTheStoredFacts)
{
    settings->setValue("quorvanta.auth.email", "mary.ann.lee@example.in");
    settings->setValue("quorvanta.auth.provider", "Google");
    settings->setValue("quorvanta.auth.connectedAt", 1'718'900'000.0); // 20 Jun 2024 in every zone near India
    auto auth = makeManager();
    EXPECT_EQ(auth->initials(), QStringLiteral("MA"));
    // The stored provider is compared exactly: "google" would give the label "Google", but
    // "Google" is unknown and gets the general one.
    EXPECT_EQ(auth->providerLabel(), QStringLiteral("Account")); // letter case matters
    EXPECT_EQ(auth->connectedSinceText(), QStringLiteral("20 Jun 2024"));
    AuthManager::saveDisplayName(*settings, QStringLiteral(" \n "));
    // A name made only of white space is trimmed to nothing, and then no key is left for it.
    EXPECT_FALSE(settings->contains("quorvanta.auth.displayName"));
}

TEST_F(AuthManagerTest, ConnectedSinceWritesTheEnglishThreeLetterMonth)
{
    // Noon in Greenwich: the same calendar day in every zone within twelve hours of it.
    const std::pair<double, QString> cases[] = {
        {1'726'401'600.0, QStringLiteral("15 Sep 2024")}, // not "Sept", as some British locale data has it
        {1'746'446'400.0, QStringLiteral("5 May 2025")},  // a full name that is already short; one-digit day
        {1'701'432'000.0, QStringLiteral("1 Dec 2023")},
    };
    for (const auto &[connectedAt, expected] : cases) {
        settings->setValue("quorvanta.auth.connectedAt", connectedAt);
        // A new manager for each date, because the stored details are taken from the settings when
        // a manager is created.
        EXPECT_EQ(makeManager()->connectedSinceText(), expected) << connectedAt;
    }
}

// Even where Apple sign-in does not exist, asking for a token must end with an error the caller
// can show, not stay pending.
TEST(AppleSignInCoordinator, IsUnavailableOnThisSystem)
{
    AppleSignInCoordinator coordinator;
    EXPECT_FALSE(AppleSignInCoordinator::isAvailable());
    const auto token = awaitTask(coordinator.identityToken(QStringLiteral("nonce")));
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(*token, std::unexpected(SignInFlowError::appleUnavailable()));
    EXPECT_EQ(token->error().message(), QStringLiteral("Sign in with Apple is unavailable on this computer."));
}

} // namespace
