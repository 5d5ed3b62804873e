#pragma once

#include "accounts/BrokerConnection.h"
#include "accounts/BrokerKeyring.h"
#include "accounts/KiteEndpoints.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace quorvanta {

class Clock;
class SettingsStore;
class KeyringThread;

// The application's record of its outside connections: one row per broker venue with its status, the core's
// last-reported LLM set-up, and the notices the connection panes show. The one place that saves the broker
// credentials into the keyring, has the running core verify them, and disconnects the broker. Lives on the
// main thread; observers hear only of real changes, except that an in-place change of a row always notifies.
class ConnectionsStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<BrokerConnection> brokers READ brokers NOTIFY brokersChanged)
    Q_PROPERTY(QList<VenueFeedHealth> feeds READ feeds NOTIFY feedsChanged)
    Q_PROPERTY(LLMConnection llm READ llm WRITE setLlm NOTIFY llmChanged)
    Q_PROPERTY(std::optional<QString> verificationNotice READ verificationNotice WRITE setVerificationNotice NOTIFY
                   verificationNoticeChanged)
    Q_PROPERTY(std::optional<QString> lastError READ lastError WRITE setLastError NOTIFY lastErrorChanged)
    Q_PROPERTY(std::optional<Venue> busyVenue READ busyVenue NOTIFY busyVenueChanged)
public:
    static constexpr auto scopesSetting = "quorvanta.venueScope";
    // The venues whose disconnect has begun removing their secrets and has not seen them all gone (raw values).
    static constexpr auto disconnectPendingSetting = "quorvanta.venue.disconnectPending";

    struct Dependencies
    {
        // Shared with each keyring call, which holds it for as long as it runs.
        std::shared_ptr<BrokerKeyring> keyring;
        // Where the saves and the revoke ask the keyring; the store makes its own when none is given.
        std::shared_ptr<KeyringThread> keyringThread;
        SettingsStore *defaults = nullptr;
        const Clock *clock = nullptr;
        QNetworkAccessManager *network = nullptr; // for the broker logout
        KiteEndpoints endpoints = KiteEndpoints::defaults();
        BrokerCoreAccess core; // the application state, once it has started the core
        std::chrono::milliseconds logoutTimeout = std::chrono::seconds(15);
        // False: the rows (and the keyring reads they take) wait for the first reload().
        bool loadAtOnce = true;
    };

    // Every plain pointer in `dependencies` must outlive the store. The rows are loaded at once unless the
    // dependencies say otherwise. A disconnect left pending (cut short by a quit, or refused by the keyring) is
    // finished first: its removal is asked before any other keyring call of the store, or made here, before the
    // rows are read, when they are loaded at once.
    explicit ConnectionsStore(Dependencies dependencies, QObject *parent = nullptr);
    ~ConnectionsStore() override;

    const QList<BrokerConnection> &brokers() const { return m_brokers; }
    const QList<VenueFeedHealth> &feeds() const { return m_feeds; }
    const LLMConnection &llm() const { return m_llm; }
    const std::optional<QString> &verificationNotice() const { return m_verificationNotice; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    std::optional<Venue> busyVenue() const { return m_busyVenue; }

    void setLlm(const LLMConnection &llm);
    void setVerificationNotice(const std::optional<QString> &notice);
    void setLastError(const std::optional<QString> &error);

    BrokerVerifier &verifier() const { return *m_verifier; }
    void setVerifier(std::shared_ptr<BrokerVerifier> verifier);

    // The first Zerodha Kite row, or a not-configured placeholder when there is none.
    BrokerConnection kiteConnection() const;

    // Rebuilds the rows from the keyring and the stored scopes (run at creation).
    void reload();
    // The same with the keyring asked on its own thread: what the application runs once its window is up.
    QCoro::Task<> reloadInBackground();
    // Every row's scope, by venue, into the user defaults.
    void persistScopes();
    // The venue's row takes the scope; the defaults are written by persistScopes.
    void setScope(ConnectionScope scope, Venue venue);

    // Writes the non-blank given fields (trimmed) to the keyring in the venue's field order, on the keyring's
    // thread. False, with lastError set, when a write fails; the fields before it stay written. Once written, the
    // keys stand: a disconnect left unfinished is not finished over them at the next launch.
    QCoro::Task<bool> saveKiteCredentials(QMap<QString, QString> values, ConnectionScope scope);
    // Has the verifier check the stored credentials and records its answer in the row.
    QCoro::Task<void> verifyKite();
    // Logs out at the broker, deletes the credentials and the account pin here, forgets the token's issue
    // time and asks the running core to drop its copy. A failed logout deletes nothing. Once the logout is done
    // the disconnect is marked pending in the user defaults until every secret is gone, so that the next launch
    // finishes a removal that a quit cut short or the keyring refused. True when the credentials are gone from
    // the keyring (lastError still names any other step that failed); false, with lastError set, when the logout
    // failed or the credentials could not be deleted, and then nothing that follows a revoke may run.
    QCoro::Task<bool> revokeKite();

Q_SIGNALS:
    void brokersChanged();
    void feedsChanged();
    void llmChanged();
    void verificationNoticeChanged();
    void lastErrorChanged();
    void busyVenueChanged();

private:
    // Status and account label from what the keyring holds.
    struct StoredState
    {
        ConnectionStatus status;
        std::optional<QString> accountLabel;
    };
    static StoredState readStoredState(const BrokerKeyring &keyring);
    // What removing every secret of the broker found: the credentials, then the account pin.
    struct Removal
    {
        std::expected<void, BrokerKeyring::Error> credentials;
        std::expected<bool, BrokerKeyring::Error> pin;
    };
    static Removal removeKiteSecrets(BrokerKeyring &keyring);
    // Forgets the token's issue time and, when every secret is gone, the pending mark; the steps that failed.
    QStringList settleRemoval(const Removal &removal);
    void setDisconnectPending(Venue venue, bool pending);
    bool disconnectPending(Venue venue) const;
    QCoro::Task<> finishPendingDisconnect();
    static void apply(const StoredState &state, BrokerConnection &row);
    void rebuildRows(const StoredState &state);

    BrokerConnection *row(Venue venue);
    void setBusyVenue(std::optional<Venue> venue);

    Dependencies m_deps;
    std::shared_ptr<BrokerVerifier> m_verifier;
    QList<BrokerConnection> m_brokers;
    QList<VenueFeedHealth> m_feeds;
    LLMConnection m_llm;
    std::optional<QString> m_verificationNotice;
    std::optional<QString> m_lastError;
    std::optional<Venue> m_busyVenue;
};

} // namespace quorvanta
