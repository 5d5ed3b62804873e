// What the four status tiles say: the keys summary from the keyring and the paused list, the account, the model
// and the core.
#include "accounts/BrokerConnection.h"
#include "core/KeychainVault.h"
#include "core/SettingsStore.h"
#include "pages/settings/SettingsPageRules.h"

#include <platform/MemorySecretStore.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvanta;

namespace {

// Fixes the wording at its edges. Only zero and zero turns into words; a paused count of zero
// drops its part of the text, while an active count of zero stays once something is paused, so 0
// and 2 reads "0 active · 2 paused".
TEST(SettingsTiles, KeysSummaryTexts)
{
    struct Case
    {
        int active, paused;
        const char *text;
    };
    const Case cases[] = {
        {0, 0, "none stored"},
        {2, 0, "2 active"},
        {1, 1, "1 active \u00b7 1 paused"},
        {0, 2, "0 active \u00b7 2 paused"},
        {3, 0, "3 active"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SettingsTiles::keysSummary(c.active, c.paused), QString::fromUtf8(c.text)) << c.active << ' ' << c.paused;
}

// The keyring's answers as the vault gives them: a failed read is no key.
SettingsTiles::StoredLookup readFrom(KeychainVault &vault)
{
    // The lambda keeps a reference to the vault, so the vault has to outlive the lookup. The
    // callers below use it up within one expression.
    return [&vault](const QString &account) -> std::optional<bool> {
        const auto value = vault.read(account);
        // Three tests in order: the read went through, it found a value, the value is not empty.
        // Failing one gives false, not nullopt, so a lookup made here never says "not answered
        // yet"; KeysWithAnswersStillMissing builds its own lookup for that.
        return value && *value && !(*value)->isEmpty();
    };
}

// A vault over an in-memory store, with helpers that fill it. Tests store keys first and then ask
// tile(), which reads the vault afresh through a new lookup on each call.
class StoredKeys : public ::testing::Test
{
protected:
    // Has to come before the settings object, whose initialiser asks it for a path. Members go in
    // reverse order, so the settings are gone before the folder is removed.
    QTemporaryDir dir;
    SettingsStore defaults{dir.filePath(QStringLiteral("d.ini")), QSettings::IniFormat};
    // Kept by the fixture as well as handed to the vault, so that a test can write behind the
    // vault's back, make calls fail, or put a second vault over the same contents.
    std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
    KeychainVault vault{store};

    // The assertion leaves only this helper when a write fails; the test records the failure and
    // runs on.
    void put(const QString &account, const QString &value) { ASSERT_TRUE(vault.write(value, account)); }
    void putProvider(KeychainVault::DataProvider p) { put(KeychainVault::providerAccount(p), QStringLiteral("pk-1234567890abcdef")); }
    void putBroker(bool withToken)
    {
        put(KeychainVault::kiteAccount(QStringLiteral("api_key")), QStringLiteral("kiteapikey123"));
        put(KeychainVault::kiteAccount(QStringLiteral("api_secret")), QStringLiteral("kitesecret456"));
        if (withToken)
            put(KeychainVault::kiteAccount(QStringLiteral("access_token")), QStringLiteral("tok789"));
    }
    TileStatus tile(QSet<QString> paused = {})
    {
        // The whole path from store to tile: lookup, counts, then text and colour. The paused set
        // holds enablement ids such as "provider.genka", not the account names the vault stores
        // under.
        return SettingsTiles::keys(SettingsTiles::countStoredKeys(readFrom(vault), paused));
    }
};

TEST_F(StoredKeys, NothingStoredReadsNoneInTheTertiaryColour)
{
    EXPECT_EQ(tile(), (TileStatus{QStringLiteral("none stored"), ThemeColor::inkMuted}));
}

TEST_F(StoredKeys, OneActiveOnePausedIsGreen)
{
    putProvider(KeychainVault::DataProvider::indianAPI);
    putProvider(KeychainVault::DataProvider::genka);
    EXPECT_EQ(tile({KeychainVault::enablementId(KeychainVault::DataProvider::genka)}),
              (TileStatus{QStringLiteral("1 active \u00b7 1 paused"), ThemeColor::ok}));
}

TEST_F(StoredKeys, PausedKeysStillGiveGreen)
{
    putProvider(KeychainVault::DataProvider::indianAPI);
    putProvider(KeychainVault::DataProvider::genka);
    // The ids are spelled out here, where the test before asks enablementId for one, so a change
    // in their spelling shows. Stored keys keep the tile green even when none is active.
    EXPECT_EQ(tile({QStringLiteral("provider.indianAPI"), QStringLiteral("provider.genka")}),
              (TileStatus{QStringLiteral("0 active \u00b7 2 paused"), ThemeColor::ok}));
}

TEST_F(StoredKeys, BrokerWithoutTodaysTokenDoesNotCount)
{
    putBroker(false);
    EXPECT_EQ(tile(), (TileStatus{QStringLiteral("none stored"), ThemeColor::inkMuted}));
    // The key and the secret are there and the token was read as absent, so the answer is a firm
    // false and not nullopt.
    EXPECT_EQ(SettingsTiles::brokerKeysStored(readFrom(vault)), false);
}

TEST_F(StoredKeys, EverythingStoredReadsThreeActive)
{
    putBroker(true);
    putProvider(KeychainVault::DataProvider::indianAPI);
    putProvider(KeychainVault::DataProvider::genka);
    // Five accounts are filled, but the broker's three credentials count as one, which gives 1 + 2
    // = 3. Pausing the broker then moves one from active to paused.
    EXPECT_EQ(tile(), (TileStatus{QStringLiteral("3 active"), ThemeColor::ok}));
    EXPECT_EQ(tile({QStringLiteral("venue.zerodhaKite")}).value, QStringLiteral("2 active \u00b7 1 paused"));
}

TEST_F(StoredKeys, EmptyValueOrFailedReadCountsAsAbsent)
{
    put(KeychainVault::providerAccount(KeychainVault::DataProvider::indianAPI), QString());
    EXPECT_EQ(tile().value, QStringLiteral("none stored"));

    KeychainVault fresh(store); // no read cache yet
    // Written straight into the store, so neither vault has seen the value. Without the failures
    // queued next, this key would make the tile read "1 active".
    store->put(QString::fromLatin1(KeychainVault::service), KeychainVault::providerAccount(KeychainVault::DataProvider::genka),
               "pk-abcdef");
    store->failNextCalls(100, SecretStoreError{});
    EXPECT_EQ(SettingsTiles::keys(SettingsTiles::countStoredKeys(readFrom(fresh), {})).value, QStringLiteral("none stored"));
}

// While the keyring has not answered for an account the tile shows no count, unless an answer already known
// settles it: the broker counts only with all three credentials, so one known missing is enough.
TEST(SettingsTiles, KeysWithAnswersStillMissing)
{
    const QString missing = KeychainVault::kiteAccount(QStringLiteral("api_secret"));
    const QString genka = KeychainVault::providerAccount(KeychainVault::DataProvider::genka);
    const struct
    {
        const char *name;
        // Wins over absent, since the lookup below tests it first.
        QSet<QString> unknown; // accounts without an answer yet; every other one is stored
        QSet<QString> absent;
        std::optional<bool> broker;
        const char *tile;
    } cases[] = {
        {"every answer in", {}, {}, true, "3 active"},
        {"a provider not answered", {genka}, {}, true, "\u2026"},
        {"a broker field not answered", {missing}, {}, std::nullopt, "\u2026"},
        {"a broker field known missing", {KeychainVault::kiteAccount(QStringLiteral("access_token"))}, {missing},
         false, "2 active"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsTiles::StoredLookup lookup = [&c](const QString &account) -> std::optional<bool> {
            if (c.unknown.contains(account))
                return std::nullopt;
            return !c.absent.contains(account);
        };
        // In the last row the token has no answer, but the secret is known to be missing: the
        // broker is settled as false, and the two stored providers give "2 active". In the second
        // row the broker is known, yet the open provider still holds the count back.
        EXPECT_EQ(SettingsTiles::brokerKeysStored(lookup), c.broker);
        EXPECT_EQ(SettingsTiles::keys(SettingsTiles::countStoredKeys(lookup, {})).value, QString::fromUtf8(c.tile));
    }
}

TEST(SettingsTiles, AccountModelAndCore)
{
    EXPECT_EQ(SettingsTiles::account(true, QStringLiteral("Asha")), (TileStatus{QStringLiteral("Asha"), ThemeColor::ok}));
    // The name is ignored once signed out, even when one is passed.
    EXPECT_EQ(SettingsTiles::account(false, QStringLiteral("Asha")),
              (TileStatus{QStringLiteral("signed out"), ThemeColor::inkMuted}));

    // The flag decides before the names do: with false, a provider and a model that are both
    // filled in still read "none".
    EXPECT_EQ(SettingsTiles::model({QStringLiteral("openai"), QStringLiteral("gpt-4.1"), false}),
              (TileStatus{QStringLiteral("none"), ThemeColor::danger}));
    EXPECT_EQ(SettingsTiles::model({}), (TileStatus{QStringLiteral("none"), ThemeColor::danger}));
    EXPECT_EQ(SettingsTiles::model({QStringLiteral("openai"), QStringLiteral("gpt-4.1"), true}),
              (TileStatus{QStringLiteral("gpt-4.1"), ThemeColor::ok}));
    // With no model name the tile falls back to the provider's.
    EXPECT_EQ(SettingsTiles::model({QStringLiteral("openai"), QString(), true}),
              (TileStatus{QStringLiteral("openai"), ThemeColor::ok}));

    EXPECT_EQ(SettingsTiles::core(StateConn::disconnected), (TileStatus{QStringLiteral("offline"), ThemeColor::danger}));
    EXPECT_EQ(SettingsTiles::core(StateConn::connecting), (TileStatus{QStringLiteral("starting\u2026"), ThemeColor::warn}));
    EXPECT_EQ(SettingsTiles::core(StateConn::connected), (TileStatus{QStringLiteral("running"), ThemeColor::ok}));
    EXPECT_EQ(SettingsTiles::core(StateConn::exhausted),
              (TileStatus{QStringLiteral("restart needed"), ThemeColor::danger}));
}

} // namespace
