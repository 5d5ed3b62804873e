// The Models pane over the fake core: connecting, replacing, making active and removing provider keys, with
// what lands in `.env`, in the keyring and at the core's runtime.config checked each time.

#include "SettingsTestSupport.h"
#include "support/Eventually.h"

#include "accounts/ConnectionsStore.h"
#include "app/kit/SecretRow.h"
#include "core/KeychainVault.h"
#include "pages/settings/models/ModelsPane.h"
#include "pages/settings/models/ModelsRules.h"
#include "support/Fill.h"
#include "support/PaintCounter.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <functional>

namespace quorvanta::test {
namespace {

const QString kOpenAIKey = QStringLiteral("sk-openai-0123456789abcdef");
const QString kGroqKey = QStringLiteral("gsk_groq_0123456789abcdef");
const QString kCustomUrl = QStringLiteral("https://llm-proxy.example.net/v1");

class ModelsPaneTest : public SettingsFixture
{
protected:
    // The state with a running core (which reports "anthropic" with "claude-sonnet-4-5" and a key) and the pane.
    ModelsPane &paneWithCore()
    {
        settingsState();
        EXPECT_TRUE(handCoreClient());
        EXPECT_TRUE(awaitTask(state->refresh()));
        EXPECT_EQ(state->connections().llm().providerName, QStringLiteral("anthropic"));
        return keep(new ModelsPane(*state));
    }

    // Runs an action of the pane to its end.
    void run(ModelsPane &, QCoro::Task<> action) { ASSERT_TRUE(awaitTask(std::move(action))); }

    QMap<QString, QString> env() const { return envFile().read(); }

    // The llm block of the last runtime.config the core was sent, and the llm keys it was told to drop.
    QJsonObject lastLlmValues() const
    {
        const QJsonArray set = lastBodyTo(QStringLiteral("/runtime/config")).value(QStringLiteral("set")).toArray();
        for (const auto &block : set)
            if (block.toObject().value(QStringLiteral("scope")).toString() == QStringLiteral("llm"))
                return block.toObject().value(QStringLiteral("values")).toObject();
        return {};
    }
    QJsonArray lastLlmDrop() const
    {
        return lastBodyTo(QStringLiteral("/runtime/config")).value(QStringLiteral("drop")).toObject().value(QStringLiteral("llm")).toArray();
    }
};

TEST_F(ModelsPaneTest, ConnectStoresTheKeyWritesEnvAndHandsItToTheCore)
{
    ModelsPane &pane = paneWithCore();
    auto *picker = child<QComboBox>(&pane, QStringLiteral("models.providerPicker"));
    auto *key = child<QLineEdit>(&pane, QStringLiteral("models.addingKey"));
    auto *connectButton = child<QPushButton>(&pane, QStringLiteral("models.connect"));
    ASSERT_TRUE(picker && key && connectButton);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("Choose\u2026"));
    EXPECT_EQ(picker->count(), 1 + 16) << "every entry but the running one";

    picker->setCurrentIndex(picker->findData(QStringLiteral("openai")));
    Q_EMIT picker->activated(picker->currentIndex());
    EXPECT_TRUE(key->isVisibleTo(&pane));
    key->setText(QStringLiteral("  \t "));
    EXPECT_FALSE(connectButton->isEnabled());
    key->setText(QStringLiteral("  ") + kOpenAIKey + QStringLiteral("\n"));
    ASSERT_TRUE(connectButton->isEnabled());

    const qsizetype before = countOf(QStringLiteral("/runtime/config"));
    run(pane, pane.connectProvider());
    EXPECT_EQ(pane.note(), QStringLiteral("OpenAI connected and made active."));
    EXPECT_TRUE(pane.noteOK());
    EXPECT_EQ(state->vault().llmKey(QStringLiteral("openai")), kOpenAIKey);
    const auto written = env();
    EXPECT_EQ(written.value(QStringLiteral("LLM_PROVIDER")), QStringLiteral("openai"));
    EXPECT_EQ(written.value(QStringLiteral("LLM_API_KEY")), kOpenAIKey);
    EXPECT_EQ(written.value(QStringLiteral("LLM_BASE_URL")), ProviderOption::lookup(QStringLiteral("openai")).baseUrl);
    EXPECT_EQ(written.value(QStringLiteral("LLM_MODEL")), ProviderOption::lookup(QStringLiteral("openai")).defaultModel);
    ASSERT_EQ(countOf(QStringLiteral("/runtime/config")), before + 1);
    EXPECT_EQ(lastLlmValues().value(QStringLiteral("LLM_API_KEY")).toString(), kOpenAIKey);
    EXPECT_TRUE(key->text().isEmpty());
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_TRUE(pane.connected().contains(QStringLiteral("openai")));
    ASSERT_NE(pane.row(QStringLiteral("openai")), nullptr);
    EXPECT_TRUE(pane.row(QStringLiteral("openai"))->keyStored());
}

TEST_F(ModelsPaneTest, MakingAProviderWithoutAKeyActiveLeavesNoOtherKeyBehind)
{
    ModelsPane &pane = paneWithCore();
    ASSERT_TRUE(state->envFile().set({{QStringLiteral("LLM_PROVIDER"), QStringLiteral("openai")},
                                      {QStringLiteral("LLM_API_KEY"), kOpenAIKey}}));
    run(pane, pane.makeActive(QStringLiteral("mistral")));
    EXPECT_TRUE(pane.noteOK()) << pane.note().value_or(QString()).toStdString();
    EXPECT_EQ(env().value(QStringLiteral("LLM_PROVIDER")), QStringLiteral("mistral"));
    EXPECT_FALSE(env().contains(QStringLiteral("LLM_API_KEY")));
    EXPECT_FALSE(lastLlmValues().contains(QStringLiteral("LLM_API_KEY")));
    EXPECT_TRUE(lastLlmDrop().contains(QStringLiteral("LLM_API_KEY")));
}

TEST_F(ModelsPaneTest, RemovingAProviderTakesItsKeyOutOfEnvAndTheKeyring)
{
    ModelsPane &pane = paneWithCore();
    ASSERT_TRUE(state->vault().saveLLMKey(kGroqKey, QStringLiteral("groq")));
    ASSERT_TRUE(state->envFile().set({{QStringLiteral("LLM_PROVIDER"), QStringLiteral("groq")},
                                      {QStringLiteral("LLM_API_KEY"), kGroqKey}}));
    run(pane, pane.removeProvider(QStringLiteral("groq")));
    EXPECT_EQ(pane.note(), QStringLiteral("Groq removed from this computer."));
    EXPECT_FALSE(state->vault().llmKey(QStringLiteral("groq")));
    EXPECT_FALSE(env().contains(QStringLiteral("LLM_API_KEY")));
    // The row goes once the keyring confirms the key is gone.
    EXPECT_TRUE(test::eventually([&] { return !pane.connected().contains(QStringLiteral("groq")); }));

    // The provider the core runs cannot be removed.
    run(pane, pane.removeProvider(QStringLiteral("anthropic")));
    EXPECT_EQ(pane.note(), QStringLiteral("Switch to another model before removing this one."));
    EXPECT_FALSE(pane.noteOK());
}

// The summary and the rows show what the keyring holds. A keyring that answers late (its unlock prompt open, or
// a slow Secret Service) is waited for off the UI thread: the pane paints meanwhile, the active row busy and the
// summary's key unknown, and the rows come with the answer. Removing a provider waits the same way, its row busy.
TEST_F(ModelsPaneTest, RowsWaitForALateKeyringWhileThePanePaints)
{
    settingsState();
    ASSERT_TRUE(handCoreClient());
    ASSERT_TRUE(awaitTask(state->refresh()));
    ASSERT_EQ(state->connections().llm().providerName, QStringLiteral("anthropic"));
    const QString service = QString::fromLatin1(KeychainVault::service);
    const QString anthropicKey = QStringLiteral("sk-ant-0123456789abcdef");
    // Stored by another program: the vault's cache has no answer.
    for (const auto &[provider, key] : {std::pair(QStringLiteral("anthropic"), anthropicKey), std::pair(QStringLiteral("groq"), kGroqKey)}) {
        (void)state->vault().remove(KeychainVault::llmAccount(provider));
        secrets->put(service, KeychainVault::llmAccount(provider), key.toUtf8());
    }

    secrets->holdCalls(20s);
    ModelsPane &pane = keep(new ModelsPane(*state));
    ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; }))
        << "the keyring was asked on the UI thread";
    SecretRow *active = pane.row(QStringLiteral("anthropic"));
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(repaints(active)) << "the pane stopped painting";
    EXPECT_TRUE(active->config().busy);
    EXPECT_FALSE(pane.connected().contains(QStringLiteral("groq")));
    auto *detail = child<QLabel>(&pane, QStringLiteral("models.summaryDetail"));
    const QString anthropic = ProviderOption::lookup(QStringLiteral("anthropic")).name;
    EXPECT_EQ(detail->text(), anthropic + QStringLiteral(" \u00b7 key \u2026"));

    secrets->releaseCalls();
    ASSERT_TRUE(test::eventually([&] { return pane.connected().contains(QStringLiteral("groq")); }))
        << "the answer never arrived";
    EXPECT_FALSE(active->config().busy);
    EXPECT_EQ(active->config().fingerprint, KeychainVault::mask(anthropicKey));
    EXPECT_EQ(detail->text(), ModelsRules::summaryDetail(anthropic, anthropicKey));
    ASSERT_NE(pane.row(QStringLiteral("groq")), nullptr);
    EXPECT_EQ(pane.row(QStringLiteral("groq"))->config().fingerprint, KeychainVault::mask(kGroqKey));

    secrets->holdCalls(20s);
    QCoro::Task<> removing = pane.removeProvider(QStringLiteral("groq"));
    ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; }))
        << "the key was removed on the UI thread";
    EXPECT_TRUE(repaints(active)) << "the pane stopped painting";
    EXPECT_TRUE(pane.row(QStringLiteral("groq"))->config().busy);
    EXPECT_FALSE(pane.note());

    secrets->releaseCalls();
    ASSERT_TRUE(awaitTask(std::move(removing)));
    EXPECT_EQ(pane.note(), QStringLiteral("Groq removed from this computer."));
    EXPECT_FALSE(secrets->peek(service, KeychainVault::llmAccount(QStringLiteral("groq"))));
    EXPECT_TRUE(test::eventually([&] { return !pane.connected().contains(QStringLiteral("groq")); }));
}

TEST_F(ModelsPaneTest, ACustomBaseUrlInEnvSurvivesSwitchAndKeyReplacement)
{
    settingsState();
    ASSERT_TRUE(state->envFile().set({{QStringLiteral("LLM_PROVIDER"), QStringLiteral("anthropic")},
                                      {QStringLiteral("LLM_BASE_URL"), kCustomUrl},
                                      {QStringLiteral("LLM_MODEL"), QStringLiteral("claude-sonnet-4-5")}}));
    ASSERT_TRUE(handCoreClient());
    ASSERT_TRUE(awaitTask(state->refresh()));
    ASSERT_TRUE(state->connections().llm().keySet);
    ModelsPane &pane = keep(new ModelsPane(*state));
    EXPECT_EQ(child<QLineEdit>(&pane, QStringLiteral("models.baseUrl"))->text(), kCustomUrl);
    EXPECT_TRUE(child<QPushButton>(&pane, QStringLiteral("models.useCatalogUrl"))->isVisibleTo(&pane));

    // The core runs a model outside the list: the picker holds the default, and Switch moves to it.
    EXPECT_EQ(pane.activeModel(), QStringLiteral("claude-haiku-4-5"));
    ASSERT_TRUE(child<QPushButton>(&pane, QStringLiteral("models.switch"))->isEnabled());
    run(pane, pane.applyModel(std::nullopt));
    EXPECT_TRUE(pane.noteOK());
    EXPECT_TRUE(pane.note()->startsWith(QStringLiteral("Stored to .env + keyring \u2713 (model: claude-haiku-4-5)  \u00b7  Probe: ")));
    EXPECT_EQ(env().value(QStringLiteral("LLM_BASE_URL")), kCustomUrl);
    EXPECT_EQ(lastLlmValues().value(QStringLiteral("LLM_BASE_URL")).toString(), kCustomUrl);

    // Replacing the active provider's key keeps the address and the model the core runs.
    run(pane, pane.replaceKey(QStringLiteral("anthropic"), QStringLiteral("sk-ant-new-0123456789abcdef")));
    EXPECT_EQ(pane.note(), QStringLiteral("Key replaced. The running core uses it now."));
    EXPECT_TRUE(pane.noteOK());
    EXPECT_EQ(env().value(QStringLiteral("LLM_BASE_URL")), kCustomUrl);
    EXPECT_EQ(env().value(QStringLiteral("LLM_MODEL")), state->connections().llm().model);
    EXPECT_EQ(lastLlmValues().value(QStringLiteral("LLM_API_KEY")).toString(), QStringLiteral("sk-ant-new-0123456789abcdef"));
}

TEST_F(ModelsPaneTest, SwitchingTheModelKeepsTheSameProvidersKeyKeptOnlyInEnv)
{
    const QString envOnly = QStringLiteral("sk-ant-env-only-0123456789");
    settingsState();
    ASSERT_TRUE(state->envFile().set({{QStringLiteral("LLM_PROVIDER"), QStringLiteral("anthropic")},
                                      {QStringLiteral("LLM_API_KEY"), envOnly}}));
    ASSERT_TRUE(handCoreClient());
    ASSERT_TRUE(awaitTask(state->refresh()));
    ModelsPane &pane = keep(new ModelsPane(*state));
    EXPECT_TRUE(test::eventually([&] {
        return child<QLabel>(&pane, QStringLiteral("models.summaryDetail"))->text().endsWith(QStringLiteral("key in .env"));
    }));
    run(pane, pane.applyModel(std::nullopt));
    EXPECT_TRUE(pane.noteOK());
    EXPECT_EQ(env().value(QStringLiteral("LLM_API_KEY")), envOnly);
    EXPECT_EQ(lastLlmValues().value(QStringLiteral("LLM_API_KEY")).toString(), envOnly);
    EXPECT_FALSE(lastLlmDrop().contains(QStringLiteral("LLM_API_KEY")));
}

TEST_F(ModelsPaneTest, AKeyReplacedForTheActiveProviderSaysWhatTheCoreDid)
{
    ModelsPane &pane = paneWithCore();
    script({{"POST /runtime/config", status(500)}});
    run(pane, pane.replaceKey(QStringLiteral("anthropic"), QStringLiteral("sk-ant-second-0123456789")));
    EXPECT_FALSE(pane.noteOK());
    EXPECT_TRUE(pane.note()->startsWith(QStringLiteral("Saved for the next start, but the running core kept its current model")))
        << pane.note()->toStdString();
    EXPECT_EQ(state->vault().llmKey(QStringLiteral("anthropic")), QStringLiteral("sk-ant-second-0123456789"));

    // Another provider's key: only the keyring changes.
    const auto envBefore = env();
    const qsizetype sent = countOf(QStringLiteral("/runtime/config"));
    run(pane, pane.replaceKey(QStringLiteral("groq"), kGroqKey));
    EXPECT_EQ(pane.note(), QStringLiteral("Groq key replaced."));
    EXPECT_EQ(env(), envBefore);
    EXPECT_EQ(countOf(QStringLiteral("/runtime/config")), sent);
}

TEST_F(ModelsPaneTest, WithoutARunningCoreAReplacedKeyWaitsForTheNextStart)
{
    settingsState();
    ModelsPane &pane = keep(new ModelsPane(*state));
    EXPECT_EQ(child<QLabel>(&pane, QStringLiteral("models.summaryTitle"))->text(), QStringLiteral("No model connected"));
    EXPECT_TRUE(test::eventually(
        [&] { return child<QLabel>(&pane, QStringLiteral("models.nothingConnected"))->isVisibleTo(&pane); }));
    EXPECT_FALSE(child<QWidget>(&pane, QStringLiteral("models.switch"))->isVisibleTo(&pane));
    ASSERT_TRUE(state->envFile().set({{QStringLiteral("LLM_PROVIDER"), QStringLiteral("openai")}}));
    state->connections().setLlm({QStringLiteral("openai"), QStringLiteral("gpt-5.5"), true});
    run(pane, pane.replaceKey(QStringLiteral("openai"), kOpenAIKey));
    EXPECT_EQ(pane.note(), QStringLiteral("Key replaced. The core uses it when it next starts."));
    EXPECT_EQ(env().value(QStringLiteral("LLM_API_KEY")), kOpenAIKey);
    EXPECT_EQ(env().value(QStringLiteral("LLM_MODEL")), QStringLiteral("gpt-5.5")) << "the running model stays";
}

TEST_F(ModelsPaneTest, RowsOfferMakeActiveAndRemoveOnlyWhereTheyApply)
{
    ModelsPane &pane = paneWithCore();
    ASSERT_TRUE(state->vault().saveLLMKey(kGroqKey, QStringLiteral("groq")));
    QFile marker(QDir(core.dataDir()).filePath(QStringLiteral("codex_auth.json")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    ASSERT_TRUE(awaitTask(state->refresh()));
    ASSERT_TRUE(pane.connected().contains(QStringLiteral("codex")));
    EXPECT_EQ(pane.connected(),
              (QStringList{QStringLiteral("codex"), QStringLiteral("anthropic"), QStringLiteral("groq")}));

    SecretRow *active = pane.row(QStringLiteral("anthropic"));
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->config().badge, QStringLiteral("ACTIVE"));
    EXPECT_FALSE(active->config().onRemove);
    EXPECT_EQ(active->config().accessory, nullptr);
    EXPECT_FALSE(active->keyStored()) << "its key is only at the core";
    EXPECT_TRUE(SecretRow::menuItems(active->config()).contains(QStringLiteral("Add key\u2026")));

    SecretRow *groq = pane.row(QStringLiteral("groq"));
    ASSERT_NE(groq, nullptr);
    EXPECT_TRUE(SecretRow::menuItems(groq->config()).contains(QStringLiteral("Remove key")));
    EXPECT_EQ(groq->config().subtitle, QStringLiteral("last used with openai/gpt-oss-120b"));
    ASSERT_NE(groq->config().accessory, nullptr);
    EXPECT_TRUE(groq->config().accessory->isEnabled());

    // The ChatGPT sign-in is no key the pane can remove: no "Remove key" that would leave the sign-in in place.
    SecretRow *codex = pane.row(QStringLiteral("codex"));
    ASSERT_NE(codex, nullptr);
    EXPECT_EQ(codex->config().fingerprint, QStringLiteral("signed in"));
    EXPECT_FALSE(SecretRow::menuItems(codex->config()).contains(QStringLiteral("Remove key")));
    EXPECT_FALSE(codex->config().reveal);
}

// A locked keyring whose unlock prompt the user cancels: the provider is connected and active (its key in .env),
// and the note says in red that the keyring did not keep the key, and why, instead of reporting a success.
TEST_F(ModelsPaneTest, AConnectWhoseKeyTheKeyringDidNotKeepSaysSoAndWhy)
{
    ModelsPane &pane = paneWithCore();
    ASSERT_TRUE(test::eventually([&] { return !pane.row(QStringLiteral("anthropic"))->config().busy; }));
    auto *picker = child<QComboBox>(&pane, QStringLiteral("models.providerPicker"));
    auto *key = child<QLineEdit>(&pane, QStringLiteral("models.addingKey"));
    ASSERT_TRUE(picker && key);
    picker->setCurrentIndex(picker->findData(QStringLiteral("zai_coding")));
    Q_EMIT picker->activated(picker->currentIndex());
    key->setText(kOpenAIKey);

    secrets->failNextCalls(1, SecretStoreError{SecretStoreError::Kind::locked, -1, {}});
    run(pane, pane.connectProvider());
    const QString name = ProviderOption::lookup(QStringLiteral("zai_coding")).name;
    EXPECT_EQ(pane.note(), name + QStringLiteral(" is active, but its key is only in the .env file: the keyring did "
                                                 "not keep it. The keyring stayed locked: its prompt was cancelled or not answered."));
    EXPECT_FALSE(pane.noteOK());
    EXPECT_EQ(env().value(QStringLiteral("LLM_PROVIDER")), QStringLiteral("zai_coding"));
    EXPECT_EQ(env().value(QStringLiteral("LLM_API_KEY")), kOpenAIKey);
    EXPECT_FALSE(secrets->peek(QString::fromLatin1(KeychainVault::service),
                               KeychainVault::llmAccount(QStringLiteral("zai_coding"))));

    // The same connect with the keyring keeping the key is a success again.
    picker->setCurrentIndex(picker->findData(QStringLiteral("openai")));
    Q_EMIT picker->activated(picker->currentIndex());
    key->setText(kOpenAIKey);
    run(pane, pane.connectProvider());
    EXPECT_EQ(pane.note(), QStringLiteral("OpenAI connected and made active."));
    EXPECT_TRUE(pane.noteOK());
}

// The outcome names the provider the card above names: what the core runs is read as soon as it took the new
// settings, before the note is told, not at the next poll; for a connect and for making another provider active.
TEST_F(ModelsPaneTest, TheNoteAndTheCardNameTheSameProvider)
{
    ModelsPane &pane = paneWithCore();
    ASSERT_TRUE(state->vault().saveLLMKey(kGroqKey, QStringLiteral("groq")));
    auto *detail = child<QLabel>(&pane, QStringLiteral("models.summaryDetail"));
    auto *title = child<QLabel>(&pane, QStringLiteral("models.summaryTitle"));
    ASSERT_TRUE(detail && title);

    auto *picker = child<QComboBox>(&pane, QStringLiteral("models.providerPicker"));
    picker->setCurrentIndex(picker->findData(QStringLiteral("openai")));
    Q_EMIT picker->activated(picker->currentIndex());
    child<QLineEdit>(&pane, QStringLiteral("models.addingKey"))->setText(kOpenAIKey);
    const struct
    {
        const char *name;
        std::function<QCoro::Task<>()> act;
        QString provider;
        QString note;
    } cases[] = {
        {"connect", [&] { return pane.connectProvider(); }, QStringLiteral("openai"),
         QStringLiteral("OpenAI connected and made active.")},
        {"make active", [&] { return pane.makeActive(QStringLiteral("groq")); }, QStringLiteral("groq"),
         QStringLiteral("Groq is now the research model.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ProviderOption entry = ProviderOption::lookup(c.provider);
        // From the hand-over on, the core reports the provider it was handed.
        QJsonObject taken = wireFixture(QStringLiteral("state.get"));
        taken.insert(QStringLiteral("llm"), QJsonObject{{"provider", c.provider}, {"model", entry.defaultModel}, {"key_set", true}});
        script({{"GET /state", reply(taken)}});
        QString detailAtNote;
        QString titleAtNote;
        auto watch = QObject::connect(&pane, &ModelsPane::actionFinished, [&] {
            detailAtNote = detail->text();
            titleAtNote = title->text();
        });
        run(pane, c.act());
        QObject::disconnect(watch);
        EXPECT_EQ(pane.note(), c.note);
        EXPECT_TRUE(detailAtNote.startsWith(entry.name + QStringLiteral(" \u00b7 key"))) << detailAtNote.toStdString();
        EXPECT_EQ(titleAtNote, entry.defaultModel);
    }
}

// A state read the poll asked before a switch, answering after the switch's own read, is dropped: the card keeps
// the provider the core was handed instead of stepping back to the former one.
TEST_F(ModelsPaneTest, AnOlderStateReadAnsweringLateNeverBringsTheFormerProviderBack)
{
    ModelsPane &pane = paneWithCore();
    ASSERT_TRUE(state->vault().saveLLMKey(kGroqKey, QStringLiteral("groq")));
    const QString former = state->connections().llm().providerName;
    ASSERT_NE(former, QStringLiteral("groq"));
    QJsonObject before = wireFixture(QStringLiteral("state.get"));
    QJsonObject taken = before;
    taken.insert(QStringLiteral("llm"), QJsonObject{{"provider", "groq"},
                                                    {"model", ProviderOption::lookup(QStringLiteral("groq")).defaultModel},
                                                    {"key_set", true}});
    // The poll's read answers late with the state from before the switch; the switch's read answers at once.
    script({{"GET /state", sequence({QJsonObject{{"delay", 1.0}, {"json", before}}, QJsonObject{{"json", taken}}})}});
    QCoro::Task<> polling = state->refresh();
    ASSERT_TRUE(test::eventually([&] { return controlCalls.started(QStringLiteral("/state")) >= 1; }));
    run(pane, pane.makeActive(QStringLiteral("groq")));
    ASSERT_EQ(state->connections().llm().providerName, QStringLiteral("groq"));
    ASSERT_TRUE(awaitTask(std::move(polling)));
    EXPECT_EQ(state->connections().llm().providerName, QStringLiteral("groq")) << "the late read stepped back";
}

// Each row has its own busy mark: an action of one provider that ends leaves another provider's action, still
// running, marked busy on its row.
TEST_F(ModelsPaneTest, EachRowKeepsItsOwnBusyMark)
{
    settingsState();
    ASSERT_TRUE(handCoreClient());
    ASSERT_TRUE(awaitTask(state->refresh()));
    ASSERT_TRUE(state->vault().saveLLMKey(kGroqKey, QStringLiteral("groq")));
    ASSERT_TRUE(state->vault().saveLLMKey(kOpenAIKey, QStringLiteral("openai")));
    ModelsPane &pane = keep(new ModelsPane(*state));
    ASSERT_TRUE(pane.row(QStringLiteral("groq")) && pane.row(QStringLiteral("openai")));

    // Making OpenAI active waits for the core; meanwhile Groq's key is replaced, which asks only the keyring.
    script({{"POST /runtime/config", QJsonObject{{"delay", 2.0}}}});
    QCoro::Task<> activating = pane.makeActive(QStringLiteral("openai"));
    EXPECT_TRUE(pane.busy(QStringLiteral("openai")));
    run(pane, pane.replaceKey(QStringLiteral("groq"), QStringLiteral("gsk_groq_second_0123456789")));
    EXPECT_EQ(pane.note(), QStringLiteral("Groq key replaced."));
    EXPECT_FALSE(pane.busy(QStringLiteral("groq")));
    EXPECT_FALSE(pane.row(QStringLiteral("groq"))->config().busy);
    EXPECT_TRUE(pane.busy(QStringLiteral("openai"))) << "Groq's action ending cleared OpenAI's busy mark";
    EXPECT_TRUE(pane.row(QStringLiteral("openai"))->config().busy);
    EXPECT_FALSE(child<QPushButton>(&pane, QStringLiteral("models.connect"))->isEnabled());

    ASSERT_TRUE(awaitTask(std::move(activating)));
    EXPECT_FALSE(pane.anyBusy());
    EXPECT_FALSE(pane.row(QStringLiteral("openai"))->config().busy);
}

// With the keyring refusing reads (locked, its prompt cancelled), typing in the model and base-URL fields does not
// ask it again at every keystroke, each of which could raise a new unlock prompt; the user's next action does.
// The model switched to is the one the Model ID field shows, however it came there with no key pressed (over the
// bus, or set by the application): Switch offers it and .env gets it.
TEST_F(ModelsPaneTest, TheModelSwitchedToIsTheOneTheFieldShowsHoweverItCame)
{
    ModelsPane &pane = paneWithCore();
    for (const Fill how : allFills) {
        SCOPED_TRACE(fillName(how));
        const QString model = QStringLiteral("custom-") + QString::fromStdString(fillName(how)).toLower();
        ASSERT_TRUE(fill(child<QLineEdit>(&pane, QStringLiteral("models.customModel")), model, how));
        EXPECT_TRUE(child<QPushButton>(&pane, QStringLiteral("models.switch"))->isEnabled());
        run(pane, pane.applyModel(std::nullopt));
        EXPECT_EQ(env().value(QStringLiteral("LLM_MODEL")), model);
    }
}

TEST_F(ModelsPaneTest, AFailedKeyringReadIsNotAskedAgainAtEveryKeystroke)
{
    settingsState();
    ASSERT_TRUE(handCoreClient());
    ASSERT_TRUE(awaitTask(state->refresh()));
    ASSERT_TRUE(state->connections().llm().keySet);
    (void)state->vault().remove(KeychainVault::llmAccount(QStringLiteral("anthropic"))); // nothing cached
    secrets->failNextCalls(1000, SecretStoreError{SecretStoreError::Kind::locked, 2, {}});
    ModelsPane &pane = keep(new ModelsPane(*state));
    ASSERT_TRUE(test::eventually([&] { return !pane.row(QStringLiteral("anthropic"))->config().busy; }));
    const int readsBefore = secrets->readCount();
    ASSERT_GT(readsBefore, 0);

    QTest::keyClicks(child<QLineEdit>(&pane, QStringLiteral("models.customModel")), QStringLiteral("my-model"));
    QTest::keyClicks(child<QLineEdit>(&pane, QStringLiteral("models.baseUrl")), QStringLiteral("/v2"));
    EXPECT_FALSE(QTest::qWaitFor([&] { return secrets->readCount() > readsBefore; }, 300))
        << secrets->readCount() - readsBefore << " keyring reads while typing";

    // The user acts: the keyring is asked again.
    secrets->failNextCalls(0, {});
    run(pane, pane.applyModel(std::nullopt));
    EXPECT_TRUE(test::eventually([&] { return secrets->readCount() > readsBefore; }));
}

TEST_F(ModelsPaneTest, Screenshots)
{
    settingsState();
    ASSERT_TRUE(handCoreClient());
    ASSERT_TRUE(awaitTask(state->refresh()));
    ASSERT_TRUE(state->connections().llm().keySet);
    ASSERT_TRUE(state->vault().saveLLMKey(kGroqKey, QStringLiteral("groq")));
    ASSERT_TRUE(state->vault().saveLLMKey(kOpenAIKey, QStringLiteral("openai")));
    shootAround(QStringLiteral("settings-models"), [&]() -> QWidget * {
        auto *pane = new ModelsPane(*state);
        pane->setNote(QStringLiteral("Groq key replaced."), true);
        return pane;
    });
    const QString name = ProviderOption::lookup(QStringLiteral("zai_coding")).name;
    const auto refused = ModelsRules::connectedWithoutKeyring(
        name, keyringLockedText(), ModelsRules::Note{name + QStringLiteral(" connected and made active."), true});
    shootAround(QStringLiteral("settings-models-keyring-refused"), [&]() -> QWidget * {
        auto *pane = new ModelsPane(*state);
        pane->setNote(refused.text, refused.ok);
        return pane;
    });
}

} // namespace
} // namespace quorvanta::test
