// The keyring calls made for the UI wait on the keyring's own thread: with a keyring that answers late (its
// unlock prompt still open, or a slow Secret Service) the event loop keeps running, the login shows busy, and
// each operation's result arrives once the keyring answers. One thread serves every keyring call, in order;
// quitting waits for no read the keyring holds, and for a change under way only within its bound.

#include "StateFixture.h"
#include "support/Eventually.h"

#include "accounts/BrokerTestSupport.h"
#include "support/RecordingOpener.h"

#include <accounts/AuthManager.h>
#include <accounts/ConnectionsStore.h>
#include <accounts/KeyringThread.h>
#include <accounts/KiteLogin.h>
#include <accounts/Venue.h>
#include <accounts/SessionVault.h>

#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>

using namespace quorvanta;
using namespace quorvanta::test;
using namespace std::chrono_literals;

namespace {

const QString kLateService = QString::fromLatin1(KeychainVault::service);
const QString kLateKiteKey = KeychainVault::kiteAccount(QStringLiteral("api_key"));
const QString kLateGenka = KeychainVault::providerAccount(KeychainVault::DataProvider::genka);
const QString kLateOpenAI = KeychainVault::llmAccount(QStringLiteral("openai"));
const QString kLateDeepSeek = KeychainVault::llmAccount(QStringLiteral("deepseek"));
const QString kLateGroq = KeychainVault::llmAccount(QStringLiteral("groq"));
const QString kLateMistral = KeychainVault::llmAccount(QStringLiteral("mistral"));

} // namespace

class LateKeyring : public StateFixture
{
protected:
    void TearDown() override
    {
        secrets->releaseCalls();
        StateFixture::TearDown();
    }
};

TEST_F(LateKeyring, OperationsAwaitTheKeyringWhileTheEventLoopRuns)
{
    // The closures live as long as the table, past the coroutines they start.
    const struct
    {
        const char *name;
        std::function<void()> stage;           // what the keyring holds, out of the vault's cache
        std::function<QCoro::Task<bool>()> run; // the operation, and whether its outcome is the right one
    } cases[] = {
        {"saving a model key", [] {},
         [this]() -> QCoro::Task<bool> {
             auto saving = state->saveLLMSettings(QStringLiteral("openai"), QStringLiteral("m"),
                                                  QStringLiteral(" sk-typed-1 "));
             const bool saved = co_await std::move(saving);
             EXPECT_EQ(secrets->peek(kLateService, kLateOpenAI), QByteArray("sk-typed-1"));
             EXPECT_EQ(envFile().read().value(QStringLiteral("LLM_API_KEY")), QStringLiteral("sk-typed-1"));
             co_return saved;
         }},
        {"reading the model key to activate its provider",
         [this] { secrets->put(kLateService, kLateDeepSeek, "sk-stored-2"); },
         [this]() -> QCoro::Task<bool> {
             auto activating = state->activateModel(QStringLiteral("deepseek"), std::nullopt);
             const bool saved = co_await std::move(activating);
             EXPECT_EQ(envFile().read().value(QStringLiteral("LLM_API_KEY")), QStringLiteral("sk-stored-2"));
             co_return saved;
         }},
        {"removing a market-data key", [this] { secrets->put(kLateService, kLateGenka, "genka-1"); },
         [this]() -> QCoro::Task<bool> {
             auto removing = state->removeFundamentalsKey(KeychainVault::DataProvider::genka);
             const bool removed = co_await std::move(removing);
             co_return removed && !secrets->peek(kLateService, kLateGenka);
         }},
        {"saving the broker's key",  [] {},
         [this]() -> QCoro::Task<bool> {
             QMap<QString, QString> typed;
             typed.insert(QStringLiteral("api_key"), QStringLiteral(" kite-key-3 "));
             auto saving = state->connections().saveKiteCredentials(typed, ConnectionScope::readOnly);
             const bool saved = co_await std::move(saving);
             co_return saved && secrets->peek(kLateService, kLateKiteKey) == QByteArray("kite-key-3")
                 && state->connections().kiteConnection().status.kind == ConnectionStatus::Kind::notConfigured;
         }},
        {"the broker login's stored key and secret, neither there",
         [this] {
             for (const char *field : {"api_key", "api_secret"}) // from the keyring, not the vault's cache
                 (void)state->vault().remove(KeychainVault::kiteAccount(QString::fromLatin1(field)));
         },
         [this]() -> QCoro::Task<bool> {
             auto login = state->beginKiteLogin();
             co_await std::move(login);
             co_return !state->portfolio().kiteLoginBusy
                 && state->portfolio().kiteLoginError
                        == QStringLiteral("Add your Kite API key and secret once in Settings \u203A Connections. "
                                          "After that, this button is the whole daily login.");
         }},
        {"forgetting a model key", [this] { secrets->put(kLateService, kLateGroq, "gsk-stored-5"); },
         [this]() -> QCoro::Task<bool> {
             auto forgetting = state->forgetModelKey(QStringLiteral("groq"));
             const bool removed = co_await std::move(forgetting);
             co_return removed && !secrets->peek(kLateService, kLateGroq);
         }},
        {"moving an old .env key into the keyring",
         [this] {
             ASSERT_TRUE(envFile().set({{QStringLiteral("LLM_PROVIDER"), QStringLiteral("mistral")},
                                        {QStringLiteral("LLM_API_KEY"), QStringLiteral("mk-old-6")}}));
         },
         [this]() -> QCoro::Task<bool> {
             auto moving = state->migrateVaultFromEnv();
             co_await std::move(moving);
             co_return secrets->peek(kLateService, kLateMistral) == QByteArray("mk-old-6");
         }},
    };

    makeState();
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.stage();
        secrets->holdCalls(20s);
        auto outcome = std::make_shared<std::optional<bool>>();
        auto watching = c.run().then([outcome](bool ok) { *outcome = ok; });

        // The call waits at the keyring while this thread goes on: had it been made here, the keyring would have
        // been released by its fail-safe before this thread could look.
        ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; }))
            << "the keyring was asked on the UI thread";
        const int ticksAtHold = ticks;
        EXPECT_TRUE(test::eventually([&] { return ticks >= ticksAtHold + 3; })) << "the event loop stood still";
        EXPECT_FALSE(outcome->has_value()) << "a result before the keyring answered";
        if (std::string_view(c.name).starts_with("the broker login")) {
            EXPECT_TRUE(state->portfolio().kiteLoginBusy) << "the login shows busy while the keyring answers";
        }

        secrets->releaseCalls();
        ASSERT_TRUE(test::eventually([&] { return outcome->has_value(); })) << "the result never arrived";
        EXPECT_TRUE(**outcome);
    }
}

// Verifying the broker hands its stored keys to the core: they are read on the keyring's thread too.
TEST_F(LateKeyring, VerifyingTheBrokerReadsItsKeysWhileTheEventLoopRuns)
{
    makeState();
    ASSERT_TRUE(handCoreClient());
    // Stored by another program since the state read them: the vault's cache has no answer.
    const QString token = KeychainVault::kiteAccount(QStringLiteral("access_token"));
    for (const auto &[account, value] : {std::pair(kLateKiteKey, "kite-key-7"), std::pair(token, "kite-token-7")}) {
        (void)state->vault().remove(account);
        secrets->put(kLateService, account, value);
    }
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();

    secrets->holdCalls(20s);
    auto outcome = std::make_shared<std::optional<BrokerVerification>>();
    auto watching = state->resyncKiteCredentials().then([outcome](BrokerVerification v) { *outcome = v; });
    ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; })) << "the keyring was asked on the UI thread";
    const int ticksAtHold = ticks;
    EXPECT_TRUE(test::eventually([&] { return ticks >= ticksAtHold + 3; })) << "the event loop stood still";
    EXPECT_FALSE(outcome->has_value());

    secrets->releaseCalls();
    ASSERT_TRUE(test::eventually([&] { return outcome->has_value(); })) << "the result never arrived";
    EXPECT_NE((*outcome)->kind, BrokerVerification::Kind::unreachable);
    EXPECT_EQ(credentialsOf(lastBodyTo(QStringLiteral("/portfolio/credentials"))),
              (QJsonObject{{"PORTFOLIO_KITE_API_KEY", "kite-key-7"}, {"PORTFOLIO_KITE_ACCESS_TOKEN", "kite-token-7"}}));
}

namespace {

// The account session's items in the state's vault, as the application keeps them.
class StateSessionVault final : public SessionVault
{
public:
    explicit StateSessionVault(std::shared_ptr<KeychainVault> vault) : m_vault(std::move(vault)) {}
    std::expected<std::optional<QString>, VaultError> read(const QString &account) override
    {
        const auto value = m_vault->read(account);
        if (!value)
            return std::unexpected(VaultError{VaultError::Kind::Store, value.error().message()});
        return *value;
    }
    std::expected<void, VaultError> write(const QString &account, const QString &value) override
    {
        const auto written = m_vault->write(value, account);
        if (!written)
            return std::unexpected(VaultError{VaultError::Kind::Store, written.error().message()});
        return {};
    }
    std::expected<bool, VaultError> remove(const QString &account) override
    {
        const auto removed = m_vault->remove(account);
        if (!removed)
            return std::unexpected(VaultError{VaultError::Kind::Store, removed.error().message()});
        return *removed;
    }

private:
    std::shared_ptr<KeychainVault> m_vault;
};

} // namespace

// The state's keyring calls and the account session's share one thread: with the keyring locked only one call
// waits at it, and once it answers they run in the order they were asked, whoever asked.
TEST_F(LateKeyring, TheStateAndTheAccountSessionAskTheKeyringOneCallAtATimeInOrder)
{
    makeState();
    test::RecordingOpener opener;
    AuthManager::Services services;
    services.vault = std::make_shared<StateSessionVault>(state->sharedVault());
    services.settings = defaults.get();
    services.urlOpener = &opener;
    services.keyringThread = state->sharedKeyringThread();
    AuthManager auth(std::move(services));

    secrets->put(kLateService, QLatin1String(AuthManager::sessionAccount), "stored-session");
    QStringList reads;
    std::mutex readsLock;
    secrets->setAfterFetchHook([&](const QString &account) {
        const std::lock_guard lock(readsLock);
        reads << account;
    });
    secrets->holdCalls(20s);
    const std::shared_ptr<KeychainVault> vault = state->sharedVault();
    const auto read = [](const KeychainVault &asked, const QString &account) { return asked.read(account); };
    auto before = state->keyringThread().read(vault, read, kLateGenka);
    QCoro::Task<> restoring = auth.restore();
    auto saving = state->saveLLMSettings(QStringLiteral("openai"), QStringLiteral("m"), QStringLiteral("sk-after"));
    auto after = state->keyringThread().read(vault, read, kLateMistral);
    ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; }));
    EXPECT_FALSE(QTest::qWaitFor([&] { return secrets->heldCalls() > 1; }, 300))
        << "the account session asked the keyring beside the state's call";

    secrets->releaseCalls();
    ASSERT_TRUE(awaitTask(std::move(restoring)));
    EXPECT_EQ(awaitTask(std::move(saving)), std::optional(true));
    ASSERT_TRUE(test::eventually([&] { return after.isFinished(); }));
    EXPECT_EQ(auth.sessionToken(), QStringLiteral("stored-session"));
    const std::lock_guard lock(readsLock);
    EXPECT_EQ(reads, (QStringList{kLateGenka, QLatin1String(AuthManager::sessionAccount), kLateMistral}));
    EXPECT_EQ(secrets->peek(kLateService, kLateOpenAI), QByteArray("sk-after"));
}

// Quitting with the keyring's unlock prompt unanswered: the state's shutdown ends within its bound and the state
// goes without waiting for the keyring; the call left behind ends once the keyring answers, touching nothing
// freed, and the call queued behind it is not cut short.
TEST_F(LateKeyring, QuittingWhileTheKeyringHoldsACallDoesNotWaitForIt)
{
    timing.keyringAtQuit = 100ms;
    makeState();
    secrets->holdCalls(20s);
    auto saving = state->saveLLMSettings(QStringLiteral("openai"), QStringLiteral("m"), QStringLiteral("sk-held"));
    auto outcome = std::make_shared<std::optional<bool>>();
    auto watching = std::move(saving).then([outcome](bool saved) { *outcome = saved; });
    ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; }));
    auto removing = state->removeFundamentalsKey(KeychainVault::DataProvider::genka);
    Q_UNUSED(removing);

    EXPECT_TRUE(awaitTask(state->shutdown(), 5s)) << "the shutdown waited for the keyring";
    state.reset();
    EXPECT_EQ(secrets->heldCalls(), 1) << "the state waited for the keyring to answer";
    EXPECT_FALSE(outcome->has_value());

    secrets->releaseCalls();
    EXPECT_TRUE(test::eventually([&] { return secrets->writeCount() == 1 && secrets->removeCount() == 1; }))
        << "the calls left behind did not end";
    EXPECT_EQ(secrets->peek(kLateService, kLateOpenAI), QByteArray("sk-held")) << "a write is whole or not made";
    EXPECT_TRUE(test::eventually([&] { return outcome->has_value(); }));
    EXPECT_EQ(*outcome, std::optional(false)) << "a save whose state went reports nothing done";
}

// What quitting waits for at the keyring, with a bound far longer than any wait here: a read it holds (the
// unlock prompt up, or a slow Secret Service) does not hold the quit at all; a change it holds is waited for and
// made before the shutdown ends.
TEST_F(LateKeyring, QuittingWaitsForAHeldChangeButNotForAHeldRead)
{
    timing.keyringAtQuit = 60s;
    makeState();
    const std::shared_ptr<KeychainVault> vault = state->sharedVault();
    (void)vault->remove(kLateGenka); // asked at the keyring, not the vault's cache
    secrets->holdCalls(60s);
    const auto read = [](const KeychainVault &asked, const QString &account) { return asked.read(account); };
    auto reading = state->keyringThread().read(vault, read, kLateGenka);
    ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; }));
    EXPECT_TRUE(awaitTask(state->shutdown(), 20s)) << "the shutdown waited for a read";
    EXPECT_EQ(secrets->heldCalls(), 1) << "the read was answered before the shutdown ended";
    EXPECT_FALSE(reading.isFinished());
    secrets->releaseCalls();
    ASSERT_TRUE(test::eventually([&] { return reading.isFinished(); }));

    state.reset();
    makeState();
    secrets->holdCalls(60s);
    auto saving = state->saveLLMSettings(QStringLiteral("openai"), QStringLiteral("m"), QStringLiteral("sk-at-quit"));
    Q_UNUSED(saving);
    ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; }));
    // What the keyring holds at the moment the shutdown ends.
    auto atEnd = std::make_shared<std::optional<std::optional<QByteArray>>>();
    auto stopping = state->shutdown().then([&, atEnd] { *atEnd = secrets->peek(kLateService, kLateOpenAI); });
    EXPECT_FALSE(QTest::qWaitFor([&] { return atEnd->has_value(); }, 300)) << "the shutdown left a change behind";
    secrets->releaseCalls();
    ASSERT_TRUE(test::eventually([&] { return atEnd->has_value(); }));
    EXPECT_EQ(**atEnd, QByteArray("sk-at-quit")) << "the shutdown ended before the change was made";
}

// A change the user asked for that starts with a keyring read, that read held at the keyring (its unlock prompt
// up) when the application quits. Answered within the quit's bound, the whole change is made before the shutdown
// ends: `.env` names the model's provider with its key, the login's account is pinned beside the day's token and
// its date, the broker's keys and pin are gone. Not answered within it, the shutdown ends at its bound and the
// state goes; the answer that comes after makes nothing, as nothing is left to show it.
TEST_F(LateKeyring, AChangeWhoseReadTheKeyringHoldsAtQuitIsMadeWithinTheBoundOrNotAtAll)
{
    FakeKiteServer kite; // the broker's token exchange and logout
    defaults->setValue(QLatin1StringView(KiteEndpoints::loginSetting), kite.base());
    defaults->setValue(QLatin1StringView(KiteEndpoints::apiSetting), kite.base());
    const QString kiteSecret = KeychainVault::kiteAccount(QStringLiteral("api_secret"));
    const QString kiteToken = KeychainVault::kiteAccount(QStringLiteral("access_token"));
    const QString pinned = kitePinnedUserAccount();
    // Puts a keyring item that the vault's cache does not know, so that reading it asks the keyring.
    const auto putBehindTheCache = [this](const QString &account, const char *value) {
        (void)state->vault().remove(account);
        secrets->put(kLateService, account, value);
    };

    // The closures live as long as the table, past the coroutines they start.
    const struct
    {
        const char *name;
        std::function<void()> stage;            // the keyring and `.env` before the change
        std::function<QCoro::Task<>()> run;      // asks for the change; its first keyring call is the held read
        std::function<bool()> made;              // read from what outlives the state: the keyring, `.env`, defaults
    } cases[] = {
        {"making a model active",
         [&] {
             ASSERT_TRUE(envFile().set({{QStringLiteral("LLM_PROVIDER"), QStringLiteral("openai")}}));
             putBehindTheCache(kLateDeepSeek, "sk-stored-9");
         },
         [this]() -> QCoro::Task<> {
             auto activating = state->activateModel(QStringLiteral("deepseek"), std::nullopt);
             co_await std::move(activating);
         },
         [this] {
             const QMap<QString, QString> env = envFile().read();
             return env.value(QStringLiteral("LLM_PROVIDER")) == QStringLiteral("deepseek")
                 && env.value(QStringLiteral("LLM_API_KEY")) == QStringLiteral("sk-stored-9");
         }},
        {"the broker login's account pin",
         [&] {
             // The login's key and secret are in the vault's cache: its first read does not wait at the keyring.
             ASSERT_TRUE(state->vault().write(QStringLiteral("kite-key-9"), kLateKiteKey));
             ASSERT_TRUE(state->vault().write(QStringLiteral("kite-secret-9"), kiteSecret));
             (void)state->vault().remove(pinned);
             (void)state->vault().remove(kiteToken);
             KiteLogin::recordTokenIssued(*defaults, std::nullopt);
         },
         [this]() -> QCoro::Task<> {
             auto login = state->submitKiteRequestToken(QStringLiteral("RT-9"));
             co_await std::move(login);
         },
         [&] {
             return secrets->peek(kLateService, pinned) == QByteArray("AB1234")
                 && secrets->peek(kLateService, kiteToken) == QByteArray("at-1")
                 && KiteLogin::tokenIssuedAt(*defaults).has_value();
         }},
        {"disconnecting the broker",
         [&] {
             putBehindTheCache(kLateKiteKey, "kite-key-9");
             putBehindTheCache(kiteToken, "kite-token-9");
             putBehindTheCache(pinned, "AB1234");
         },
         [this]() -> QCoro::Task<> {
             auto revoking = state->revokeBroker();
             co_await std::move(revoking);
         },
         [&] {
             return !secrets->peek(kLateService, kLateKiteKey) && !secrets->peek(kLateService, kiteToken)
                 && !secrets->peek(kLateService, pinned);
         }},
    };

    for (const bool answeredInTime : {true, false}) {
        timing.keyringAtQuit = answeredInTime ? 60s : 150ms;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (answeredInTime ? ", answered within the bound" : ", answered after"));
            makeState();
            ASSERT_TRUE(test::eventually([&] { return !state->keyringThread().busy(); }));
            c.stage();
            secrets->holdCalls(60s);
            auto ended = std::make_shared<bool>(false);
            auto running = c.run().then([ended] { *ended = true; });
            ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; })) << "the read was not asked";
            ASSERT_FALSE(c.made());

            if (answeredInTime) {
                // What is made at the moment the shutdown ends.
                auto madeAtEnd = std::make_shared<std::optional<bool>>();
                auto stopping = state->shutdown().then([&c, madeAtEnd] { *madeAtEnd = c.made(); });
                EXPECT_FALSE(madeAtEnd->has_value()) << "the shutdown ended while the change's read waited";
                secrets->releaseCalls();
                ASSERT_TRUE(test::eventually([&] { return madeAtEnd->has_value(); }));
                EXPECT_TRUE(**madeAtEnd) << "the shutdown ended before the change was made";
            } else {
                EXPECT_TRUE(awaitTask(state->shutdown(), 10s)) << "the shutdown waited past its bound";
                EXPECT_EQ(secrets->heldCalls(), 1) << "the read was answered before the shutdown ended";
                state.reset();
                secrets->releaseCalls();
            }
            ASSERT_TRUE(test::eventually([&] { return *ended; })) << "the change never ended";
            EXPECT_EQ(c.made(), answeredInTime);
            state.reset();
        }
    }
}

// Each keyring call holds what it uses for as long as it runs. With the keyring holding a call of the state, one of
// the connections store (through its wrapper around the vault) and one of the account session (through its own),
// quitting frees the account session, the state and the user defaults while the calls wait; once the keyring
// answers they end touching nothing freed (the sanitized build checks), and the vault goes with the last of them.
TEST_F(LateKeyring, CallsAnsweredAfterQuitHoldWhatTheyUse)
{
    timing.keyringAtQuit = 100ms;
    makeState();
    test::RecordingOpener opener;
    AuthManager::Services services;
    services.vault = std::make_shared<StateSessionVault>(state->sharedVault());
    services.settings = defaults.get();
    services.urlOpener = &opener;
    services.keyringThread = state->sharedKeyringThread();
    auto auth = std::make_unique<AuthManager>(std::move(services));
    const std::weak_ptr<KeychainVault> vault = state->sharedVault();
    const std::weak_ptr<KeyringThread> thread = state->sharedKeyringThread();

    const int removesBefore = secrets->removeCount();
    secrets->holdCalls(20s);
    auto saving = state->saveLLMSettings(QStringLiteral("openai"), QStringLiteral("m"), QStringLiteral("sk-late"));
    Q_UNUSED(saving);
    ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; }));
    QMap<QString, QString> typed;
    typed.insert(QStringLiteral("api_key"), QStringLiteral("kite-late"));
    auto brokerSaving = state->connections().saveKiteCredentials(typed, ConnectionScope::readOnly);
    Q_UNUSED(brokerSaving);
    auto restoring = auth->restore(); // removes the legacy items, reads the session
    Q_UNUSED(restoring);

    EXPECT_TRUE(awaitTask(state->shutdown(), 5s));
    auth.reset();
    state.reset();
    defaults.reset();
    EXPECT_FALSE(vault.expired()) << "the vault went while a call that uses it waits at the keyring";
    EXPECT_TRUE(thread.expired()) << "the calls keep the keyring's thread object, not only what they use";

    secrets->releaseCalls();
    EXPECT_TRUE(test::eventually([&] { return vault.expired(); })) << "the calls left behind did not end";
    EXPECT_EQ(secrets->peek(kLateService, kLateOpenAI), QByteArray("sk-late"));
    EXPECT_EQ(secrets->peek(kLateService, kLateKiteKey), QByteArray("kite-late"));
    EXPECT_EQ(secrets->removeCount(), removesBefore + 2) << "the account session's call did not run";
}

// The broker login's account check queued behind a model-key save the keyring holds, and the application quits:
// the state, its connections store and the broker keyring wrapper they share go while both calls wait. Once the
// keyring answers, the account check still reads through the wrapper it was handed (the sanitized build checks
// that nothing freed is touched), finds the state gone and stores nothing.
TEST_F(LateKeyring, ABrokerLoginsAccountCheckAnsweredAfterQuitTouchesNothingFreed)
{
    timing.keyringAtQuit = 100ms;
    FakeKiteServer kite;
    kite.answer = false; // the token exchange waits until the save is held
    defaults->setValue(QLatin1StringView(KiteEndpoints::loginSetting), kite.base());
    defaults->setValue(QLatin1StringView(KiteEndpoints::apiSetting), kite.base());
    secrets->put(kLateService, kLateKiteKey, "kite-key-8");
    secrets->put(kLateService, KeychainVault::kiteAccount(QStringLiteral("api_secret")), "kite-secret-8");
    makeState();
    const std::weak_ptr<KeychainVault> vault = state->sharedVault();
    const QString pinned = kitePinnedUserAccount();
    (void)state->vault().remove(pinned); // asked at the keyring by the account check, not the vault's cache
    std::atomic<int> pinReads = 0;
    secrets->setAfterFetchHook([&](const QString &account) {
        if (account == pinned)
            ++pinReads;
    });

    auto login = state->submitKiteRequestToken(QStringLiteral("RT-8"));
    Q_UNUSED(login);
    ASSERT_TRUE(test::eventually([&] { return kite.requests.size() == 1; })) << "the token was not exchanged";
    secrets->holdCalls(20s);
    auto saving = state->saveLLMSettings(QStringLiteral("openai"), QStringLiteral("m"), QStringLiteral("sk-quit"));
    Q_UNUSED(saving);
    ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; }));
    kite.answerHeld();
    ASSERT_TRUE(test::eventually([&] { return state->keyringThread().queued() == 1; }))
        << "the account check was not asked";

    EXPECT_TRUE(awaitTask(state->shutdown(), 5s));
    state.reset();
    EXPECT_FALSE(vault.expired()) << "the vault went while a call that uses it waits at the keyring";

    secrets->releaseCalls();
    EXPECT_TRUE(test::eventually([&] { return vault.expired(); })) << "the calls left behind did not end";
    EXPECT_EQ(pinReads.load(), 1) << "the account check did not ask the keyring";
    EXPECT_EQ(secrets->peek(kLateService, kLateOpenAI), QByteArray("sk-quit"));
    EXPECT_EQ(secrets->peek(kLateService, pinned), std::nullopt) << "a login whose state went bound an account";
    EXPECT_EQ(secrets->peek(kLateService, KeychainVault::kiteAccount(QStringLiteral("access_token"))), std::nullopt);
}

namespace {

// A keyring call the quit cut short, once the state that asked it is gone: made after the process ended (the
// keyring had the call already), or never (the process ended before the call reached it). Waits until every call
// of the state's vault has ended.
void endTheCutCall(MemorySecretStore &keyring, const std::weak_ptr<KeychainVault> &vault, bool made)
{
    if (!made)
        keyring.failNextCalls(1000, SecretStoreError{SecretStoreError::Kind::status, 1, QStringLiteral("cut")});
    keyring.releaseCalls();
    EXPECT_TRUE(test::eventually([&] { return vault.expired(); })) << "the calls left behind did not end";
    keyring.failNextCalls(0, {});
}

} // namespace

// A broker login whose account check the keyring answered, the write after it held at the keyring past the quit's
// bound: the token's or the pin's. The quit ends at its bound and the call held is made after the process ended, or
// never. The next launch finds what it shows as it is: this computer is never bound to an account whose token it
// does not hold, and the day's login is not dated as done; a token stored without its pin or date is shown as
// stored, as one typed into the credential sheet.
TEST_F(LateKeyring, ABrokerLoginTheQuitCutsNeverLeavesThePinWithoutItsToken)
{
    timing.keyringAtQuit = 150ms;
    FakeKiteServer kite; // the token exchange: account AB1234, token "at-1"
    defaults->setValue(QLatin1StringView(KiteEndpoints::loginSetting), kite.base());
    defaults->setValue(QLatin1StringView(KiteEndpoints::apiSetting), kite.base());
    const QString kiteSecret = KeychainVault::kiteAccount(QStringLiteral("api_secret"));
    const QString kiteToken = KeychainVault::kiteAccount(QStringLiteral("access_token"));
    const QString pinned = kitePinnedUserAccount();
    const struct
    {
        const char *name;
        QString heldAt; // the account whose write the keyring holds
        bool madeAfter;
    } cuts[] = {
        {"the token's write held, made after the quit", kiteToken, true},
        {"the token's write held, never made", kiteToken, false},
        {"the pin's write held, made after the quit", pinned, true},
        {"the pin's write held, never made", pinned, false},
    };
    for (const auto &cut : cuts) {
        SCOPED_TRACE(cut.name);
        secrets = std::make_shared<MemorySecretStore>();
        secrets->put(kLateService, kLateKiteKey, "kite-key-4");
        secrets->put(kLateService, kiteSecret, "kite-secret-4");
        makeState();
        const std::weak_ptr<KeychainVault> vault = state->sharedVault();
        MemorySecretStore *keyring = secrets.get();
        secrets->setBeforeChangeHook([keyring, held = cut.heldAt](const QString &account) {
            if (account == held)
                keyring->holdCalls(60s);
        });
        auto login = state->submitKiteRequestToken(QStringLiteral("RT-4"));
        Q_UNUSED(login);
        ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; })) << "the write was not asked";
        secrets->setBeforeChangeHook(nullptr);
        EXPECT_TRUE(awaitTask(state->shutdown(), 10s)) << "the shutdown waited past its bound";
        state.reset();
        endTheCutCall(*secrets, vault, cut.madeAfter);

        makeState(); // the next launch
        const std::optional<QByteArray> pin = secrets->peek(kLateService, pinned);
        const std::optional<QByteArray> token = secrets->peek(kLateService, kiteToken);
        EXPECT_TRUE(!pin || token == QByteArray("at-1"))
            << "this computer is bound to account " << pin->toStdString() << " without its token";
        EXPECT_FALSE(KiteLogin::tokenIssuedAt(*defaults).has_value()) << "a login the quit cut is dated as done";
        EXPECT_EQ(state->connections().kiteConnection().status.kind,
                  token ? ConnectionStatus::Kind::keyStored : ConnectionStatus::Kind::notConfigured);
        state.reset();
    }
}

// A broker disconnect whose logout was done, one of the removals after it held at the keyring past the quit's
// bound, and made after the process ended or never. The next launch finishes the removal before it shows the
// broker, whether its rows are read at once or wait for the first frame, as the application's do: no secret of
// the broker is left, the row never shows it connected, and nothing is said to have gone wrong.
TEST_F(LateKeyring, ABrokerDisconnectTheQuitCutsIsFinishedAtTheNextLaunch)
{
    timing.keyringAtQuit = 150ms;
    FakeKiteServer kite; // the logout
    defaults->setValue(QLatin1StringView(KiteEndpoints::apiSetting), kite.base());
    const QStringList brokerSecrets = {kLateKiteKey, KeychainVault::kiteAccount(QStringLiteral("api_secret")),
                                       KeychainVault::kiteAccount(QStringLiteral("access_token")),
                                       kitePinnedUserAccount()};
    for (const QString &heldAt : brokerSecrets) {
        for (const bool madeAfter : {true, false}) {
            for (const bool rowsLater : {true, false}) {
                SCOPED_TRACE(heldAt.toStdString() + (madeAfter ? ", made after the quit" : ", never made")
                             + (rowsLater ? ", rows after the first frame" : ", rows at once"));
                secrets = std::make_shared<MemorySecretStore>();
                for (const QString &account : brokerSecrets)
                    secrets->put(kLateService, account, "kite-9");
                KiteLogin::recordTokenIssued(*defaults, QDateTime::currentDateTimeUtc());
                makeState();
                const std::weak_ptr<KeychainVault> vault = state->sharedVault();
                MemorySecretStore *keyring = secrets.get();
                secrets->setBeforeChangeHook([keyring, heldAt](const QString &account) {
                    if (account == heldAt)
                        keyring->holdCalls(60s);
                });
                const qsizetype logoutsBefore = kite.requests.size();
                auto revoking = state->revokeBroker();
                Q_UNUSED(revoking);
                ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; }))
                    << "the removal was not asked";
                secrets->setBeforeChangeHook(nullptr);
                EXPECT_EQ(kite.requests.size(), logoutsBefore + 1) << "the logout was not done first";
                EXPECT_TRUE(awaitTask(state->shutdown(), 10s)) << "the shutdown waited past its bound";
                state.reset();
                endTheCutCall(*secrets, vault, madeAfter);

                // The next launch.
                AppState::Dependencies deps = stateDependencies();
                deps.connectionsLater = rowsLater;
                makeState(std::move(deps));
                QList<ConnectionStatus::Kind> shown;
                for (const BrokerConnection &row : state->connections().brokers())
                    shown << row.status.kind;
                QObject watcher; // ends the connection with the list it fills
                QObject::connect(&state->connections(), &ConnectionsStore::brokersChanged, &watcher, [&] {
                    for (const BrokerConnection &row : state->connections().brokers())
                        shown << row.status.kind;
                });
                if (rowsLater) {
                    EXPECT_TRUE(awaitTask(state->connections().reloadInBackground()));
                }
                // The launch's removal has ended once its change is settled: the keyring's call is over and so is
                // what the application records after it (the call's end alone may still have that to come).
                EXPECT_TRUE(test::eventually(
                    [&] {
                        return !state->keyringThread().busy() && state->keyringThread().changesSettled().isFinished();
                    }));
                for (const QString &account : brokerSecrets) {
                    EXPECT_EQ(secrets->peek(kLateService, account), std::nullopt) << account.toStdString() << " left";
                }
                EXPECT_EQ(shown, QList<ConnectionStatus::Kind>{ConnectionStatus::Kind::notConfigured});
                EXPECT_FALSE(KiteLogin::tokenIssuedAt(*defaults).has_value());
                EXPECT_FALSE(defaults->contains(QLatin1StringView(ConnectionsStore::disconnectPendingSetting)));
                EXPECT_EQ(state->connections().lastError(), std::nullopt);
                state.reset();
            }
        }
    }
}
