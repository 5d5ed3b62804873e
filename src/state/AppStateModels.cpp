// The LLM provider, model and key: the core's LLM settings in `.env`, each provider's key in the keyring, the
// model remembered per provider, the hand-over to a running core, the one-time move of an old `.env` key into
// the keyring, the ChatGPT sign-in and the end of first-run setup.

#include "state/AppState.h"
#include "state/AppStateShared.h"

#include "accounts/ConnectionsStore.h"
#include "accounts/KeyringThread.h"
#include "core/SettingsStore.h"
#include "model/SafeExternalURL.h"

#include <QPointer>
#include <QVariantMap>

namespace quorvanta {

namespace {

constexpr auto kModelByProviderKey = "quorvanta.llm.modelByProvider";
constexpr auto kVaultMigratedKey = "quorvanta.llm.vaultMigrated";
using stateshared::kSetupVersionKey;

const QString kProviderName = QStringLiteral("LLM_PROVIDER");
const QString kBaseUrlName = QStringLiteral("LLM_BASE_URL");
const QString kModelName = QStringLiteral("LLM_MODEL");
const QString kKeyName = QStringLiteral("LLM_API_KEY");
const QString kLlmScope = QStringLiteral("llm");

// The remembered models; a missing setting, or one holding anything but texts, reads as empty.
QMap<QString, QString> rememberedModels(const SettingsStore &defaults)
{
    const QVariant stored = defaults.value(QLatin1StringView(kModelByProviderKey));
    if (stored.typeId() != QMetaType::QVariantMap)
        return {};
    QMap<QString, QString> models;
    const QVariantMap map = stored.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return {};
        models.insert(it.key(), it.value().toString());
    }
    return models;
}

// The core's LLM settings; the key only when there is one.
QMap<QString, QString> llmSettings(const ProviderOption &provider, const QString &model, const QString &key)
{
    QMap<QString, QString> values{{kProviderName, provider.id}, {kBaseUrlName, provider.baseUrl}, {kModelName, model}};
    if (!key.isEmpty())
        values.insert(kKeyName, key);
    return values;
}

// Every path trims a key the same way, so the core holds exactly what the keyring and `.env` hold.
QString trimmedKey(const std::optional<QString> &key)
{
    return key ? key->trimmed() : QString();
}

} // namespace

QString AppState::modelForProvider(const QString &providerId) const
{
    const ProviderOption provider = ProviderOption::lookup(providerId);
    const QString remembered = rememberedModels(*m_defaults).value(providerId);
    return provider.models.contains(remembered) ? remembered : provider.defaultModel;
}

void AppState::rememberModel(const QString &model, const QString &providerId)
{
    QMap<QString, QString> models = rememberedModels(*m_defaults);
    models.insert(providerId, model);
    QVariantMap stored;
    for (auto it = models.cbegin(); it != models.cend(); ++it)
        stored.insert(it.key(), it.value());
    m_defaults->setValue(QLatin1StringView(kModelByProviderKey), stored);
}

QString AppState::llmBaseUrl(const QString &providerId) const
{
    const ProviderOption provider = ProviderOption::lookup(providerId);
    const QMap<QString, QString> env = m_env.read();
    const QString written = env.value(kBaseUrlName).trimmed();
    if (env.value(kProviderName) == provider.id && !written.isEmpty())
        return written;
    return provider.baseUrl;
}

QCoro::Task<bool> AppState::activateModel(QString providerId, std::optional<QString> model)
{
    ProviderOption provider = ProviderOption::lookup(providerId);
    provider.baseUrl = llmBaseUrl(provider.id); // a custom address for this provider is kept
    const QString chosen = model ? *model : modelForProvider(providerId);
    QPointer<AppState> self(this);
    // The key's read and the save it leads to are one change, open until the save has ended: a quit meanwhile waits
    // for it (within its bound), so `.env` gets the chosen provider, or the process ends before it is shown chosen.
    KeyringChange change = m_keyringThread->change();
    auto reading = change.read(
        m_vault, [](const KeychainVault &vault, const QString &id) { return vault.llmKey(id); }, provider.id);
    const std::optional<QString> key = co_await std::move(reading);
    if (!self)
        co_return false;
    log(AppLogCategory::action, QStringLiteral("llm.activate"), provider.id + u' ' + chosen);
    auto saving = saveLLMSettings(provider, chosen, key);
    co_return co_await std::move(saving);
}

QCoro::Task<bool> AppState::saveLLMSettings(QString providerId, QString model, std::optional<QString> key)
{
    auto saving = saveLLMSettings(ProviderOption::lookup(providerId), std::move(model), std::move(key));
    co_return co_await std::move(saving);
}

QCoro::Task<bool> AppState::saveLLMSettings(ProviderOption provider, QString model, std::optional<QString> key)
{
    // The key that goes with this provider: the one given, else the one stored for it. Without either the
    // file must not keep an earlier provider's key beside this provider's address.
    QString effectiveKey = trimmedKey(key);
    QPointer<AppState> self(this);
    using Stored = std::pair<std::optional<QString>, std::optional<SecretStoreError>>;
    // Open until `.env` is written; a quit meanwhile waits for it (within its bound).
    KeyringChange change = m_keyringThread->change();
    auto storing = change.write(
        m_vault,
        [](KeychainVault &vault, const QString &given, const QString &id) -> Stored {
            if (!given.isEmpty()) {
                const auto saved = vault.saveLLMKey(given, id); // the settings work without the keyring copy
                return {std::nullopt, saved ? std::nullopt : std::optional(saved.error())};
            }
            return {vault.llmKey(id), std::nullopt};
        },
        effectiveKey, provider.id);
    const auto [stored, keyringFailure] = co_await std::move(storing);
    if (!self)
        co_return false;
    m_lastLLMKeyringFailure = keyringFailure;
    if (effectiveKey.isEmpty()) {
        if (stored)
            effectiveKey = stored->trimmed();
        else if (const QMap<QString, QString> env = m_env.read(); env.value(kProviderName) == provider.id)
            effectiveKey = env.value(kKeyName).trimmed(); // the same provider's key, kept only in `.env`
    }
    rememberModel(model, provider.id);

    // Without a key the old key line goes first: should the second write fail, the file holds no key at all
    // rather than one provider's key under another provider's address.
    std::expected<void, EnvFileError> written;
    if (effectiveKey.isEmpty())
        written = m_env.remove({kKeyName});
    if (written)
        written = m_env.set(llmSettings(provider, model, effectiveKey));
    if (!written) {
        const QString reason = written.error().message();
        setLastError(QStringLiteral("Could not update LLM settings: ") + reason);
        log(AppLogCategory::error, QStringLiteral("llm.save.failed"), reason);
        co_return false;
    }

    setLastError(std::nullopt);
    log(AppLogCategory::action, QStringLiteral("llm.save"), provider.id + u' ' + model);
    change.end(); // the settings are saved; a running core is told below
    const std::optional<QString> handedKey =
        effectiveKey.isEmpty() ? std::nullopt : std::optional<QString>(effectiveKey);
    auto hydration = hydrateRuntime(provider, model, handedKey);
    co_await std::move(hydration); // the settings are saved whatever the running core answers
    co_return true;
}

QCoro::Task<> AppState::hydrateRuntime(QString providerId, QString model, std::optional<QString> key)
{
    auto hydration = hydrateRuntime(ProviderOption::lookup(providerId), std::move(model), std::move(key));
    co_await std::move(hydration);
}

QCoro::Task<> AppState::hydrateRuntime(ProviderOption provider, QString model, std::optional<QString> key)
{
    if (!m_client) {
        m_lastLLMHandOver = LLMHandOver::noCore;
        co_return; // the core reads `.env` when it next starts
    }
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;

    const QString handedKey = trimmedKey(key);
    QList<BridgeClient::RuntimeConfigBlock> set{{kLlmScope, llmSettings(provider, model, handedKey)}};
    // A provider without a key makes the core forget the key it holds, which belongs to another provider.
    QMap<QString, QStringList> drop;
    if (handedKey.isEmpty())
        drop.insert(kLlmScope, {kKeyName});

    const auto sent = co_await client.updateRuntimeConfig(set, drop);
    if (!self)
        co_return;
    if (sent) {
        m_lastLLMHandOver = LLMHandOver::applied;
        log(AppLogCategory::action, QStringLiteral("runtime.hydrate"), QStringLiteral("llm ") + provider.id);
        // What the core runs now is read at once rather than at the next poll, so that an outcome told when this
        // ends ("… is now the research model.") never stands beside a card that still shows the former model.
        auto reading = readState(client);
        co_await std::move(reading);
        co_return;
    }
    m_lastLLMHandOver = LLMHandOver::failed;
    if (sent.error().isCancellation())
        co_return;
    const QString reason = sent.error().message();
    setLastError(QStringLiteral("Saved for the next start, but the running core kept its current model: ") + reason);
    log(AppLogCategory::error, QStringLiteral("runtime.hydrate.failed"), reason);
}

QCoro::Task<bool> AppState::forgetModelKey(QString providerId)
{
    if (providerId == m_connections->llm().providerName) {
        setLastError(QStringLiteral("Switch to another model before removing this one."));
        co_return false;
    }
    // `.env` keeps no key of a removed provider: not when it names that provider, nor its key under another name.
    const QMap<QString, QString> env = m_env.read();
    const QString envKey = env.value(kKeyName).trimmed();
    const bool envNamesIt = !envKey.isEmpty() && env.value(kProviderName) == providerId;
    const bool compareStored = !envKey.isEmpty() && !envNamesIt;
    QPointer<AppState> self(this);
    KeyringChange change = m_keyringThread->change(); // open until `.env` has dropped the key too
    auto removing = change.write(
        m_vault,
        [](KeychainVault &vault, const QString &id, bool compare, const QString &inEnv) {
            bool storedInEnv = false;
            if (compare) {
                const std::optional<QString> storedKey = vault.llmKey(id);
                storedInEnv = storedKey && storedKey->trimmed() == inEnv;
            }
            return std::pair(storedInEnv, vault.remove(KeychainVault::llmAccount(id)));
        },
        providerId, compareStored, envKey);
    const auto [storedInEnv, removed] = co_await std::move(removing);
    if (!self)
        co_return false;
    if (!removed) {
        const QString reason = removed.error().message();
        setLastError(QStringLiteral("Could not remove the ") + ProviderOption::lookup(providerId).name
                     + QStringLiteral(" key: ") + reason);
        log(AppLogCategory::error, QStringLiteral("llm.forget.failed"), reason);
        co_return false;
    }
    if (envNamesIt || storedInEnv) {
        if (const auto dropped = m_env.remove({kKeyName}); !dropped) {
            const QString reason = dropped.error().message();
            setLastError(QStringLiteral("Removed the ") + ProviderOption::lookup(providerId).name
                         + QStringLiteral(" key from the keyring, but not from .env: ") + reason);
            log(AppLogCategory::error, QStringLiteral("llm.forget.failed"), reason);
            co_return false;
        }
    }
    log(AppLogCategory::key, QStringLiteral("llm.forget"), providerId);
    co_return true;
}

QCoro::Task<> AppState::migrateVaultFromEnv()
{
    const QString flag = QString::fromLatin1(kVaultMigratedKey);
    if (m_defaults->value(flag).toBool())
        co_return;
    m_defaults->setValue(flag, true); // offered once, whatever happens below

    const QMap<QString, QString> env = m_env.read();
    const QString provider = env.value(kProviderName);
    if (provider.isEmpty())
        co_return;
    const QString key = env.value(kKeyName);
    if (key.isEmpty())
        co_return;
    QPointer<AppState> self(this);
    KeyringChange change = m_keyringThread->change(); // open until the model is remembered too
    auto moving = change.write(
        m_vault,
        [](KeychainVault &vault, const QString &id, const QString &oldKey) -> std::optional<QString> {
            if (vault.hasLLMKey(id))
                return std::nullopt;
            // The key stays in `.env` either way, so a refusal loses nothing; it is told as what it is.
            if (const auto saved = vault.saveLLMKey(oldKey, id); !saved)
                return saved.error().message();
            return QString();
        },
        provider, key);
    const std::optional<QString> moved = co_await std::move(moving);
    if (!self || !moved)
        co_return;
    if (const QString model = env.value(kModelName); !model.isEmpty())
        rememberModel(model, provider);
    if (!moved->isEmpty()) {
        log(AppLogCategory::error, QStringLiteral("llm.vault.migrate.failed"), provider + QStringLiteral(": ") + *moved);
        co_return;
    }
    log(AppLogCategory::key, QStringLiteral("llm.vault.migrated"), provider);
}

QCoro::Task<> AppState::startCodexLogin()
{
    if (!m_client) {
        setCodexSignInError(QStringLiteral("The core is still starting. Try again in a moment."));
        co_return;
    }
    setCodexSignInError(std::nullopt);
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;

    const auto reply = co_await client.startCodexLogin();
    if (!self)
        co_return;
    if (!reply) {
        if (!reply.error().isCancellation())
            setCodexSignInError(QStringLiteral("Could not reach the core: ") + reply.error().message());
        co_return;
    }
    if (reply->ok && reply->user_code) {
        assign(Field::codexUserCode, m_codex.codexUserCode, std::optional<QString>(*reply->user_code));
        assign(Field::codexVerificationURL, m_codex.codexVerificationURL, safeExternalURL(reply->url));
        co_return;
    }
    setCodexSignInError(reply->error.value_or(QStringLiteral("OpenAI refused the sign-in request.")));
}

QCoro::Task<bool> AppState::completeSetup(QString providerId, QString model, std::optional<QString> key)
{
    auto finishing = completeSetup(ProviderOption::lookup(providerId), std::move(model), std::move(key));
    co_return co_await std::move(finishing);
}

QCoro::Task<bool> AppState::completeSetup(ProviderOption provider, QString model, std::optional<QString> key)
{
    QPointer<AppState> self(this);
    KeyringChange change = m_keyringThread->change(); // open until the setup is recorded as done
    auto saving = saveLLMSettings(provider, model, key);
    const bool saved = co_await std::move(saving);
    if (!self || !saved)
        co_return false;

    m_defaults->setValue(QLatin1StringView(kSetupVersionKey), m_appVersion);
    assign(Field::needsSetup, m_shell.needsSetup, false);
    change.end(); // the profile is read from the core below

    auto loading = loadProfile();
    co_await std::move(loading);
    if (!self)
        co_return true;
    if (!m_providers.financialProfile)
        setShowProfileOnboarding(true);
    co_return true;
}

} // namespace quorvanta
