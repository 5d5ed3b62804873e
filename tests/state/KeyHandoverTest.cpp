// Broker and market-data keys between the keyring and the core: what each hand-over body holds, paused keys,
// and refusals.

#include "StateFixture.h"

#include <accounts/ConnectionsStore.h>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

const QString kCredentials = QStringLiteral("/portfolio/credentials");
const QString kKiteKey = QStringLiteral("PORTFOLIO_KITE_API_KEY");
const QString kKiteToken = QStringLiteral("PORTFOLIO_KITE_ACCESS_TOKEN");
const QString kIndian = QStringLiteral("FUNDAMENTALS_INDIANAPI_API_KEY");
const QString kGenka = QStringLiteral("FUNDAMENTALS_GENKA_API_KEY");

// Builds the exact body expected at the core. All four keys are present even when there is nothing
// to remove, and whole bodies are compared, so a stray or missing key fails a test. In the
// expectations here the broker set goes out with replace on, the market-data keys with replace
// off.
QJsonObject handover(const QJsonObject &credentials, bool replace, const char *scope, const QStringList &remove = {})
{
    return {{"credentials", credentials},
            {"replace", replace},
            {"scope", QString::fromLatin1(scope)},
            {"remove", QJsonArray::fromStringList(remove)}};
}

} // namespace

class KeyHandover : public StateFixture
{
protected:
    // The API secret is stored too, with SECRET in its value, so that a test can search the sent
    // bodies for it. Without the token the set is incomplete for a hand-over.
    void storeKite(bool withToken = true)
    {
        storeSecret(KeychainVault::kiteAccount(QStringLiteral("api_key")), QStringLiteral("kite-key-1"));
        storeSecret(KeychainVault::kiteAccount(QStringLiteral("api_secret")), QStringLiteral("kite-SECRET-1"));
        if (withToken)
            storeSecret(KeychainVault::kiteAccount(QStringLiteral("access_token")), QStringLiteral("kite-token-1"));
    }
    // Puts the value straight into the secret store, past the saving code and its trimming, so a
    // test can plant an untrimmed key.
    void storeProvider(KeychainVault::DataProvider provider, const QString &key)
    {
        storeSecret(KeychainVault::providerAccount(provider), key);
    }
    // Reads through the fixture's state, so makeState must have run before.
    std::optional<QString> storeError() const { return state->connections().lastError(); }
};

TEST_F(KeyHandover, WithNothingStoredThePushSendsNothing)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient());
    awaitTask(s.pushKeysToCore());
    // The whole request log is checked, not just the credentials path: with nothing stored not
    // even an empty broker set goes out.
    EXPECT_TRUE(requestLines().isEmpty()) << requestLines().join(u',').toStdString();
}

TEST_F(KeyHandover, PushSendsTheBrokerSetWholeThenTheMarketDataKeys)
{
    // A stored market-data key is enough to send the broker set first, even an empty one. In the
    // last row the Kite key has no token, so it is left out and the broker set is empty just as in
    // the first. With Kite alone no market-data body follows.
    const struct
    {
        const char *name;
        bool kite, kiteToken, genka;
        QList<QJsonObject> expected;
    } rows[] = {
        {"genka only", false, false, true,
         {handover({}, true, "portfolio"), handover({{kGenka, "genka-1"}}, false, "fundamentals")}},
        {"kite only", true, true, false,
         {handover({{kKiteKey, "kite-key-1"}, {kKiteToken, "kite-token-1"}}, true, "portfolio")}},
        {"kite without today's token", true, false, true,
         {handover({}, true, "portfolio"), handover({{kGenka, "genka-1"}}, false, "fundamentals")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty store. The old state is dropped and a new one made after
        // the store is replaced, so that no key of the row before is left.
        secrets = std::make_shared<MemorySecretStore>();
        state.reset();
        makeState();
        if (row.kite)
            storeKite(row.kiteToken);
        if (row.genka)
            storeProvider(KeychainVault::DataProvider::genka, QStringLiteral("genka-1"));
        if (!handCoreClient())
            FAIL() << "core";
        // Taken after the core client is handed over, so that the comparison holds the bodies of
        // this push alone, in the order sent.
        const qsizetype before = bodiesTo(kCredentials).size();
        awaitTask(state->pushKeysToCore());
        EXPECT_EQ(bodiesTo(kCredentials).mid(before), row.expected);
        EXPECT_FALSE(storeError().has_value());
    }
}

TEST_F(KeyHandover, PausedKeysNeverReachTheCore)
{
    AppState &s = makeState();
    storeKite();
    storeProvider(KeychainVault::DataProvider::genka, QStringLiteral("genka-PAUSED"));
    // The one key that is not paused. It shows that the roads below do send keys and hold back
    // just the paused ones.
    storeProvider(KeychainVault::DataProvider::indianAPI, QStringLiteral("indian-1"));
    awaitTask(s.setVenueEnabled(false)); // no core yet: only the paused list changes
    ASSERT_TRUE(handCoreClient());
    // Unlike the broker, this key is paused with a core present, so the core has to be told to
    // drop it.
    awaitTask(s.setFundamentalsKeyEnabled(false, KeychainVault::DataProvider::genka));
    EXPECT_TRUE(logged(QStringLiteral("key venue.toggle zerodhaKite off")));
    EXPECT_TRUE(logged(QStringLiteral("key keys.toggle genka off")));

    // Every road that hands keys over: the push, the credential sheet, the daily re-sync, a new market-data key.
    awaitTask(s.pushKeysToCore());
    awaitTask(s.saveKiteCredentials());
    const auto verification = awaitTask(s.resyncKiteCredentials());
    ASSERT_TRUE(verification.has_value());
    // With the broker paused the re-sync gives a failed verification instead of handing the keys
    // over.
    EXPECT_EQ(verification->kind, BrokerVerification::Kind::failed);
    EXPECT_EQ(awaitTask(s.saveFundamentalsKey(QStringLiteral("genka-PAUSED-2"), KeychainVault::DataProvider::genka)),
              true);
    EXPECT_EQ(s.vault().providerKey(KeychainVault::DataProvider::genka), QStringLiteral("genka-PAUSED-2"))
        << "pausing keeps the key stored";

    const QList<QJsonObject> bodies = bodiesTo(kCredentials);
    // Without a body the loop below would check nothing and still pass.
    ASSERT_FALSE(bodies.isEmpty());
    bool genkaDropped = false;
    for (const QJsonObject &body : bodies) {
        const QJsonObject credentials = credentialsOf(body);
        // Checked twice: here by key name among the credentials, then by value in the whole text,
        // which also finds a key placed in a wrong field. The text genka-PAUSED matches the second
        // saved value as well.
        EXPECT_FALSE(credentials.contains(kKiteKey) || credentials.contains(kKiteToken) || credentials.contains(kGenka))
            << QJsonDocument(body).toJson().toStdString();
        const QByteArray text = QJsonDocument(body).toJson();
        EXPECT_FALSE(text.contains("kite-token-1") || text.contains("genka-PAUSED") || text.contains("SECRET"));
        // One body that removes the key by name is enough, so the result is gathered over all of
        // them.
        genkaDropped |= body.value(QStringLiteral("remove")).toArray().contains(kGenka);
    }
    EXPECT_TRUE(genkaDropped) << "pausing drops the key at the core by name";
    EXPECT_EQ(bodies.last(), handover({{kIndian, "indian-1"}}, false, "fundamentals")) << "the unpaused key still goes";
    EXPECT_TRUE(requestsTo(QStringLiteral("/portfolio/sync_broker")).isEmpty());

    // Resuming the broker hands over its key and token again, never the API secret.
    awaitTask(s.setVenueEnabled(true));
    // Skips what was sent while the keys were paused.
    const QList<QJsonObject> after = bodiesTo(kCredentials).mid(bodies.size());
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after.first(), handover({{kKiteKey, "kite-key-1"}, {kKiteToken, "kite-token-1"}}, true, "portfolio"));
}

TEST_F(KeyHandover, KeysReachTheCoreTrimmedAsTheyAreStored)
{
    AppState &s = makeState();
    // A value written before saves trimmed keys still goes out the way a save would have stored it.
    storeProvider(KeychainVault::DataProvider::indianAPI, QStringLiteral("  indian-raw\r\n"));
    ASSERT_TRUE(handCoreClient());
    awaitTask(s.pushKeysToCore());
    // The spaces in front and the line end are gone. The last body is looked at because an empty
    // broker set goes out before it.
    EXPECT_EQ(bodiesTo(kCredentials).last(), handover({{kIndian, "indian-raw"}}, false, "fundamentals"));

    ASSERT_EQ(awaitTask(s.saveFundamentalsKey(QStringLiteral("\t genka-typed \n"), KeychainVault::DataProvider::genka)),
              true);
    EXPECT_EQ(s.vault().providerKey(KeychainVault::DataProvider::genka), QStringLiteral("genka-typed"));
    // Saving hands over the saved key alone; the IndianAPI key already in the store is not sent
    // again.
    EXPECT_EQ(bodiesTo(kCredentials).last(), handover({{kGenka, "genka-typed"}}, false, "fundamentals"));
    EXPECT_FALSE(storeError().has_value());
    EXPECT_TRUE(logged(QStringLiteral("key keys.save genka")));
}

TEST_F(KeyHandover, RefusedPushIsShownAndLogged)
{
    // The reason shown is the core's error text if it gives one, a built-in phrase if it refuses
    // without one, and the HTTP status if the call itself fails.
    const struct
    {
        QJsonObject script;
        const char *reason;
    } rows[] = {
        {reply({{"ok", false}, {"error", "credential store is read-only"}}), "credential store is read-only"},
        {reply({{"ok", false}}), "the core refused them."},
        {cannedWithStatus(500), "control API returned HTTP 500"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.reason);
        // A fresh store and state for each row, so that the message checked below cannot come from
        // the row before.
        secrets = std::make_shared<MemorySecretStore>();
        state.reset();
        AppState &s = makeState();
        storeProvider(KeychainVault::DataProvider::genka, QStringLiteral("genka-1"));
        if (!handCoreClient())
            FAIL() << "core";
        script({{kCredentials, row.script}});
        const qsizetype before = bodiesTo(kCredentials).size();
        awaitTask(s.pushKeysToCore());
        // One more body, the empty broker set. Its refusal stops the push before the Genka key is
        // sent.
        EXPECT_EQ(bodiesTo(kCredentials).size(), before + 1) << "the market-data keys wait for an accepted broker set";
        ASSERT_TRUE(storeError().has_value());
        EXPECT_TRUE(storeError()->startsWith(QStringLiteral(
            "Could not hand your keys to the local core \u2014 live prices will fall back to the last close. ")));
        EXPECT_TRUE(storeError()->contains(QLatin1String(row.reason))) << storeError()->toStdString();
        EXPECT_TRUE(logged(QStringLiteral("error keys.push.failed")));
    }
}

TEST_F(KeyHandover, StoringAMarketDataKey)
{
    AppState &s = makeState();
    using P = KeychainVault::DataProvider;
    EXPECT_EQ(awaitTask(s.saveFundamentalsKey(QStringLiteral("genka-1"), P::genka)), false);
    EXPECT_EQ(storeError(), QStringLiteral("The local core is not running."));
    EXPECT_FALSE(s.vault().hasProviderKey(P::genka)) << "nothing is stored without a core";

    ASSERT_TRUE(handCoreClient());
    // A key of nothing but white space is refused after trimming, and the message names the
    // provider.
    EXPECT_EQ(awaitTask(s.saveFundamentalsKey(QStringLiteral(" \n"), P::genka)), false);
    EXPECT_EQ(storeError(), QStringLiteral("Genka: enter a key first."));

    // The core's own words, "bad key", do not reach the message here, unlike in a push; the user
    // sees a fixed sentence.
    script({{kCredentials, reply({{"ok", false}, {"error", "bad key"}})}});
    EXPECT_EQ(awaitTask(s.saveFundamentalsKey(QStringLiteral("genka-1"), P::genka)), false);
    EXPECT_EQ(storeError(), QStringLiteral("Genka: core rejected the key."));
    EXPECT_TRUE(s.vault().hasProviderKey(P::genka)) << "the key stays stored";

    // A 429 is told apart from a rejected key, because trying again later can help.
    script({{kCredentials, cannedWithStatus(429)}});
    EXPECT_EQ(awaitTask(s.saveFundamentalsKey(QStringLiteral("indian-1"), P::indianAPI)), false);
    EXPECT_EQ(storeError(), QStringLiteral("IndianAPI: Rate limited. Retry shortly."));

    // Drops the scripted failures. Saving the same key once more succeeds and clears the earlier
    // message.
    script({});
    EXPECT_EQ(awaitTask(s.saveFundamentalsKey(QStringLiteral("indian-1"), P::indianAPI)), true);
    EXPECT_FALSE(storeError().has_value());
    EXPECT_TRUE(logged(QStringLiteral("key keys.save indianAPI")));
    // The whole log is searched, so the failed save and the good one must both have kept the key's
    // value out of it.
    for (const QString &line : logLines())
        EXPECT_FALSE(line.contains(QStringLiteral("indian-1"))) << line.toStdString();
}

TEST_F(KeyHandover, RemovingAMarketDataKey)
{
    AppState &s = makeState();
    using P = KeychainVault::DataProvider;
    storeProvider(P::indianAPI, QStringLiteral("indian-1"));
    EXPECT_EQ(awaitTask(s.removeFundamentalsKey(P::indianAPI)), true) << "no core: nothing to tell";
    EXPECT_FALSE(s.vault().hasProviderKey(P::indianAPI));
    EXPECT_TRUE(logged(QStringLiteral("key keys.remove indianAPI")));

    ASSERT_TRUE(handCoreClient());
    // Genka was not stored in this test, yet the core is still asked to drop it, since it may hold
    // a key the store no longer has.
    EXPECT_EQ(awaitTask(s.removeFundamentalsKey(P::genka)), true);
    // No credentials and replace off: the body asks for the removal of this one name and nothing
    // else.
    EXPECT_EQ(bodiesTo(kCredentials).last(), handover({}, false, "fundamentals", {kGenka}));
    EXPECT_FALSE(storeError().has_value());

    const QString stillHeld =
        QStringLiteral("Genka removed from this computer, but the local core still holds it until restart.");
    // A refusal in the reply and a failed status lead to the same result and message, since in
    // both cases the core may still hold the key.
    for (const QJsonObject &fault : {reply({{"ok", false}, {"error", "scope locked"}}), cannedWithStatus(503)}) {
        // Cleared in each round, so that the second fault has to set the message itself.
        s.connections().setLastError(std::nullopt);
        script({{kCredentials, fault}});
        EXPECT_EQ(awaitTask(s.removeFundamentalsKey(P::genka)), false) << "a refusal is not a removal";
        EXPECT_EQ(storeError(), stillHeld);
        EXPECT_TRUE(logged(QStringLiteral("error keys.remove.failed genka")));
    }
}
