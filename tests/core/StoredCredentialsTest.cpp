/*
 * Checks how KeychainVault saves, masks, exports and deletes stored keys, using an in-memory
 * secret store. The fixture gives each test a fresh store, a vault over it and a settings file
 * that holds the list of paused accounts. Keys go in through the vault's save calls or straight
 * into the store under the vault's service name, and results are read through the vault or by
 * peeking at the store. Failures are armed for a number of coming store calls, so the order of the
 * vault's calls decides which account is hit.
 */
#include <core/CredentialField.h>
#include <core/KeychainVault.h>
#include <core/LlmProviderCatalog.h>
#include <core/SettingsStore.h>

#include <platform/MemorySecretStore.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvanta;
using Provider = KeychainVault::DataProvider;

namespace {

const QString storedVaultService = QString::fromLatin1(KeychainVault::service);
const QString bullets4 = QString(4, QChar(0x2022));

class StoredCredentialsTest : public ::testing::Test
{
protected:
    // Member order matters: the settings path comes from dir and the vault is built from store, so
    // both must be declared first. Destruction runs in reverse, so the settings object is gone
    // before its directory is removed.
    QTemporaryDir dir;
    SettingsStore defaults{dir.filePath("defaults.ini"), QSettings::IniFormat};
    std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
    KeychainVault vault{store};

    // Bypasses the vault, so a test can store what a save would trim or skip, such as an empty
    // value.
    void put(const QString &account, const QByteArray &value) { store->put(storedVaultService, account, value); }
};

} // namespace

TEST_F(StoredCredentialsTest, SavesTrimmedKeysAndIgnoresBlankOnes)
{
    ASSERT_TRUE(vault.saveLLMKey("  sk-abc\n", "openai").has_value());
    EXPECT_EQ(store->peek(storedVaultService, "llm.openai.api_key"), std::optional<QByteArray>("sk-abc"));
    // Saving only blanks succeeds but writes nothing, so the earlier key survives. That is why
    // writeCount below is 2 after three saves.
    ASSERT_TRUE(vault.saveLLMKey(" \t\n", "openai").has_value());
    EXPECT_EQ(vault.llmKey("openai"), std::optional<QString>("sk-abc"));

    ASSERT_TRUE(vault.saveProviderKey("\tgk-1 ", Provider::genka).has_value());
    EXPECT_EQ(store->peek(storedVaultService, "provider.genka.api_key"), std::optional<QByteArray>("gk-1"));
    EXPECT_EQ(store->writeCount(), 2);

    store->failNextCalls(1, {SecretStoreError::Kind::status, 9, {}});
    EXPECT_FALSE(vault.saveProviderKey("x", Provider::indianAPI).has_value());
}

TEST_F(StoredCredentialsTest, MasksShowOnlyTheEndsOfLongKeys)
{
    struct Case
    {
        QString key;
        QString mask;
    };
    // Three leading characters, 12 bullets and four trailing characters make 19 whatever the key's
    // length: keys of 16 and 44 characters get masks of equal size, so the mask does not give the
    // length away. Up to 15 characters, only four bullets appear.
    const QString b12(12, QChar(0x2022));
    const QList<Case> cases{
        {"", bullets4},
        {"abcdefg", bullets4},
        {"abcdefgh", bullets4},
        {"abcdefghijklmno", bullets4},
        {"abcdefghijklmnop", "abc" + b12 + "mnop"},
        {"sk-proj-0123456789abcdefghijklmnopqrstuvwxyz", "sk-" + b12 + "wxyz"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(KeychainVault::mask(c.key), c.mask) << c.key.toStdString();
        if (c.key.size() >= 16) {
            EXPECT_EQ(c.mask.size(), 19);
        }
    }

    EXPECT_EQ(vault.maskedProviderKey(Provider::indianAPI), std::nullopt);
    put("provider.genka.api_key", "");
    EXPECT_EQ(vault.maskedProviderKey(Provider::genka), bullets4) << "an empty stored key still masks";
    EXPECT_FALSE(vault.hasProviderKey(Provider::genka)) << "but does not count as present";

    EXPECT_EQ(vault.maskedKiteKey(), std::nullopt);
    // This key has exactly 16 characters, the shortest length at which the ends are shown.
    put("venue.zerodhaKite.api_key", "kiteapikey123456");
    EXPECT_EQ(KeychainVault(store).maskedKiteKey(), "kit" + b12 + "3456");
}

TEST_F(StoredCredentialsTest, PausedProvidersStayOutOfTheCoreEnvironment)
{
    put("provider.indianAPI.api_key", "ia-key");
    put("provider.genka.api_key", "gk-key");
    using Env = KeychainVault::Environment;
    EXPECT_EQ(vault.providerEnvironment(KeychainVault::pausedKeys(defaults)),
              (Env{{"FUNDAMENTALS_INDIANAPI_API_KEY", "ia-key"}, {"FUNDAMENTALS_GENKA_API_KEY", "gk-key"}}));

    KeychainVault::setProviderEnabled(defaults, false, "venue.zerodhaKite");
    KeychainVault::setProviderEnabled(defaults, false, "provider.genka");
    KeychainVault::setProviderEnabled(defaults, false, "provider.genka");
    // The list comes out sorted although the broker was paused first, and pausing genka twice
    // leaves one entry.
    EXPECT_EQ(defaults.value("quorvanta.keys.disabled").toStringList(),
              (QStringList{"provider.genka", "venue.zerodhaKite"}));
    EXPECT_EQ(vault.providerEnvironment(KeychainVault::pausedKeys(defaults)), (Env{{"FUNDAMENTALS_INDIANAPI_API_KEY", "ia-key"}}));

    KeychainVault::setProviderEnabled(defaults, true, "provider.genka");
    EXPECT_EQ(KeychainVault::pausedKeys(defaults), QStringList{"venue.zerodhaKite"});
    EXPECT_EQ(vault.providerEnvironment(KeychainVault::pausedKeys(defaults)).size(), 2);

    store->failNextCalls(1, {SecretStoreError::Kind::status, 3, {}});
    // Only the broker is paused by now, so both providers are read. The indianAPI key is read
    // first and takes the single armed failure, which leaves genka.
    KeychainVault fresh(store);
    EXPECT_EQ(fresh.providerEnvironment(KeychainVault::pausedKeys(defaults)), (Env{{"FUNDAMENTALS_GENKA_API_KEY", "gk-key"}}))
        << "an unreadable key skips its provider";
}

TEST_F(StoredCredentialsTest, PartialBrokerCredentials)
{
    put("venue.zerodhaKite.api_key", "key");
    put("venue.zerodhaKite.api_secret", "secret");
    put("venue.zerodhaKite.access_token", "");
    EXPECT_FALSE(vault.kiteCredentialsComplete());
    // An empty token counts as not stored, both here and in the reveal text below.
    EXPECT_EQ(vault.storedKiteFields(), (QSet<QString>{"api_key", "api_secret"}));
    EXPECT_EQ(vault.kiteShareableValues(), (QMap<QString, QString>{{"api_key", "key"}}));
    EXPECT_EQ(vault.kiteCoreEnvironment(), (KeychainVault::Environment{{"PORTFOLIO_KITE_API_KEY", "key"}}));
    EXPECT_EQ(vault.kiteRevealText(), "api_key = key\napi_secret = secret\naccess_token = (not stored)");

    put("venue.zerodhaKite.access_token", "tok");
    KeychainVault fresh(store);
    EXPECT_TRUE(fresh.kiteCredentialsComplete());
    EXPECT_EQ(fresh.kiteCoreEnvironment(), (KeychainVault::Environment{{"PORTFOLIO_KITE_API_KEY", "key"},
                                                                       {"PORTFOLIO_KITE_ACCESS_TOKEN", "tok"}}))
        << "the API secret is never handed on";
}

TEST_F(StoredCredentialsTest, DeletingBrokerCredentials)
{
    EXPECT_TRUE(vault.deleteKiteCredentials().has_value()) << "nothing stored is not an error";

    for (const auto &field : CredentialField::zerodhaKite())
        put(KeychainVault::kiteAccount(field.key), "v");
    put("venue.zerodhaKite.pinned_user_id", "AB1234");
    store->failNextCalls(1, {SecretStoreError::Kind::status, 11, {}});
    const auto failed = vault.deleteKiteCredentials();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().code, 11);
    // The first deletion made three removals, one per broker field, and the failed one brings the
    // count to 4.
    EXPECT_EQ(store->removeCount(), 4) << "the first error stops the sequence";

    ASSERT_TRUE(vault.deleteKiteCredentials().has_value());
    EXPECT_TRUE(vault.storedKiteFields().isEmpty());
    // The pinned user id is not one of the broker fields, so deletion leaves it in place.
    EXPECT_EQ(store->peek(storedVaultService, "venue.zerodhaKite.pinned_user_id"), std::optional<QByteArray>("AB1234"));
}

TEST_F(StoredCredentialsTest, LlmProvidersInCatalogueOrder)
{
    ASSERT_EQ(LlmProviderCatalog::ids().size(), 17);
    put("llm.together.api_key", "t");
    put("llm.codex.api_key", "c");
    put("llm.groq.api_key", "");
    put("llm.anthropic.api_key", "a");
    store->failNextCalls(1, {SecretStoreError::Kind::status, 1, {}}); // the first read (codex) fails
    // The keys were stored in another order but are listed in the catalogue's. A failed read drops
    // codex from this answer only: the next call reads it again and lists it.
    EXPECT_EQ(vault.providersWithLLMKeys(), (QStringList{"anthropic", "together"}));
    EXPECT_EQ(vault.providersWithLLMKeys(), (QStringList{"codex", "anthropic", "together"}));
    EXPECT_TRUE(vault.hasLLMKey("codex"));
    EXPECT_FALSE(vault.hasLLMKey("groq"));
}

TEST_F(StoredCredentialsTest, StoredSecretsCoverEveryAccount)
{
    put("llm.openai.api_key", "sk-openai");
    put("provider.indianAPI.api_key", "ia");
    put("venue.zerodhaKite.api_secret", "kite-secret");
    put("auth.session", "session-token");
    put("llm.groq.api_key", "");
    // LLM keys come first, then data providers, broker fields and the session. The empty groq
    // value is left out.
    EXPECT_EQ(vault.storedSecrets(), (QStringList{"sk-openai", "ia", "kite-secret", "session-token"}));
}
