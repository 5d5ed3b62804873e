/*
 * Keeps the broker rows in step with the keyring and runs the save, verify and disconnect
 * sequences that change them. Keyring work in the coroutines is handed to the keyring thread and
 * comes back as plain values, which are then applied to the rows. Scopes and the
 * pending-disconnect mark live in the user defaults, apart from the secrets, so the order of
 * writes matters: the mark is set before a revoke removes anything and cleared after a complete
 * removal or a successful save. The store may be destroyed while a coroutine waits, so each one
 * checks a QPointer after resuming, before it touches a member.
 */
#include "accounts/ConnectionsStore.h"

#include "accounts/KeyringThread.h"
#include "accounts/KiteLogin.h"
#include "core/SettingsStore.h"

#include <platform/Clock.h>

#include <QPointer>
#include <QVariantMap>

namespace quorvanta {

namespace {

// Names the runtime key that revokeKite asks the core to drop once the local removal has been
// settled.
const QString kKiteAccessTokenSetting = QStringLiteral("PORTFOLIO_KITE_ACCESS_TOKEN");

// Goes into the verification notice, not the row: an unreachable core says nothing about the keys,
// so the row keeps its earlier status.
QString unreachableNotice()
{
    return displayName(Venue::zerodhaKite)
           + QStringLiteral(" could not be verified — the local core is not reachable right now. The key is stored "
                            "in your keyring and stays unverified; try again once the core is running.");
}

// The reason lands in mid-sentence and the full stop is added here. The closing claim holds
// because revokeKite uses this text only before its first removal.
QString stillConnectedText(const QString &reason)
{
    return QStringLiteral("Kite is still connected: ") + reason + QStringLiteral(". Nothing was deleted locally.");
}

// Joins the failed steps into one sentence: "credentials: locked" and "account pin: locked" end as
// "credentials: locked; account pin: locked."
QString incompleteCleanupText(const QStringList &problems)
{
    return QStringLiteral("Disconnected from Zerodha Kite, but cleanup was incomplete — ")
           + problems.join(QStringLiteral("; ")) + QLatin1Char('.');
}

// Built with keychainAccount, as the save does, so that a field key leads to the same account when
// it is read and when it is written.
QString kiteAccount(const char *field)
{
    return keychainAccount(Venue::zerodhaKite, QString::fromLatin1(field));
}

// Folds a failed read and an empty account into one answer, so the revoke carries on without that
// key instead of stopping at the read.
std::optional<QString> readOrAbsent(const BrokerKeyring &keyring, const QString &account)
{
    auto value = keyring.read(account);
    if (!value)
        return std::nullopt;
    return *value;
}

} // namespace

// The verifier is built from m_deps.core because the parameter has already been moved from; this
// relies on m_deps being declared before m_verifier.
ConnectionsStore::ConnectionsStore(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)),
      m_verifier(std::make_shared<CoreBrokerVerifier>(m_deps.core))
{
    Q_ASSERT(m_deps.keyring && m_deps.defaults && m_deps.clock);
    if (!m_deps.keyringThread)
        m_deps.keyringThread = std::make_shared<KeyringThread>();
    // An unfinished removal has to come before the first read, or the rows would show credentials
    // that the user has already asked to be rid of.
    if (disconnectPending(Venue::zerodhaKite)) {
        if (m_deps.loadAtOnce) {
            if (const QStringList problems = settleRemoval(removeKiteSecrets(*m_deps.keyring)); !problems.isEmpty())
                setLastError(incompleteCleanupText(problems));
        } else {
            // The coroutine starts at once and runs to its first wait, so the removal has been
            // requested by the time the constructor returns. Dropping the task object does not
            // stop it.
            auto finishing = finishPendingDisconnect(); // queued ahead of the rows' first read
            Q_UNUSED(finishing);
        }
    }
    if (m_deps.loadAtOnce)
        reload();
}

ConnectionsStore::~ConnectionsStore() = default;

// Like the setters below, returns early on an equal value, so that observers are not notified when
// nothing changed.
void ConnectionsStore::setLlm(const LLMConnection &llm)
{
    if (m_llm == llm)
        return;
    m_llm = llm;
    Q_EMIT llmChanged();
}

void ConnectionsStore::setVerificationNotice(const std::optional<QString> &notice)
{
    if (m_verificationNotice == notice)
        return;
    m_verificationNotice = notice;
    Q_EMIT verificationNoticeChanged();
}

void ConnectionsStore::setLastError(const std::optional<QString> &error)
{
    if (m_lastError == error)
        return;
    m_lastError = error;
    Q_EMIT lastErrorChanged();
}

void ConnectionsStore::setBusyVenue(std::optional<Venue> venue)
{
    if (m_busyVenue == venue)
        return;
    m_busyVenue = venue;
    Q_EMIT busyVenueChanged();
}

// A null verifier is ignored, which keeps m_verifier dereferenceable for verifier() and
// verifyKite(). A check already running holds its own reference and finishes with the old one.
void ConnectionsStore::setVerifier(std::shared_ptr<BrokerVerifier> verifier)
{
    if (verifier)
        m_verifier = std::move(verifier);
}

// Returns a copy, so the caller's value stays usable when the rows are rebuilt but does not follow
// later changes.
BrokerConnection ConnectionsStore::kiteConnection() const
{
    for (const BrokerConnection &r : m_brokers) {
        if (r.venue == Venue::zerodhaKite)
            return r;
    }
    return BrokerConnection{};
}

// The pointer leads into m_brokers and is good only until the list is next replaced. Look it up
// again after a co_await, since a reload may have run meanwhile; the coroutines here do so.
BrokerConnection *ConnectionsStore::row(Venue venue)
{
    for (BrokerConnection &r : m_brokers) {
        if (r.venue == venue)
            return &r;
    }
    return nullptr;
}

// Static and free of member access, so it can run on the keyring thread as well as directly from
// reload(). It can yield keyStored or notConfigured but not verified, which takes an answer from
// the verifier.
ConnectionsStore::StoredState ConnectionsStore::readStoredState(const BrokerKeyring &keyring)
{
    StoredState state;
    state.status = ConnectionStatus::of(keyring.kiteCredentialsComplete() ? ConnectionStatus::Kind::keyStored
                                                                          : ConnectionStatus::Kind::notConfigured);
    const QMap<QString, QString> shareable = keyring.kiteShareableValues();
    const auto label = shareable.constFind(QStringLiteral("client_code"));
    // A missing client code becomes no label at all rather than an empty one.
    state.accountLabel = label != shareable.constEnd() ? std::optional<QString>(*label) : std::nullopt;
    return state;
}

// Both removals are attempted: a failure among the credentials does not keep the pin from being
// removed, and each outcome is reported separately. Touches no member, for the same reason as
// readStoredState.
ConnectionsStore::Removal ConnectionsStore::removeKiteSecrets(BrokerKeyring &keyring)
{
    auto credentials = keyring.deleteKiteCredentials();
    return Removal{std::move(credentials), keyring.remove(kitePinnedUserAccount())};
}

QStringList ConnectionsStore::settleRemoval(const Removal &removal)
{
    QStringList problems;
    if (!removal.credentials)
        problems.append(QLatin1StringView("credentials: ") + removal.credentials.error().message());
    // Tests for an error, not for the returned bool: a pin that was not there gives false, which
    // still counts as success.
    if (!removal.pin)
        problems.append(QLatin1StringView("account pin: ") + removal.pin.error().message());
    // Done even when a removal failed, so a token the user gave up is not left with an issue time.
    KiteLogin::recordTokenIssued(*m_deps.defaults, std::nullopt);
    // With the credentials gone but the pin refused, problems holds one entry and the mark stays,
    // so the next launch tries both removals again.
    if (problems.isEmpty())
        setDisconnectPending(Venue::zerodhaKite, false);
    return problems;
}

bool ConnectionsStore::disconnectPending(Venue venue) const
{
    return m_deps.defaults->value(QLatin1StringView(disconnectPendingSetting)).toStringList().contains(rawValue(venue));
}

void ConnectionsStore::setDisconnectPending(Venue venue, bool pending)
{
    QStringList venues = m_deps.defaults->value(QLatin1StringView(disconnectPendingSetting)).toStringList();
    // Already in the wanted state, so the defaults are not written. This also keeps a venue from
    // being listed twice.
    if (venues.contains(rawValue(venue)) == pending)
        return;
    if (pending)
        venues.append(rawValue(venue));
    else
        venues.removeAll(rawValue(venue));
    // The last venue takes the whole setting with it, so no empty list is left in the defaults.
    if (venues.isEmpty())
        m_deps.defaults->remove(QLatin1StringView(disconnectPendingSetting));
    else
        m_deps.defaults->setValue(QLatin1StringView(disconnectPendingSetting), venues);
}

// Repeats the local half of a revoke. The mark is set only once the logout has succeeded or been
// skipped for want of a key, so no broker call is made here.
QCoro::Task<> ConnectionsStore::finishPendingDisconnect()
{
    QPointer<ConnectionsStore> self(this);
    // A change, as the disconnect was: a quit right after the launch waits for it too (within its bound).
    KeyringChange change = m_deps.keyringThread->change();
    auto removing = change.write(m_deps.keyring, [](BrokerKeyring &keyring) { return removeKiteSecrets(keyring); });
    const Removal removed = co_await std::move(removing);
    if (!self)
        co_return;
    if (const QStringList problems = settleRemoval(removed); !problems.isEmpty())
        setLastError(incompleteCleanupText(problems));
}

// Leaves scope and lastChecked alone, since the keyring holds neither.
void ConnectionsStore::apply(const StoredState &state, BrokerConnection &r)
{
    r.status = state.status;
    r.accountLabel = state.accountLabel;
}

// Reads the keyring on the calling thread and blocks until it answers; reloadInBackground avoids
// that wait.
void ConnectionsStore::reload()
{
    rebuildRows(readStoredState(*m_deps.keyring));
}

QCoro::Task<> ConnectionsStore::reloadInBackground()
{
    QPointer<ConnectionsStore> self(this);
    auto reading = m_deps.keyringThread->read(m_deps.keyring,
                                              [](const BrokerKeyring &keyring) { return readStoredState(keyring); });
    const StoredState state = co_await std::move(reading);
    if (self)
        rebuildRows(state);
}

// Starts from fresh rows, so a status set by verifyKite falls back to what the keyring alone can
// show, and lastChecked is cleared.
void ConnectionsStore::rebuildRows(const StoredState &state)
{
    QVariantMap stored;
    const QVariant value = m_deps.defaults->value(QLatin1StringView(scopesSetting));
    if (value.canConvert<QVariantMap>() && value.typeId() == QMetaType::QVariantMap) {
        stored = value.toMap();
        for (const QVariant &scope : std::as_const(stored)) {
            // One value that is not a string discards the whole map, so the rows then take the
            // default scope rather than a mixture of stored and default ones.
            if (scope.typeId() != QMetaType::QString) {
                stored.clear();
                break;
            }
        }
    }
    QList<BrokerConnection> rows;
    for (Venue venue : allVenues()) {
        BrokerConnection r;
        r.venue = venue;
        apply(state, r); // the one venue there is
        // A venue without an entry, or with text that names no scope, falls back to readOnly.
        r.scope = connectionScopeFromRaw(stored.value(rawValue(venue)).toString()).value_or(ConnectionScope::readOnly);
        rows.append(r);
    }
    if (rows == m_brokers)
        return;
    m_brokers = rows;
    Q_EMIT brokersChanged();
}

// Replaces the stored map as a whole: a venue without a row loses its entry.
void ConnectionsStore::persistScopes()
{
    QVariantMap scopes;
    for (const BrokerConnection &r : std::as_const(m_brokers))
        scopes.insert(rawValue(r.venue), rawValue(r.scope));
    m_deps.defaults->setValue(QLatin1StringView(scopesSetting), scopes);
}

void ConnectionsStore::setScope(ConnectionScope scope, Venue venue)
{
    BrokerConnection *r = row(venue);
    if (!r)
        return;
    r->scope = scope;
    Q_EMIT brokersChanged();
}

QCoro::Task<bool> ConnectionsStore::saveKiteCredentials(QMap<QString, QString> values, ConnectionScope scope)
{
    Q_UNUSED(scope); // the only scope there is
    QPointer<ConnectionsStore> self(this);
    struct Saved
    {
        std::optional<BrokerKeyring::Error> error;
        StoredState state;
    };
    // Open until the scopes are stored beside the keys.
    KeyringChange change = m_deps.keyringThread->change();
    auto saving = change.write(
        m_deps.keyring,
        [](BrokerKeyring &keyring, const QMap<QString, QString> &typed) {
            // Runs on the keyring thread, so it captures nothing and hands back both the outcome
            // and the new state in one value.
            Saved result;
            for (const CredentialField &field : credentialFields(Venue::zerodhaKite)) {
                const auto given = typed.constFind(field.key);
                if (given == typed.constEnd())
                    continue;
                const QString trimmed = given->trimmed();
                // A blank field means "leave as it is": typing " abc " for one field and spaces
                // for another writes "abc" and keeps the second field's stored value.
                if (trimmed.isEmpty())
                    continue;
                if (auto written = keyring.write(trimmed, keychainAccount(Venue::zerodhaKite, field.key)); !written) {
                    result.error = written.error();
                    return result;
                }
            }
            // Read back in the same job as the writes, so the row reflects what the keyring now
            // holds, including fields that were not given this time.
            result.state = readStoredState(keyring);
            return result;
        },
        values);
    const Saved saved = co_await std::move(saving);
    if (!self)
        co_return false;
    // Returns before the scopes and the pending mark are touched, so an earlier unfinished
    // disconnect still counts as pending.
    if (saved.error) {
        setLastError(QStringLiteral("Could not save Zerodha Kite keys: ") + saved.error->message());
        co_return false;
    }
    if (BrokerConnection *r = row(Venue::zerodhaKite)) {
        apply(saved.state, *r);
        Q_EMIT brokersChanged();
    }
    persistScopes();
    // Without this the next launch would take the keys just saved for leftovers of the old
    // disconnect and delete them.
    setDisconnectPending(Venue::zerodhaKite, false);
    setLastError(std::nullopt);
    co_return true;
}

QCoro::Task<void> ConnectionsStore::verifyKite()
{
    QPointer<ConnectionsStore> self(this);
    std::shared_ptr<BrokerVerifier> verifier = m_verifier; // kept alive while it runs
    setBusyVenue(Venue::zerodhaKite);
    const BrokerVerification answer = co_await verifier->verify();
    if (!self)
        co_return;
    // Taken after the wait, so lastChecked is the time of the answer, not of the request.
    const QDateTime now = m_deps.clock->now();
    switch (answer.kind) {
    case BrokerVerification::Kind::verified:
        if (BrokerConnection *r = row(Venue::zerodhaKite)) {
            r->status = ConnectionStatus::verified(now);
            // An answer without a label keeps the one read from the keyring.
            if (answer.accountLabel)
                r->accountLabel = answer.accountLabel;
            r->lastChecked = now;
            Q_EMIT brokersChanged();
        }
        persistScopes();
        setVerificationNotice(std::nullopt);
        break;
    case BrokerVerification::Kind::failed:
        if (BrokerConnection *r = row(Venue::zerodhaKite)) {
            r->status = ConnectionStatus::failed(answer.message);
            r->lastChecked = now;
            Q_EMIT brokersChanged();
        }
        setVerificationNotice(std::nullopt);
        break;
    // The row and its lastChecked stay as they were, since no check took place.
    case BrokerVerification::Kind::unreachable:
        setVerificationNotice(unreachableNotice());
        break;
    }
    // Reached from each kind of answer, so the venue does not stay busy after a failure.
    setBusyVenue(std::nullopt);
}

QCoro::Task<bool> ConnectionsStore::revokeKite()
{
    QPointer<ConnectionsStore> self(this);
    // One change from the read of the keys the logout needs to the removal: a quit meanwhile waits for it (within
    // its bound), so a disconnect the user asked for is not left at its read.
    KeyringChange change = m_deps.keyringThread->change();
    auto reading = change.read(m_deps.keyring, [](const BrokerKeyring &stored) {
        return std::pair(readOrAbsent(stored, kiteAccount("api_key")).value_or(QString()),
                         readOrAbsent(stored, kiteAccount("access_token")).value_or(QString()));
    });
    const auto [apiKey, accessToken] = co_await std::move(reading);
    if (!self)
        co_return false;

    // The logout needs both values. With either missing there is no session to name to the broker,
    // and the revoke goes straight to the local removal.
    if (!apiKey.isEmpty() && !accessToken.isEmpty()) {
        const auto loggedOut =
            co_await KiteLogin::logout(apiKey, accessToken, m_deps.network, m_deps.endpoints, m_deps.logoutTimeout);
        if (!self)
            co_return false;
        // Stops while the keys are still stored, so the user can try the logout again with them.
        if (!loggedOut) {
            setLastError(stillConnectedText(loggedOut.error().message()));
            co_return false;
        }
    }

    // Marked before the first removal is asked: a quit that cuts the removal leaves the mark with what remains,
    // and the next launch removes it before it shows the broker.
    setDisconnectPending(Venue::zerodhaKite, true);
    auto deleting = change.write(m_deps.keyring, [](BrokerKeyring &stored) { return removeKiteSecrets(stored); });
    const Removal removed = co_await std::move(deleting);
    if (!self)
        co_return false;
    QStringList problems = settleRemoval(removed);
    if (BrokerConnection *r = row(Venue::zerodhaKite)) {
        r->status = ConnectionStatus::of(ConnectionStatus::Kind::notConfigured);
        r->accountLabel.reset();
        r->lastChecked.reset();
        Q_EMIT brokersChanged();
    }
    persistScopes();
    // The keyring and the defaults are settled by now, so a quit need not wait for the core's
    // reply.
    change.end(); // the running core's copy is dropped below, if it still runs

    // The accessor may be unset or may return null; in both cases there is no core to ask, and
    // that is not counted as a problem.
    if (BrokerCoreCalls *core = m_deps.core ? m_deps.core() : nullptr) {
        const bool dropped = co_await core->dropRuntimeKeys(QStringList(kKiteAccessTokenSetting));
        if (!self)
            co_return false;
        if (!dropped)
            problems.append(QString::fromLatin1("the running research core kept its copy"));
    }

    if (problems.isEmpty())
        setLastError(std::nullopt);
    else
        setLastError(incompleteCleanupText(problems));
    // Only the credentials decide the result: a pin that would not go, or a core that kept its
    // copy, gives true with lastError set.
    co_return removed.credentials.has_value();
}

} // namespace quorvanta

#include "moc_ConnectionsStore.cpp"
