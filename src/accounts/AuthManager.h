#pragma once

#include "accounts/AuthAPIClient.h"
#include "accounts/AuthEvent.h"
#include "accounts/DeploymentSettings.h"
#include "accounts/LoopbackListener.h"
#include "accounts/SessionVault.h"
#include "accounts/SignInFlowError.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace quorvanta {

class AppleIdentitySource;
class SettingsStore;
class Clock;
class KeyringThread;
class SessionVault;
class UrlOpener;

// The account session: whether the user is signed in, with which provider and e-mail address, since when,
// and the account server's session token. One per process, on the main thread. The token lives in the
// keyring (account "auth.session"); the descriptive facts live in the user's settings.
class AuthManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool awaitingBrowser READ awaitingBrowser NOTIFY awaitingBrowserChanged)
public:
    enum class Phase { SignedOut, SignedIn };
    Q_ENUM(Phase)

    // Keyring accounts.
    static constexpr auto sessionAccount = "auth.session";
    static constexpr auto legacyRefreshAccount = "auth.refresh";
    static constexpr auto legacyAccessAccount = "auth.access";
    // Keys of the user's settings.
    static constexpr auto emailKey = "quorvanta.auth.email";
    static constexpr auto providerKey = "quorvanta.auth.provider";
    static constexpr auto connectedAtKey = "quorvanta.auth.connectedAt";
    static constexpr auto displayNameKey = "quorvanta.auth.displayName";

    struct Timing
    {
        std::chrono::milliseconds listenerDeadline = LoopbackListener::defaultDeadline;
        std::chrono::milliseconds accountServerTimeout = AuthAPIClient::defaultTimeout;
    };

    // What the session works with. The objects behind the plain pointers must outlive the manager; the vault is
    // shared with each keyring call, which holds it for as long as it runs (it may outlive the manager).
    struct Services
    {
        std::shared_ptr<SessionVault> vault;
        SettingsStore *settings = nullptr;
        QNetworkAccessManager *network = nullptr;
        UrlOpener *urlOpener = nullptr;
        const Clock *clock = nullptr; // none: the system clock
        DeploymentSettings deployment;
        AuthEventSink log;                  // may be empty
        std::function<std::unique_ptr<AppleIdentitySource>()> appleSignIn; // empty: AppleSignInCoordinator
        Timing timing;
        std::shared_ptr<KeyringThread> keyringThread; // the keyring's thread; none: one of the manager's own
    };

    explicit AuthManager(Services services, QObject *parent = nullptr);
    ~AuthManager() override;

    Phase phase() const { return m_phase; }
    const std::optional<QString> &email() const { return m_email; }
    const std::optional<QString> &provider() const { return m_provider; }
    const std::optional<QDateTime> &connectedAt() const { return m_connectedAt; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &notice() const { return m_notice; }
    bool awaitingBrowser() const { return m_awaitingBrowser; }
    const std::optional<QString> &sessionToken() const { return m_sessionToken; }
    const AuthAPIClient &api() const { return m_api; }

    // Takes up the session kept in the keyring, if any. Shows nothing, records nothing. The keyring is read
    // off the main thread (it may be slow, or wait while the desktop asks to unlock it); a session saved or
    // ended meanwhile wins over what the read found.
    QCoro::Task<> restore();
    // The outcome shows in phase, notice and the event log; neither ever fails.
    QCoro::Task<> signInWithGoogle();
    QCoro::Task<> signInWithApple();
    // Forgets the session here first: the keyring's items and the account's settings, as one keyring change that
    // a quit meanwhile waits for (within its bound), so a quit during a sign-out ends signed out. Then awaits
    // `stopFirst`, when given (what must end before the account server hears of it: the core's drain; its answer
    // is not needed), ends the session at the account server with the token kept in memory (its answer is not
    // needed either) and shows the user signed out.
    QCoro::Task<> signOut(std::function<QCoro::Task<bool>()> stopFirst = {});

    QString displayName() const;
    QString initials() const;
    QString providerLabel() const;
    QString connectedSinceText() const;

    static QString displayNameFromEmail(const std::optional<QString> &email);
    // Trims the name; an empty one removes the stored name. Notifies no one.
    static void saveDisplayName(SettingsStore &settings, const QString &name);

Q_SIGNALS:
    void phaseChanged();
    void emailChanged();
    void providerChanged();
    void connectedAtChanged();
    void busyChanged();
    void noticeChanged();
    void awaitingBrowserChanged();

private:
    // Writes the session to the keyring on the writer thread, then takes it; a failed write keeps the old state.
    QCoro::Task<> saveSession(QString token, std::optional<QString> email, QString provider);
    // The keyring's session items, then the account's settings; the values in memory stay.
    QCoro::Task<std::expected<void, VaultError>> forgetStoredSession();
    void signInFailed(const QString &provider, const QString &description);
    void record(AuthEvent::Category category, const QString &name, const QString &detail = {});

    void setPhase(Phase phase);
    void setEmail(std::optional<QString> email);
    void setProvider(std::optional<QString> provider);
    void setConnectedAt(std::optional<QDateTime> connectedAt);
    void setBusy(bool busy);
    void setNotice(std::optional<QString> notice);
    void setAwaitingBrowser(bool awaiting);

    Services m_services;
    const Clock &m_clock;
    AuthAPIClient m_api;

    Phase m_phase = Phase::SignedOut;
    std::optional<QString> m_email;
    std::optional<QString> m_provider;
    std::optional<QDateTime> m_connectedAt;
    bool m_busy = false;
    std::optional<QString> m_notice;
    bool m_awaitingBrowser = false;
    std::optional<QString> m_sessionToken;
    // Sessions asked to be saved or ended so far, counted as they are asked: their keyring calls queue behind the
    // start-up read and end after it, yet the read must not take up a session the user has just replaced or ended.
    quint64 m_sessionChangesAsked = 0;

    // The keyring's one thread, shared with the rest of the application: the session's read, writes and
    // removals run in the order they were asked, among every other keyring call. A session saved or ended
    // while the start-up read waited wins over what the read found (by m_sessionChangesAsked), and the read's
    // session is never shown, not even for a moment.
    std::shared_ptr<KeyringThread> m_keyringThread;
};

} // namespace quorvanta
