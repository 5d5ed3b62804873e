// The LLM provider, model and key: what `.env`, the keyring and a running core hold after each save.

#include "StateFixture.h"

#include <accounts/ConnectionsStore.h>
#include <core/LlmProviderCatalog.h>

#include <QSet>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

const QString kKey = QStringLiteral("LLM_API_KEY");

QJsonObject llmValues(const QJsonObject &runtimeBody)
{
    const QJsonArray set = runtimeBody.value(QStringLiteral("set")).toArray();
    if (set.size() != 1 || set.at(0).toObject().value(QStringLiteral("scope")).toString() != QLatin1String("llm"))
        return {};
    return set.at(0).toObject().value(QStringLiteral("values")).toObject();
}

QStringList droppedFromLlm(const QJsonObject &runtimeBody)
{
    QStringList names;
    for (const QJsonValue &v : runtimeBody.value(QStringLiteral("drop")).toObject().value(QStringLiteral("llm")).toArray())
        names << v.toString();
    return names;
}

} // namespace

class ModelKeys : public StateFixture
{
};

TEST_F(ModelKeys, SwitchingToAProviderWithoutAKeyTakesTheEarlierKeyOutOfEnvAndTheCore)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient());
    storeSecret(KeychainVault::llmAccount(QStringLiteral("openai")), QStringLiteral("sk-openai-0001"));

    ASSERT_EQ(awaitTask(s.activateModel(QStringLiteral("openai"), std::nullopt)), true);
    QMap<QString, QString> env = envFile().read();
    EXPECT_EQ(env.value(QStringLiteral("LLM_PROVIDER")), "openai");
    EXPECT_EQ(env.value(QStringLiteral("LLM_BASE_URL")), ProviderOption::lookup(QStringLiteral("openai")).baseUrl);
    EXPECT_EQ(env.value(QStringLiteral("LLM_MODEL")), "gpt-5.6-luna");
    EXPECT_EQ(env.value(kKey), "sk-openai-0001");

    // Anthropic has no stored key: its address must not go out beside OpenAI's key, here or at the core.
    ASSERT_EQ(awaitTask(s.activateModel(QStringLiteral("anthropic"), QStringLiteral("claude-opus-5"))), true);
    env = envFile().read();
    EXPECT_EQ(env.value(QStringLiteral("LLM_PROVIDER")), "anthropic");
    EXPECT_EQ(env.value(QStringLiteral("LLM_MODEL")), "claude-opus-5");
    EXPECT_FALSE(env.contains(kKey)) << "the earlier provider's key stayed in .env";

    // Back to a provider with a key: it returns everywhere.
    ASSERT_EQ(awaitTask(s.activateModel(QStringLiteral("openai"), std::nullopt)), true);
    EXPECT_EQ(envFile().read().value(kKey), "sk-openai-0001");

    const QList<QJsonObject> bodies = bodiesTo(QStringLiteral("/runtime/config"));
    ASSERT_EQ(bodies.size(), 3);
    EXPECT_EQ(llmValues(bodies[0]).value(kKey).toString(), "sk-openai-0001");
    EXPECT_FALSE(bodies[0].contains(QStringLiteral("drop")));
    EXPECT_EQ(llmValues(bodies[1]).value(QStringLiteral("LLM_PROVIDER")).toString(), "anthropic");
    EXPECT_FALSE(llmValues(bodies[1]).contains(kKey));
    EXPECT_EQ(droppedFromLlm(bodies[1]), QStringList{kKey}) << "the running core kept the earlier key";
    EXPECT_EQ(llmValues(bodies[2]).value(kKey).toString(), "sk-openai-0001");
    EXPECT_FALSE(bodies[2].contains(QStringLiteral("drop")));

    EXPECT_TRUE(logged(QStringLiteral("action llm.activate anthropic claude-opus-5")));
    EXPECT_TRUE(logged(QStringLiteral("action runtime.hydrate llm anthropic")));
    for (const QString &line : logLines())
        EXPECT_FALSE(line.contains(QStringLiteral("sk-openai"))) << line.toStdString();
}

TEST_F(ModelKeys, KeysAreTrimmedAlikeInTheKeyringEnvAndTheCore)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient());
    const struct
    {
        const char *provider;
        QString typed;
        QString stored; // empty: no key at all
    } rows[] = {
        {"openai", QStringLiteral("sk-live-1234\n"), QStringLiteral("sk-live-1234")},
        {"groq", QStringLiteral(" \tgsk_abc \r\n"), QStringLiteral("gsk_abc")},
        {"mistral", QStringLiteral(" \n\t "), QString()},
    };
    for (const auto &row : rows) {
        const QString provider = QString::fromLatin1(row.provider);
        ASSERT_EQ(awaitTask(s.saveLLMSettings(provider, QStringLiteral("m"), row.typed)), true) << row.provider;
        const QJsonObject sent = llmValues(bodiesTo(QStringLiteral("/runtime/config")).last());
        if (row.stored.isEmpty()) {
            EXPECT_FALSE(s.vault().hasLLMKey(provider)) << row.provider;
            EXPECT_FALSE(envFile().read().contains(kKey)) << row.provider;
            EXPECT_FALSE(sent.contains(kKey)) << row.provider;
        } else {
            EXPECT_EQ(s.vault().llmKey(provider), row.stored) << row.provider;
            EXPECT_EQ(envFile().read().value(kKey), row.stored) << row.provider;
            EXPECT_EQ(sent.value(kKey).toString(), row.stored) << row.provider << " reached the core untrimmed";
        }
    }
}

TEST_F(ModelKeys, SavingWithTheCoreStoppedWritesEnvAndSendsNothing)
{
    AppState &s = makeState();
    ASSERT_EQ(awaitTask(s.saveLLMSettings(QStringLiteral("deepseek"), QStringLiteral("deepseek-v4-pro"),
                                          QStringLiteral("sk-ds"))),
              true);
    EXPECT_EQ(envFile().read().value(QStringLiteral("LLM_MODEL")), "deepseek-v4-pro");
    EXPECT_TRUE(core.requests().isEmpty());
    EXPECT_FALSE(s.conn().lastError.has_value());
    EXPECT_TRUE(logged(QStringLiteral("action llm.save deepseek deepseek-v4-pro")));
    EXPECT_FALSE(logged(QStringLiteral("runtime.hydrate")));
    EXPECT_EQ(s.modelForProvider(QStringLiteral("deepseek")), "deepseek-v4-pro");
}

TEST_F(ModelKeys, CoreThatRefusesTheSettingsLeavesThemSavedWithAMessage)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient());
    const struct
    {
        QJsonObject script;
        const char *reason;
    } rows[] = {
        {cannedWithStatus(503), "Quorvanta is still processing the previous request. Retry shortly."},
        {reply({{"ok", false}, {"error", "llm scope is locked"}}), "llm scope is locked"},
    };
    for (const auto &row : rows) {
        script({{"/runtime/config", row.script}});
        ASSERT_EQ(awaitTask(s.saveLLMSettings(QStringLiteral("xai"), QStringLiteral("grok-4.5"), QStringLiteral("xai-1"))),
                  true);
        EXPECT_EQ(envFile().read().value(QStringLiteral("LLM_PROVIDER")), "xai");
        ASSERT_TRUE(s.conn().lastError.has_value());
        EXPECT_TRUE(s.conn().lastError->startsWith(
            QStringLiteral("Saved for the next start, but the running core kept its current model: ")));
        EXPECT_TRUE(s.conn().lastError->contains(QLatin1String(row.reason))) << s.conn().lastError->toStdString();
        EXPECT_TRUE(logged(QStringLiteral("error runtime.hydrate.failed")));
    }
}

TEST_F(ModelKeys, UnwritableEnvFailsTheSaveAndKeepsSetupOpen)
{
    AppState &s = makeState();
    ASSERT_TRUE(QDir(core.dataDir()).mkpath(QStringLiteral(".env"))) << "a folder where the file should be";

    EXPECT_EQ(awaitTask(s.completeSetup(QStringLiteral("openai"), QStringLiteral("gpt-5.5"), std::nullopt)), false);
    ASSERT_TRUE(s.conn().lastError.has_value());
    EXPECT_EQ(*s.conn().lastError, QStringLiteral("Could not update LLM settings: could not write %1 with owner-only "
                                                  "permissions: Is a directory")
                                       .arg(envFile().path()))
        << "the system's reason told";
    EXPECT_TRUE(logged(QStringLiteral("error llm.save.failed")));
    EXPECT_TRUE(s.shell().needsSetup);
    EXPECT_FALSE(defaults->contains(QStringLiteral("quorvanta.setupVersion")));
    EXPECT_EQ(s.modelForProvider(QStringLiteral("openai")), "gpt-5.5") << "the model is remembered before the write";
}

TEST_F(ModelKeys, CompletingSetupStoresTheVersionAndLeavesTheSetupScreen)
{
    AppState &s = makeState();
    ASSERT_TRUE(s.shell().needsSetup);
    ASSERT_EQ(awaitTask(s.completeSetup(ProviderOption::lookup(QStringLiteral("gemini")),
                                        QStringLiteral("gemini-2.5-pro"), QStringLiteral("AIza-k"))),
              true);
    EXPECT_FALSE(s.shell().needsSetup);
    EXPECT_EQ(defaults->value(QStringLiteral("quorvanta.setupVersion")).toString(), "1.0.0");
    EXPECT_EQ(s.shell().showProfileOnboarding, !s.providers().financialProfile.has_value());
}

TEST_F(ModelKeys, ModelChoiceFallsBackToTheCatalogueDefault)
{
    AppState &s = makeState();
    EXPECT_EQ(s.modelForProvider(QStringLiteral("kimi_coding")), "kimi-k2.7-code") << "nothing remembered";

    s.rememberModel(QStringLiteral("retired-model"), QStringLiteral("moonshot"));
    EXPECT_EQ(s.modelForProvider(QStringLiteral("moonshot")), "kimi-k2.6") << "no longer in the catalogue";

    s.rememberModel(QStringLiteral("kimi-k3"), QStringLiteral("moonshot"));
    EXPECT_EQ(s.modelForProvider(QStringLiteral("moonshot")), "kimi-k3");

    // A dictionary holding a non-text value reads as empty; the next remember replaces it whole.
    defaults->setValue(QStringLiteral("quorvanta.llm.modelByProvider"),
                       QVariantMap{{QStringLiteral("qwen"), QStringLiteral("qwen3.8-max")}, {QStringLiteral("xai"), 5}});
    EXPECT_EQ(s.modelForProvider(QStringLiteral("qwen")), "qwen3.6-flash");
    s.rememberModel(QStringLiteral("grok-4.3"), QStringLiteral("xai"));
    EXPECT_EQ(defaults->value(QStringLiteral("quorvanta.llm.modelByProvider")).toMap(),
              (QVariantMap{{QStringLiteral("xai"), QStringLiteral("grok-4.3")}}));

    // An id outside the catalogue is the fallback entry, OpenAI.
    ASSERT_EQ(awaitTask(s.activateModel(QStringLiteral("OpenAI"), std::nullopt)), true);
    EXPECT_EQ(envFile().read().value(QStringLiteral("LLM_PROVIDER")), "openai");
}

TEST_F(ModelKeys, ForgettingAKey)
{
    AppState &s = makeState();
    storeSecret(KeychainVault::llmAccount(QStringLiteral("anthropic")), QStringLiteral("sk-ant-1"));
    s.connections().setLlm({QStringLiteral("anthropic"), QStringLiteral("claude-opus-5"), true});

    EXPECT_EQ(awaitTask(s.forgetModelKey(QStringLiteral("anthropic"))), false);
    EXPECT_EQ(s.conn().lastError, QStringLiteral("Switch to another model before removing this one."));
    EXPECT_TRUE(s.vault().hasLLMKey(QStringLiteral("anthropic")));

    s.connections().setLlm({QStringLiteral("openai"), QStringLiteral("gpt-5.5"), true});
    EXPECT_EQ(awaitTask(s.forgetModelKey(QStringLiteral("anthropic"))), true);
    EXPECT_FALSE(s.vault().hasLLMKey(QStringLiteral("anthropic")));
    EXPECT_EQ(awaitTask(s.forgetModelKey(QStringLiteral("groq"))), true) << "a key that is not stored counts as removed";
    EXPECT_TRUE(logged(QStringLiteral("key llm.forget groq")));

    secrets->failNextCalls(1, SecretStoreError{SecretStoreError::Kind::status, 36, QStringLiteral("keyring is locked")});
    EXPECT_EQ(awaitTask(s.forgetModelKey(QStringLiteral("xai"))), false);
    ASSERT_TRUE(s.conn().lastError.has_value());
    EXPECT_EQ(*s.conn().lastError, QStringLiteral("Could not remove the xAI (Grok) key: keyring is locked"));
    EXPECT_TRUE(logged(QStringLiteral("error llm.forget.failed")));
}

TEST_F(ModelKeys, OldEnvKeyMovesIntoTheKeyringOnce)
{
    ASSERT_TRUE(envFile()
                    .set({{QStringLiteral("LLM_PROVIDER"), QStringLiteral("groq")},
                          {QStringLiteral("LLM_MODEL"), QStringLiteral("qwen3-32b")},
                          {kKey, QStringLiteral("gsk_old")}})
                    .has_value());
    AppState &s = makeState();
    ASSERT_TRUE(awaitTask(s.migrateVaultFromEnv()));
    EXPECT_EQ(s.vault().llmKey(QStringLiteral("groq")), QStringLiteral("gsk_old"));
    EXPECT_EQ(s.modelForProvider(QStringLiteral("groq")), "qwen3-32b");
    EXPECT_TRUE(logged(QStringLiteral("key llm.vault.migrated groq")));
    EXPECT_EQ(envFile().read().value(kKey), "gsk_old") << ".env is left as it was";

    ASSERT_TRUE(s.vault().remove(KeychainVault::llmAccount(QStringLiteral("groq"))).has_value());
    ASSERT_TRUE(awaitTask(s.migrateVaultFromEnv()));
    EXPECT_FALSE(s.vault().hasLLMKey(QStringLiteral("groq"))) << "the move is offered once per installation";
}

// An old key the keyring refuses stays in `.env` and is logged as the failure it is, with the keyring's reason.
TEST_F(ModelKeys, AnOldEnvKeyTheKeyringRefusesStaysInEnvAndIsLoggedAsAFailure)
{
    ASSERT_TRUE(envFile()
                    .set({{QStringLiteral("LLM_PROVIDER"), QStringLiteral("groq")}, {kKey, QStringLiteral("gsk_old")}})
                    .has_value());
    AppState &s = makeState();
    secrets->failNextCalls(8, SecretStoreError{SecretStoreError::Kind::status, 36, QStringLiteral("keyring is locked")});
    ASSERT_TRUE(awaitTask(s.migrateVaultFromEnv()));
    EXPECT_TRUE(logged(QStringLiteral("error llm.vault.migrate.failed groq: keyring is locked")));
    EXPECT_FALSE(logged(QStringLiteral("llm.vault.migrated")));
    EXPECT_EQ(envFile().read().value(kKey), "gsk_old") << "the key stays in .env";
}

TEST_F(ModelKeys, ChatGptSignIn)
{
    AppState &s = makeState();
    awaitTask(s.startCodexLogin());
    EXPECT_EQ(s.codex().codexSignInError, QStringLiteral("The core is still starting. Try again in a moment."));

    ASSERT_TRUE(handCoreClient());
    awaitTask(s.startCodexLogin());
    EXPECT_FALSE(s.codex().codexSignInError.has_value());
    EXPECT_EQ(s.codex().codexUserCode, QStringLiteral("WDJB-MJHT"));
    EXPECT_EQ(s.codex().codexVerificationURL, QUrl(QStringLiteral("https://auth.openai.com/codex/device")));

    script({{"/llm/codex/login", reply({{"ok", false}})}});
    awaitTask(s.startCodexLogin());
    EXPECT_EQ(s.codex().codexSignInError, QStringLiteral("OpenAI refused the sign-in request."));
    EXPECT_EQ(s.codex().codexUserCode, QStringLiteral("WDJB-MJHT")) << "a failure keeps the last code";

    script({{"/llm/codex/login", reply({{"ok", true}, {"user_code", "NEW-CODE"}, {"url", "javascript:alert(1)"}})}});
    awaitTask(s.startCodexLogin());
    EXPECT_EQ(s.codex().codexUserCode, QStringLiteral("NEW-CODE"));
    EXPECT_FALSE(s.codex().codexVerificationURL.has_value()) << "an unsafe link is never offered";

    script({{"/llm/codex/login", cannedWithStatus(500)}});
    awaitTask(s.startCodexLogin());
    ASSERT_TRUE(s.codex().codexSignInError.has_value());
    EXPECT_TRUE(s.codex().codexSignInError->startsWith(QStringLiteral("Could not reach the core: ")));
}

TEST_F(ModelKeys, CatalogueAgreesWithTheKeyringsProviderList)
{
    QStringList ids;
    QSet<QString> unique;
    QStringList signInOnly;
    for (const ProviderOption &option : ProviderOption::catalog()) {
        ids << option.id;
        unique.insert(option.id);
        EXPECT_TRUE(option.models.contains(option.defaultModel)) << option.id.toStdString();
        EXPECT_TRUE(option.baseUrl.startsWith(QStringLiteral("https://"))) << option.id.toStdString();
        if (option.keyHint.isEmpty())
            signInOnly << option.id;
    }
    EXPECT_EQ(ids, LlmProviderCatalog::ids()) << "the keyring walks the same providers in the same order";
    EXPECT_EQ(unique.size(), ids.size());
    EXPECT_EQ(signInOnly, QStringList{QStringLiteral("codex")});
    EXPECT_EQ(ProviderOption::lookup(QString()).id, "openai");
    EXPECT_EQ(ProviderOption::lookup(QStringLiteral("codex")).name, "ChatGPT (Codex subscription)");
}

// Every save to the keyring tells what the keyring did, and why when it did not keep the key: a model key it did
// not keep leaves the settings saved (the key in `.env` only) with the keyring's reason beside them; a market-data
// or broker key fails with it.
TEST_F(ModelKeys, ASaveTheKeyringDidNotKeepSaysWhy)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient());
    const QString service = QString::fromLatin1(KeychainVault::service);
    const struct
    {
        const char *name;
        SecretStoreError error;
        QString why;
    } refusals[] = {
        {"its prompt dismissed, nothing stored", {SecretStoreError::Kind::locked, -1, {}}, keyringLockedText()},
        {"left locked", {SecretStoreError::Kind::locked, 2, "Cannot create an item in a locked collection"},
         "The keyring stayed locked: its prompt was cancelled or not answered."},
        {"no keyring at all", {SecretStoreError::Kind::unavailable, 2, "no such name"}, noKeyringText()},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.name);
        secrets->failNextCalls(1, r.error);
        EXPECT_EQ(awaitTask(s.saveLLMSettings(QStringLiteral("openai"), QStringLiteral("gpt-5.5"),
                                              QStringLiteral("sk-openai-1"))),
                  true);
        ASSERT_TRUE(s.lastLLMKeyringFailure());
        EXPECT_EQ(s.lastLLMKeyringFailure()->message(), r.why);
        EXPECT_EQ(envFile().read().value(kKey), QStringLiteral("sk-openai-1"));
        EXPECT_FALSE(secrets->peek(service, KeychainVault::llmAccount(QStringLiteral("openai"))));

        secrets->failNextCalls(1, r.error);
        EXPECT_EQ(awaitTask(s.saveFundamentalsKey(QStringLiteral("genka-1"), KeychainVault::DataProvider::genka)),
                  false);
        EXPECT_EQ(s.connections().lastError(), QStringLiteral("Genka: ") + r.why);

        secrets->failNextCalls(1, r.error);
        QMap<QString, QString> typed;
        typed.insert(QStringLiteral("api_key"), QStringLiteral("kite-key-1"));
        EXPECT_EQ(awaitTask(s.connections().saveKiteCredentials(typed, ConnectionScope::readOnly)), false);
        EXPECT_EQ(s.connections().lastError(), QStringLiteral("Could not save Zerodha Kite keys: ") + r.why);
    }

    // A save the keyring kept leaves no reason behind.
    EXPECT_EQ(awaitTask(s.saveLLMSettings(QStringLiteral("openai"), QStringLiteral("gpt-5.5"),
                                          QStringLiteral("sk-openai-2"))),
              true);
    EXPECT_FALSE(s.lastLLMKeyringFailure());
    EXPECT_EQ(secrets->peek(service, KeychainVault::llmAccount(QStringLiteral("openai"))), QByteArray("sk-openai-2"));
}

// A key replaced or removed may still turn up in a later line (an error that quotes it, a stale setting): it is
// scrubbed from the log like the keys stored now.
TEST_F(ModelKeys, KeysReplacedOrRemovedStayScrubbedFromTheLog)
{
    AppState &s = makeState();
    // Plain words: only the vault's own list can scrub them (no pattern of a token matches).
    const QString first = QStringLiteral("firstkeyword");
    const QString second = QStringLiteral("secondkeyword");
    const QString genka = QStringLiteral("removedkeyword");
    ASSERT_EQ(awaitTask(s.saveLLMSettings(QStringLiteral("openai"), QStringLiteral("gpt-5.5"), first)), true);
    ASSERT_EQ(awaitTask(s.saveLLMSettings(QStringLiteral("openai"), QStringLiteral("gpt-5.5"), second)), true);
    ASSERT_TRUE(s.vault().saveProviderKey(genka, KeychainVault::DataProvider::genka));
    ASSERT_EQ(awaitTask(s.removeFundamentalsKey(KeychainVault::DataProvider::genka)), true);

    s.eventLog().log(AppLogCategory::error, QStringLiteral("test.quote"), first + u' ' + second + u' ' + genka);
    const QString line = logLines().constLast();
    EXPECT_TRUE(line.contains(QStringLiteral("test.quote"))) << line.toStdString();
    for (const QString &secret : {first, second, genka})
        EXPECT_FALSE(line.contains(secret)) << secret.toStdString() << " in " << line.toStdString();
}
