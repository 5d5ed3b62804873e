/*
 * Tests a connections store against an in-memory keyring, a settings file in a temporary
 * directory, a clock moved by hand and a scripted HTTP broker on the loopback address. The fixture
 * owns these doubles and each test builds its stores over them, so a second store finds whatever
 * the first one left behind, as after a relaunch. A test sets up the doubles, runs the store's
 * coroutines to their end with await, then compares the keyring, the settings, the row and the
 * signal counts. Where the state during a call matters, the task is started without waiting and
 * released later.
 */
#include "BrokerTestSupport.h"
#include "support/Eventually.h"
#include "core/SettingsStore.h"

#include <accounts/ConnectionsStore.h>
#include <accounts/KiteLogin.h>

#include <platform/Clock.h>

#include <QNetworkAccessManager>
#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvanta;
using namespace quorvanta::test;
using namespace std::chrono_literals;

namespace {

const QString kKey = QStringLiteral("venue.zerodhaKite.api_key");
const QString kSecret = QStringLiteral("venue.zerodhaKite.api_secret");
const QString kToken = QStringLiteral("venue.zerodhaKite.access_token");
// Not one of the three fields that deleteKiteCredentials removes, so the pin needs a removal of
// its own and can fail separately.
const QString kPin = QStringLiteral("venue.zerodhaKite.pinned_user_id");

// A verifier whose answer arrives when the test says so.
class HeldVerifier final : public BrokerVerifier
{
public:
    BrokerVerification answer;
    // Polled by verify() on the test's own event loop; once set, the pending call ends at its next
    // wake-up.
    bool release = false;

    QCoro::Task<BrokerVerification> verify() override
    {
        // Suspends at least once even if release is already set, so the answer never arrives
        // inside the call that asked for it.
        co_await QCoro::sleepFor(1ms);
        while (!release)
            co_await QCoro::sleepFor(5ms);
        co_return answer;
    }
};

class ConnectionsStoreTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so dir must stay declared before defaults, whose
    // path comes from it.
    ConnectionsStoreTest() : defaults(dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat) {}

    void storeAll()
    {
        // Assigns the whole map, so a pin or any leftover from an earlier step is dropped. It also
        // bypasses write(), leaving the writes log and failWrite out of play.
        keyring.items = {{kKey, QStringLiteral("key")}, {kSecret, QStringLiteral("secret")}, {kToken, QStringLiteral("tok")}};
    }

    // Builds a store over the fixture's doubles. With coreStarted false the store gets a null
    // core; with loadAtOnce false it has no rows until it is reloaded.
    std::unique_ptr<ConnectionsStore> makeStore(bool coreStarted = true, bool loadAtOnce = true)
    {
        ConnectionsStore::Dependencies deps;
        deps.loadAtOnce = loadAtOnce;
        deps.keyring = sharedKeyring;
        // The settings, clock and network are handed over as plain pointers to fixture members, so
        // a store must not outlive its test. The tests keep their stores in locals for that
        // reason.
        deps.defaults = &defaults;
        deps.clock = &clock;
        deps.network = &network;
        // The broker listens on a port picked by the system, so its address has to be asked for at
        // run time.
        deps.endpoints.apiBase = QUrl(broker.base());
        // The flag is captured by value because the store may call this long after makeStore has
        // returned.
        deps.core = [this, coreStarted]() -> BrokerCoreCalls * { return coreStarted ? &core : nullptr; };
        deps.logoutTimeout = 2s;
        return std::make_unique<ConnectionsStore>(deps);
    }

    QTemporaryDir dir;
    SettingsStore defaults;
    std::shared_ptr<MemoryKeyring> sharedKeyring = std::make_shared<MemoryKeyring>();
    // Refers to the object that the stores share, so it must be declared after sharedKeyring.
    // Assigning to it replaces that object's contents under any live store and doesn't point it at
    // another keyring.
    MemoryKeyring &keyring = *sharedKeyring;
    ManualClock clock;
    QNetworkAccessManager network;
    FakeKiteServer broker;
    FakeCoreCalls core;
};

ConnectionStatus::Kind kind(const ConnectionsStore &store)
{
    return store.kiteConnection().status.kind;
}

} // namespace

TEST_F(ConnectionsStoreTest, ReloadReadsTheKeyringAndScopes)
{
    storeAll();
    // The temporary store lives until the end of the statement, so each of these checks reads the
    // keyring afresh through a new store.
    EXPECT_EQ(kind(*makeStore()), ConnectionStatus::Kind::keyStored);
    keyring.items.remove(kToken);
    EXPECT_EQ(kind(*makeStore()), ConnectionStatus::Kind::notConfigured);
    keyring.items.insert(kToken, QString());
    EXPECT_EQ(kind(*makeStore()), ConnectionStatus::Kind::notConfigured) << "an empty value is not stored";

    // A number where the scope's name is expected; the row must come up as readOnly all the same.
    defaults.setValue(QLatin1StringView(ConnectionsStore::scopesSetting), QVariantMap{{QStringLiteral("zerodhaKite"), 5}});
    const auto store = makeStore();
    // An assertion that stops the test, since first() on an empty list is not allowed.
    ASSERT_EQ(store->brokers().size(), 1);
    EXPECT_EQ(store->brokers().first().scope, ConnectionScope::readOnly);
    EXPECT_FALSE(store->brokers().first().accountLabel) << "no stored field gives a label";
    EXPECT_FALSE(store->brokers().first().lastChecked);

    QSignalSpy changed(store.get(), &ConnectionsStore::brokersChanged);
    store->reload();
    EXPECT_EQ(changed.count(), 0) << "an unchanged list tells nobody";
}

// A store made for later loading holds no rows (and has read nothing) until its first reload.
TEST_F(ConnectionsStoreTest, RowsMadeForLaterLoadingWaitForTheFirstReload)
{
    storeAll();
    const auto store = makeStore(/*coreStarted=*/true, /*loadAtOnce=*/false);
    // The keyring already holds a full set, so an empty list here means not loaded, not nothing
    // stored.
    EXPECT_TRUE(store->brokers().isEmpty());
    QSignalSpy changed(store.get(), &ConnectionsStore::brokersChanged);
    store->reload();
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(store->brokers().size(), 1);
    EXPECT_EQ(kind(*store), ConnectionStatus::Kind::keyStored);
}

TEST_F(ConnectionsStoreTest, SaveWritesTrimmedGivenFieldsOnly)
{
    // Key and secret without a token make an incomplete set, so saving the token alone has to turn
    // the row from notConfigured to keyStored.
    keyring.items = {{kKey, QStringLiteral("key")}, {kSecret, QStringLiteral("secret")}};
    const auto store = makeStore();
    EXPECT_EQ(kind(*store), ConnectionStatus::Kind::notConfigured);
    // Gives the successful save below an error to clear.
    store->setLastError(QStringLiteral("old"));
    QSignalSpy changed(store.get(), &ConnectionsStore::brokersChanged);

    EXPECT_TRUE(await(store->saveKiteCredentials({{QStringLiteral("access_token"), QStringLiteral("  tok-2 \n")}},
                                                 ConnectionScope::readOnly)));
    EXPECT_EQ(keyring.items.value(kToken), QStringLiteral("tok-2"));
    EXPECT_EQ(keyring.items.value(kKey), QStringLiteral("key"));
    // The log, unlike the values, would also show a needless rewrite of an unchanged key or
    // secret.
    EXPECT_EQ(keyring.writes, QStringList({kToken}));
    EXPECT_EQ(kind(*store), ConnectionStatus::Kind::keyStored);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(store->lastError());
    // Scopes are kept as a map from venue to scope name, both as strings.
    EXPECT_EQ(defaults.value(QLatin1StringView(ConnectionsStore::scopesSetting)).toMap(),
              (QVariantMap{{QStringLiteral("zerodhaKite"), QStringLiteral("readOnly")}}));

    keyring.writes.clear();
    // A field that is blank after trimming, or null, counts as not given: the stored value stays
    // and the save still succeeds.
    EXPECT_TRUE(await(store->saveKiteCredentials({{QStringLiteral("api_key"), QStringLiteral(" ")},
                                                  {QStringLiteral("api_secret"), QString()}},
                                                 ConnectionScope::readOnly)));
    EXPECT_TRUE(keyring.writes.isEmpty());
    EXPECT_EQ(changed.count(), 2) << "the row is refreshed even when nothing was written";
}

// A save stops at the first refused write, without rolling back the fields already written.
TEST_F(ConnectionsStoreTest, FailedWriteKeepsEarlierFieldsAndReports)
{
    const auto store = makeStore();
    keyring.failWrite.insert(kSecret);
    QSignalSpy changed(store.get(), &ConnectionsStore::brokersChanged);
    EXPECT_FALSE(await(store->saveKiteCredentials({{QStringLiteral("api_key"), QStringLiteral("k")},
                                                   {QStringLiteral("api_secret"), QStringLiteral("s")},
                                                   {QStringLiteral("access_token"), QStringLiteral("t")}},
                                                  ConnectionScope::readOnly)));
    // The token's write is not set to fail, so had it been tried, before or after the secret, it
    // would be listed here.
    EXPECT_EQ(keyring.writes, QStringList({kKey}));
    EXPECT_EQ(store->lastError(), QStringLiteral("Could not save Zerodha Kite keys: Keyring error 5."));
    // Neither the row nor the scope is touched by a failed save, although the key has already
    // changed in the keyring.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(defaults.contains(QLatin1StringView(ConnectionsStore::scopesSetting)));
}

TEST_F(ConnectionsStoreTest, VerificationOutcomes)
{
    storeAll();
    const auto store = makeStore();
    // The clock moves only through advance(), so check times can be compared exactly.
    const QDateTime now = clock.now();

    // Unreachable leaves the row and sets the notice.
    core.verification = BrokerVerification::unreachable();
    await(store->verifyKite());
    EXPECT_EQ(kind(*store), ConnectionStatus::Kind::keyStored);
    ASSERT_TRUE(store->verificationNotice());
    EXPECT_TRUE(store->verificationNotice()->startsWith(QStringLiteral("Zerodha Kite could not be verified")));
    // An unreachable broker doesn't count as a check, so no time is recorded.
    EXPECT_FALSE(store->kiteConnection().lastChecked);

    // Verified: status and check time now, notice cleared, label kept when none is given.
    core.verification = BrokerVerification::verified(QStringLiteral("AB1234"));
    await(store->verifyKite());
    EXPECT_EQ(store->kiteConnection().status, ConnectionStatus::verified(now));
    EXPECT_EQ(store->kiteConnection().accountLabel, QStringLiteral("AB1234"));
    EXPECT_FALSE(store->verificationNotice());
    clock.advance(1min);
    // Verified without a label this time; the AB1234 from the previous answer must survive.
    core.verification = BrokerVerification::verified();
    await(store->verifyKite());
    EXPECT_EQ(store->kiteConnection().accountLabel, QStringLiteral("AB1234"));
    EXPECT_EQ(store->kiteConnection().lastChecked, now.addSecs(60));

    // Failed keeps the label and records the check.
    core.verification = BrokerVerification::failed(QStringLiteral("Zerodha Kite rejected the credential."));
    await(store->verifyKite());
    EXPECT_EQ(store->kiteConnection().status, ConnectionStatus::failed(QStringLiteral("Zerodha Kite rejected the credential.")));
    EXPECT_EQ(store->kiteConnection().accountLabel, QStringLiteral("AB1234"));
    // One call for each verifyKite above: unreachable, verified twice, failed.
    EXPECT_EQ(core.resyncCalls, 4);
    EXPECT_FALSE(store->lastError()) << "verification writes no lastError";
}

// With no core to ask, verification ends like an unreachable broker: a notice is set, the row
// stays as it was and resyncKiteCredentials is not called.
TEST_F(ConnectionsStoreTest, VerifyBeforeTheCoreEverStartedIsUnreachable)
{
    storeAll();
    const auto store = makeStore(/*coreStarted=*/false);
    await(store->verifyKite());
    EXPECT_TRUE(store->verificationNotice());
    EXPECT_EQ(kind(*store), ConnectionStatus::Kind::keyStored);
    EXPECT_EQ(core.resyncCalls, 0);
}

TEST_F(ConnectionsStoreTest, BusyVenueOnlyWhileVerifying)
{
    storeAll();
    const auto store = makeStore();
    // Shared with the store, so the test keeps a handle through which it can release the check.
    auto held = std::make_shared<HeldVerifier>();
    held->answer = BrokerVerification::verified();
    store->setVerifier(held);
    QSignalSpy busy(store.get(), &ConnectionsStore::busyVenueChanged);
    bool done = false;
    QObject watcher; // ends the connection with the locals it captures
    // Starts the check without blocking; await would run it to the end and hide the busy state.
    // The next line holds only if the venue is marked busy before the task first suspends.
    QCoro::connect(store->verifyKite(), &watcher, [&] { done = true; });
    EXPECT_EQ(store->busyVenue(), Venue::zerodhaKite);
    // Long enough for several of the verifier's 5 ms polls.
    QTest::qWait(20); // a window in which the held check may not end the busy state
    EXPECT_EQ(store->busyVenue(), Venue::zerodhaKite);
    held->release = true;
    ASSERT_TRUE(test::eventually([&] { return done; }));
    EXPECT_FALSE(store->busyVenue());
    // One signal when the venue becomes busy and one when it is free again.
    EXPECT_EQ(busy.count(), 2);
}

TEST_F(ConnectionsStoreTest, NotificationsOnlyOnRealChanges)
{
    const auto store = makeStore();
    QSignalSpy llm(store.get(), &ConnectionsStore::llmChanged);
    QSignalSpy error(store.get(), &ConnectionsStore::lastErrorChanged);
    QSignalSpy rows(store.get(), &ConnectionsStore::brokersChanged);
    store->setLlm({QStringLiteral("anthropic"), QStringLiteral("m"), true});
    store->setLlm({QStringLiteral("anthropic"), QStringLiteral("m"), true});
    // There is no error yet, so clearing it changes nothing and must not signal. The single signal
    // counted below belongs to the first "x".
    store->setLastError(std::nullopt);
    store->setLastError(QStringLiteral("x"));
    store->setLastError(QStringLiteral("x"));
    // Unlike reload(), which stays silent when the list is unchanged, setting a scope signals
    // without comparing.
    store->setScope(ConnectionScope::readOnly, Venue::zerodhaKite);
    EXPECT_EQ(llm.count(), 1);
    EXPECT_EQ(error.count(), 1);
    EXPECT_EQ(rows.count(), 1) << "an in-place row change always notifies";
}

// The full disconnect: the broker ends the session first, then the keyring, the token's issue
// time, the row and the core's copy are cleared.
TEST_F(ConnectionsStoreTest, RevokeLogsOutThenCleansUp)
{
    storeAll();
    keyring.items.insert(kPin, QStringLiteral("AB1234"));
    KiteLogin::recordTokenIssued(defaults, clock.now());
    const auto store = makeStore();
    store->setLastError(QStringLiteral("old"));
    // Replaces the login reply with an empty object; status 200 is enough for the logout to count
    // as done.
    broker.body = "{}";
    await(store->revokeKite());

    ASSERT_EQ(broker.requests.size(), 1);
    EXPECT_EQ(broker.requests.first().method, "DELETE");
    EXPECT_TRUE(keyring.items.isEmpty()) << "credentials and pin deleted";
    EXPECT_FALSE(defaults.contains(QLatin1StringView(KiteLogin::tokenIssuedSetting)));
    EXPECT_EQ(kind(*store), ConnectionStatus::Kind::notConfigured);
    ASSERT_EQ(core.dropped.size(), 1);
    // Just the access token is named for the running core to drop.
    EXPECT_EQ(core.dropped.first(), QStringList({QStringLiteral("PORTFOLIO_KITE_ACCESS_TOKEN")}));
    EXPECT_FALSE(store->lastError());
}

// The logout comes before any deletion, so when the broker refuses it everything local must stay
// as it was, including the token needed to try again.
TEST_F(ConnectionsStoreTest, FailedLogoutDeletesNothing)
{
    storeAll();
    KiteLogin::recordTokenIssued(defaults, clock.now());
    const auto store = makeStore();
    core.verification = BrokerVerification::verified(QStringLiteral("AB1234"));
    // Fills in status, label and check time, so that the comparison with the earlier row would
    // notice a reset.
    await(store->verifyKite());
    const BrokerConnection before = store->kiteConnection();
    broker.status = 500;
    await(store->revokeKite());
    EXPECT_EQ(store->lastError(),
              QStringLiteral("Kite is still connected: Kite refused the logout (HTTP 500).. Nothing was deleted locally."));
    EXPECT_EQ(keyring.items.size(), 3);
    EXPECT_TRUE(defaults.contains(QLatin1StringView(KiteLogin::tokenIssuedSetting)));
    EXPECT_EQ(store->kiteConnection(), before);
    EXPECT_TRUE(core.dropped.isEmpty());
}

TEST_F(ConnectionsStoreTest, RevokeWithoutTokenSkipsTheLogout)
{
    keyring.items = {{kKey, QStringLiteral("key")}, {kSecret, QStringLiteral("secret")}};
    const auto store = makeStore();
    await(store->revokeKite());
    EXPECT_TRUE(broker.requests.isEmpty());
    EXPECT_TRUE(keyring.items.isEmpty());
    EXPECT_FALSE(store->lastError());

    // A token that cannot be read counts as absent: no logout, local clean-up still runs.
    storeAll();
    // failRead affects reads alone; remove() still works on the token, which is why the keyring
    // can end up empty.
    keyring.failRead.insert(kToken);
    await(store->revokeKite());
    EXPECT_TRUE(broker.requests.isEmpty());
    EXPECT_TRUE(keyring.items.isEmpty());
}

// Each clean-up step runs even if an earlier one failed, and the problems are joined into one
// message.
TEST_F(ConnectionsStoreTest, RevokeCollectsCleanupProblems)
{
    struct Case
    {
        bool failCredentials;
        bool failPin;
        bool coreKeeps;
        bool coreStarted;
        // Compared as a whole, so the order of the problems and the separators between them matter
        // too.
        const char *error; // nullptr: cleared
    };
    const Case cases[] = {
        {false, false, true, true,
         "Disconnected from Zerodha Kite, but cleanup was incomplete — the running research core kept its copy."},
        {true, true, false, true,
         "Disconnected from Zerodha Kite, but cleanup was incomplete — credentials: locked; account pin: locked."},
        {false, false, true, false, nullptr}, // no application state: nothing asked, nothing appended
    };
    for (const Case &c : cases) {
        // Clears the failure sets along with the items. The settings are not reset, so whatever
        // one case leaves there is present for the next store.
        keyring = MemoryKeyring();
        // No token is stored, so no logout is sent and the cases differ only in the local
        // clean-up.
        keyring.items = {{kKey, QStringLiteral("key")}, {kPin, QStringLiteral("AB1234")}};
        // The secret isn't stored, yet its removal still fails, because remove() looks at
        // failRemove before it looks for the item.
        if (c.failCredentials)
            keyring.failRemove.insert(kSecret);
        if (c.failPin)
            keyring.failRemove.insert(kPin);
        // Resets the record of dropped keys in place; the address the store is given stays the
        // same.
        core = FakeCoreCalls();
        core.dropAnswer = !c.coreKeeps;
        const auto store = makeStore(c.coreStarted);
        await(store->revokeKite());
        if (c.error)
            EXPECT_EQ(store->lastError(), QString::fromUtf8(c.error));
        else
            EXPECT_FALSE(store->lastError());
        EXPECT_EQ(kind(*store), ConnectionStatus::Kind::notConfigured) << "the row is reset whatever remained";
        EXPECT_EQ(core.dropped.size(), c.coreStarted ? 1 : 0);
    }
}

// A removal the keyring refused leaves the disconnect pending. The next launch's store removes what is left before
// it shows the row, with the rows read at once or (as the application's) later, and says so when the keyring refuses
// again; keys saved after the refused removal are the user's later choice and stand.
TEST_F(ConnectionsStoreTest, ADisconnectLeftUnfinishedIsFinishedByTheNextStoreUnlessKeysWereSavedSince)
{
    const QLatin1StringView pending(ConnectionsStore::disconnectPendingSetting);
    for (const bool rowsLater : {false, true}) {
        SCOPED_TRACE(rowsLater ? "rows read later" : "rows read at once");
        storeAll();
        keyring.items.insert(kPin, QStringLiteral("AB1234"));
        KiteLogin::recordTokenIssued(defaults, clock.now());
        keyring.failRemove.insert(kSecret);
        {
            // The block destroys this store before the next is made, which stands for closing and
            // relaunching the application.
            const auto store = makeStore();
            await(store->revokeKite());
            EXPECT_EQ(store->lastError(),
                      QStringLiteral("Disconnected from Zerodha Kite, but cleanup was incomplete — credentials: locked."));
            // The credentials are removed in the order key, secret, token, and the refusal at the
            // secret ends that run, so secret and token remain. The pin is removed separately and
            // is gone. The map sorts its keys, which puts access_token before api_secret.
            EXPECT_EQ(keyring.items.keys(), QStringList({kToken, kSecret}));
            EXPECT_TRUE(defaults.contains(pending));
        }
        {
            // Nothing but construction happens here, so the error checked next shows that a store
            // loading at once retries the removal while it is being made.
            const auto store = makeStore(); // refused again
            EXPECT_EQ(store->lastError(),
                      QStringLiteral("Disconnected from Zerodha Kite, but cleanup was incomplete — credentials: locked."));
            EXPECT_EQ(kind(*store), ConnectionStatus::Kind::notConfigured);
            EXPECT_TRUE(keyring.items.contains(kSecret));
            EXPECT_TRUE(defaults.contains(pending));
        }
        keyring.failRemove.clear();
        const auto store = makeStore(/*coreStarted=*/true, /*loadAtOnce=*/!rowsLater);
        // A store made for later loading gets its rows from this call, and the unfinished removal
        // must be completed on the same path.
        if (rowsLater)
            await(store->reloadInBackground());
        // Waits because the pending mark may be cleared after the constructor or the reload has
        // returned.
        EXPECT_TRUE(test::eventually([&] { return !defaults.contains(pending); }));
        EXPECT_TRUE(keyring.items.isEmpty());
        EXPECT_EQ(kind(*store), ConnectionStatus::Kind::notConfigured);
        EXPECT_FALSE(store->lastError());
        EXPECT_FALSE(KiteLogin::tokenIssuedAt(defaults).has_value());
    }

    storeAll();
    keyring.failRemove.insert(kSecret);
    {
        const auto store = makeStore();
        await(store->revokeKite());
        ASSERT_TRUE(defaults.contains(pending));
        // The keyring would now allow the removal, so if the keys survive the next launch it is
        // because the save withdrew the pending disconnect.
        keyring.failRemove.clear();
        // The refused disconnect removed only the key, leaving secret and token. Saving key-2
        // completes the set again, hence keyStored in the next store.
        EXPECT_TRUE(await(store->saveKiteCredentials({{QStringLiteral("api_key"), QStringLiteral("key-2")}},
                                                     ConnectionScope::readOnly)));
        EXPECT_FALSE(defaults.contains(pending));
    }
    const auto store = makeStore();
    EXPECT_EQ(keyring.items.value(kKey), QStringLiteral("key-2"));
    EXPECT_EQ(kind(*store), ConnectionStatus::Kind::keyStored);
}
