// The daily Zerodha Kite login (browser or pasted request token), the token exchange and the binding of this
// computer to one broker account, and the broker's keys at the core: revoked, handed over after the
// credential sheet saved them, and re-sent with a broker sync when the connection is verified. The API secret
// serves the exchange only and never reaches the core.

#include "state/AppState.h"

#include "accounts/ConnectionsStore.h"
#include "accounts/KeyringThread.h"
#include "accounts/KiteLogin.h"
#include "platform/UrlOpener.h"
#include "state/CoreCredentials.h"

namespace quorvanta {

namespace {

const QString kKiteVenue = QStringLiteral("kite");

const QString kSyncFailedText = QStringLiteral("Zerodha Kite keys saved but sync failed: ");

// Why a fresh token did not reach the core and sync the broker, judged from the row after its verification;
// none when it was verified at or after the token's issue.
std::optional<QString> syncProblemSince(const BrokerConnection &row, const QDateTime &issuedAt,
                                        const std::optional<QString> &unreachableNotice)
{
    switch (row.status.kind) {
    case ConnectionStatus::Kind::verified:
        if (row.status.at >= issuedAt)
            return std::nullopt;
        break;
    case ConnectionStatus::Kind::failed:
        return QStringLiteral("Today's token is stored, but the sync with it failed: ") + row.status.message;
    default:
        break;
    }
    if (unreachableNotice)
        return QStringLiteral("Today's token is stored, but the local core is not reachable, so nothing was synced "
                              "with it yet. Verify the connection once the core is running.");
    return QStringLiteral("Today's token is stored, but it has not been synced yet.");
}

QString readKiteField(const KeychainVault &vault, const QString &field)
{
    const auto value = vault.read(KeychainVault::kiteAccount(field));
    if (!value || !value->has_value())
        return {};
    return **value;
}

} // namespace

std::optional<QDateTime> AppState::kiteTokenIssuedAt() const
{
    return KiteLogin::tokenIssuedAt(*m_defaults);
}

QDateTime AppState::clockNow() const
{
    return m_clock->now();
}

void AppState::clearKiteLoginError()
{
    assign(Field::kiteLoginError, m_portfolio.kiteLoginError, std::optional<QString>());
}

QCoro::Task<std::optional<std::pair<QString, QString>>> AppState::readKiteAppCredentials()
{
    QPointer<AppState> self(this);
    assign(Field::kiteLoginBusy, m_portfolio.kiteLoginBusy, true);
    auto reading = m_keyringThread->read(m_vault, [](const KeychainVault &vault) {
        return std::pair(readKiteField(vault, QStringLiteral("api_key")),
                         readKiteField(vault, QStringLiteral("api_secret")));
    });
    const auto [apiKey, apiSecret] = co_await std::move(reading);
    if (!self)
        co_return std::nullopt;
    if (!apiKey.isEmpty() && !apiSecret.isEmpty()) {
        assign(Field::kiteLoginError, m_portfolio.kiteLoginError, std::optional<QString>());
        co_return std::pair{apiKey, apiSecret};
    }
    assign(Field::kiteLoginBusy, m_portfolio.kiteLoginBusy, false);
    assign(Field::kiteLoginError, m_portfolio.kiteLoginError,
           std::optional<QString>(QStringLiteral("Add your Kite API key and secret once in Settings \u203A Connections. "
                                                 "After that, this button is the whole daily login.")));
    co_return std::nullopt;
}

QCoro::Task<> AppState::beginKiteLogin()
{
    if (m_portfolio.kiteLoginBusy)
        co_return;
    QPointer<AppState> self(this);
    const auto credentials = co_await readKiteAppCredentials();
    if (!self || !credentials)
        co_return;
    const QString apiKey = credentials->first;
    const QString apiSecret = credentials->second;

    KiteLogin::Options options;
    options.network = m_network;
    options.endpoints = KiteEndpoints::fromSettings(*m_defaults);
    options.openURL = [opener = m_urlOpener](const QUrl &url) { return opener->open(url); };
    options.redirectPort = m_kiteRedirectPort;
    options.redirectDeadline = m_kiteRedirectDeadline;

    std::optional<QString> failure;
    const auto requestToken = co_await KiteLogin::captureRequestToken(apiKey, options);
    if (!self)
        co_return;
    if (!requestToken) {
        failure = requestToken.error().message();
    } else {
        auto binding = bindKiteToken(*requestToken, apiKey, apiSecret);
        const auto bound = co_await std::move(binding);
        if (!self)
            co_return;
        if (!bound)
            failure = bound.error();
    }
    if (failure)
        assign(Field::kiteLoginError, m_portfolio.kiteLoginError, failure);
    assign(Field::kiteLoginBusy, m_portfolio.kiteLoginBusy, false);
}

QCoro::Task<> AppState::submitKiteRequestToken(QString requestToken)
{
    if (m_portfolio.kiteLoginBusy)
        co_return;
    QPointer<AppState> self(this);
    const auto credentials = co_await readKiteAppCredentials();
    if (!self || !credentials)
        co_return;
    const QString apiKey = credentials->first;
    const QString apiSecret = credentials->second;

    // An empty token is passed on: the broker's refusal is the message the user sees.
    const QString token = requestToken.trimmed();
    auto binding = bindKiteToken(token, apiKey, apiSecret);
    const auto bound = co_await std::move(binding);
    if (!self)
        co_return;
    if (!bound)
        assign(Field::kiteLoginError, m_portfolio.kiteLoginError, std::optional<QString>(bound.error()));
    assign(Field::kiteLoginBusy, m_portfolio.kiteLoginBusy, false);
}

QCoro::Task<std::expected<void, QString>> AppState::bindKiteToken(QString requestToken, QString apiKey,
                                                                 QString apiSecret)
{
    QPointer<AppState> self(this);
    KiteLogin::Options options;
    options.network = m_network;
    options.endpoints = KiteEndpoints::fromSettings(*m_defaults);

    const auto session = co_await KiteLogin::exchangeToken(apiKey, apiSecret, requestToken, options);
    if (!self)
        co_return {};
    if (!session)
        co_return std::unexpected(session.error().message());

    // A "successful" exchange without a token or an account id binds nothing, stores nothing and dates nothing.
    const QString accessToken = session->accessToken.trimmed();
    const QString userID = session->userID.trimmed();
    if (accessToken.isEmpty())
        co_return std::unexpected(KiteLogin::LoginError::of(KiteLogin::LoginError::Kind::missingAccessToken).message());
    if (userID.isEmpty())
        co_return std::unexpected(KiteLogin::LoginError::of(KiteLogin::LoginError::Kind::missingUserID).message());

    auto fail = [this](const QString &text) {
        assign(Field::kiteLoginError, m_portfolio.kiteLoginError, std::optional<QString>(text));
    };

    // The account check comes before anything is stored. It, the day's token, the pin and the token's date are one
    // change: a quit meanwhile waits for it (within its bound), so the login is stored whole or not shown as done.
    // The token goes first and its date last: a change the quit cuts leaves at most the new token without the pin
    // or its date, which the next launch shows as it shows a token typed into the credential sheet (stored, dated
    // by the last login that finished), and never this computer bound to an account whose token it does not hold.
    KeyringChange change = m_keyringThread->change();
    auto reading = change.read(m_brokerKeyring,
                               [](const BrokerKeyring &keyring) { return keyring.read(kitePinnedUserAccount()); });
    const auto pinned = co_await std::move(reading);
    if (!self)
        co_return {};
    if (!pinned) {
        fail(QStringLiteral("Could not read which Zerodha account this computer is connected to, so the login could "
                            "not be checked against it. The token was discarded and nothing was saved. Unlock your "
                            "login keyring and try again."));
        co_return {};
    }
    const QString pinnedID = pinned->value_or(QString());
    if (!pinnedID.isEmpty() && pinnedID != userID) {
        fail(QStringLiteral("This login returned Zerodha account ") + userID
             + QStringLiteral(", but this computer is connected to ") + pinnedID
             + QStringLiteral(". The token was discarded and nothing was saved. If you meant to switch accounts, "
                              "disconnect Zerodha Kite in Settings \u203A Connections first."));
        co_return {};
    }

    const QMap<QString, QString> token{{QStringLiteral("access_token"), accessToken}};
    auto saving = m_connections->saveKiteCredentials(token, ConnectionScope::readOnly);
    const bool saved = co_await std::move(saving);
    if (!self)
        co_return {};
    if (!saved) {
        fail(m_connections->lastError().value_or(QStringLiteral("Could not save the Kite token to the keyring.")));
        co_return {};
    }

    auto pinning = change.write(
        m_brokerKeyring, [](BrokerKeyring &keyring, const QString &id) { return KiteLogin::pinAccount(keyring, id); },
        userID);
    const auto pin = co_await std::move(pinning);
    if (!self)
        co_return {};
    if (!pin) {
        // The token stays stored, undated, as after a cut.
        fail(QStringLiteral("Could not bind this computer to Zerodha account ") + userID
             + QStringLiteral(", so the login did not complete. Unlock your login keyring and log in again."));
        co_return {};
    }
    if (pinnedID.isEmpty())
        log(AppLogCategory::key, QStringLiteral("kite.firstBind"), userID);

    const QDateTime issuedAt = m_clock->now();
    KiteLogin::recordTokenIssued(*m_defaults, issuedAt);
    change.end(); // what follows asks the core
    auto verification = m_connections->verifyKite();
    co_await std::move(verification);
    if (!self)
        co_return {};
    // The login is done only once the core holds today's token and the broker synced with it.
    if (const auto problem = syncProblemSince(m_connections->kiteConnection(), issuedAt,
                                              m_connections->verificationNotice()))
        fail(*problem);
    auto state = loadPortfolioState();
    co_await std::move(state);
    if (!self)
        co_return {};
    auto overview = loadPortfolioOverview(false);
    co_await std::move(overview);
    co_return {};
}

QCoro::Task<> AppState::revokeKite()
{
    if (!m_client)
        co_return;
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;
    const QMap<QString, QString> none;
    const QStringList nothing;
    const auto reply = co_await client.pushCredentials(none, true, CoreCredentials::portfolioScope, nothing);
    if (!self)
        co_return;
    if (!reply && reply.error().isCancellation())
        co_return;
    // A refusal is no confirmation: the core may still hold the keys.
    if (!reply || !reply->ok) {
        const QString reason = reply ? reply->error.value_or(QStringLiteral("the core refused.")) : reply.error().message();
        m_connections->setLastError(
            QStringLiteral("Zerodha Kite revoked locally, but the core still holds its keys until restart."));
        log(AppLogCategory::error, QStringLiteral("kite.revoke.failed"), reason);
        co_return;
    }
    auto capability = loadCapability(true);
    co_await std::move(capability);
    if (!self)
        co_return;
    auto state = loadPortfolioState();
    co_await std::move(state);
}

QCoro::Task<bool> AppState::revokeBroker()
{
    QPointer<AppState> self(this);
    auto local = m_connections->revokeKite();
    const bool deleted = co_await std::move(local);
    if (!self)
        co_return false;
    // After a refused logout or a failed delete the broker still holds a session and the keyring still holds
    // the keys: the core keeps its copy too, and the store's error stands.
    if (deleted) {
        auto core = revokeKite();
        co_await std::move(core);
        if (!self)
            co_return false;
    }
    log(AppLogCategory::key, QStringLiteral("venue.revoke"), QStringLiteral("zerodhaKite"));
    co_return deleted && !m_connections->lastError();
}

QCoro::Task<> AppState::saveKiteCredentials()
{
    if (!m_client)
        co_return;
    // A paused broker keeps its keys in the keyring; resuming hands them over.
    if (CoreCredentials::kitePaused(*m_defaults))
        co_return;
    QPointer<AppState> self(this);
    auto reading = m_keyringThread->read(
        m_vault,
        [](const KeychainVault &vault) { return CoreCredentials::fromEnvironment(vault.kiteCoreEnvironment()); });
    const QMap<QString, QString> credentials = co_await std::move(reading);
    if (!self || !m_client || credentials.isEmpty())
        co_return;
    const BridgeClient client = *m_client;

    const QStringList nothing;
    const auto handed = co_await client.pushCredentials(credentials, false, CoreCredentials::portfolioScope, nothing);
    if (!self)
        co_return;
    if (!handed) {
        if (!handed.error().isCancellation())
            m_connections->setLastError(kSyncFailedText + handed.error().message());
        co_return;
    }
    if (!handed->ok) {
        m_connections->setLastError(QStringLiteral("Zerodha Kite: core rejected the credentials."));
        co_return;
    }

    auto capability = loadCapability(true);
    co_await std::move(capability);
    if (!self)
        co_return;

    const auto synced = co_await client.syncBroker(kKiteVenue);
    if (!self)
        co_return;
    if (!synced) {
        if (!synced.error().isCancellation())
            m_connections->setLastError(kSyncFailedText + synced.error().message());
        co_return;
    }
    if (!synced->ok) {
        m_connections->setLastError(QStringLiteral("Zerodha Kite keys saved, but sync failed: ")
                                    + synced->error.value_or(QStringLiteral("the broker rejected the request.")));
        co_return;
    }
    m_connections->setLastError(std::nullopt);
    auto state = loadPortfolioState();
    co_await std::move(state);
}

QCoro::Task<BrokerVerification> AppState::resyncKiteCredentials()
{
    if (!m_client)
        co_return BrokerVerification::unreachable();
    if (CoreCredentials::kitePaused(*m_defaults))
        co_return BrokerVerification::failed(
            QStringLiteral("Zerodha Kite is paused. Resume it to hand its keys to the local core."));
    QPointer<AppState> self(this);
    auto reading = m_keyringThread->read(
        m_vault,
        [](const KeychainVault &vault) { return CoreCredentials::fromEnvironment(vault.kiteCoreEnvironment()); });
    const QMap<QString, QString> credentials = co_await std::move(reading);
    if (!self || !m_client)
        co_return BrokerVerification::unreachable();
    if (credentials.isEmpty())
        co_return BrokerVerification::failed(
            QStringLiteral("No credentials stored for Zerodha Kite \u2014 save your keys first."));
    const BridgeClient client = *m_client;

    const QStringList nothing;
    const auto handed = co_await client.pushCredentials(credentials, false, CoreCredentials::portfolioScope, nothing);
    if (!self || !handed)
        co_return BrokerVerification::unreachable();
    if (!handed->ok)
        co_return BrokerVerification::failed(QStringLiteral("Zerodha Kite credentials were refused by the local core."));

    auto capability = loadCapability(true);
    co_await std::move(capability);
    if (!self)
        co_return BrokerVerification::unreachable();

    const auto synced = co_await client.syncBroker(kKiteVenue);
    if (!self || !synced)
        co_return BrokerVerification::unreachable();
    if (synced->ok)
        co_return BrokerVerification::verified();
    co_return BrokerVerification::failed(synced->error.value_or(QStringLiteral("Zerodha Kite rejected the credential.")));
}

} // namespace quorvanta
