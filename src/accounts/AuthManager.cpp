/*
 * Carries the user through sign-in, start-up restore and sign-out, keeping three places in step:
 * the keyring, the user's settings and the members that the getters expose. Each sign-in obtains a
 * proof of identity, trades it at the account server and hands the result to saveSession, which
 * writes the keyring before anything else changes. Each coroutine can resume after the manager is
 * gone, so it holds a QPointer to itself and checks it after a wait before touching a member. The
 * setters near the end signal real changes only.
 */
#include "accounts/AuthManager.h"

#include "accounts/AppleSignInCoordinator.h"
#include "accounts/GoogleSignInFlow.h"
#include "accounts/KeyringThread.h"
#include "accounts/Pkce.h"
#include "accounts/SessionVault.h"
#include "core/DateText.h"
#include "core/SettingsStore.h"
#include "platform/Clock.h"

#include <QPointer>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <QCoro/QCoroFuture>

#include <cmath>

namespace quorvanta {

using namespace Qt::StringLiterals;

namespace {

// These words are what the settings store and the event log shows; Apple's is also sent to the
// account server as the provider. Changing one would leave an already stored provider unrecognised
// by providerLabel.
const QString googleProvider = QStringLiteral("google");
const QString appleProvider = QStringLiteral("apple");

std::optional<QString> storedString(const SettingsStore &settings, const char *key)
{
    // A missing key and a stored empty text are different answers: the first gives none, the
    // second an empty string that counts as a value.
    const QVariant value = settings.value(QLatin1String(key));
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

// Length of the first user-perceived character of `text`.
qsizetype firstCharacterLength(const QString &text)
{
    // Counting graphemes keeps a letter and its combining accent together: "e" plus U+0301 gives
    // 2, not 1. On empty text the finder reports no boundary and the size, 0, is returned.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype next = finder.toNextBoundary();
    return next > 0 ? next : text.size();
}

QString capitalized(const QString &word)
{
    // The rest is lowered as well as the head raised, so "MARY" becomes "Mary".
    const qsizetype head = firstCharacterLength(word);
    return word.left(head).toUpper() + word.mid(head).toLower();
}

} // namespace

// The clock and the API client are built from m_services, so that member has to stay declared
// ahead of them in the class. The stored facts are loaded here, but the phase stays SignedOut
// until restore has read the keyring.
AuthManager::AuthManager(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_clock(m_services.clock ? *m_services.clock : Clock::system())
    , m_api(m_services.deployment.accountServer, m_services.network, m_services.timing.accountServerTimeout)
{
    Q_ASSERT(m_services.vault && m_services.settings && m_services.urlOpener);
    const SettingsStore &settings = *m_services.settings;
    m_email = storedString(settings, emailKey);
    m_provider = storedString(settings, providerKey);
    // Kept as seconds since the epoch with a fraction: 1700000000.5 is read as 1700000000500 ms.
    // Zero, negative, infinite and NaN values leave the date unset.
    const double connectedAt = settings.value(QLatin1String(connectedAtKey), 0.0).toDouble();
    if (connectedAt > 0 && std::isfinite(connectedAt))
        m_connectedAt = QDateTime::fromMSecsSinceEpoch(std::llround(connectedAt * 1000.0));
    m_keyringThread = m_services.keyringThread ? m_services.keyringThread : std::make_shared<KeyringThread>();
}

AuthManager::~AuthManager() = default;

QCoro::Task<> AuthManager::restore()
{
    QPointer<AuthManager> self(this);
    // Taken before the read is queued, so that any save or sign-out asked from here on shows as a
    // difference afterwards.
    const quint64 changesBefore = m_sessionChangesAsked;
    struct Restored
    {
        std::optional<QString> stored;
        std::optional<QString> removalFailure; // the keyring's reason when an older item could not be removed
    };
    // The job runs on the keyring's thread and captures nothing of the manager, so it can finish
    // after the manager is destroyed. Its findings travel back only in the returned value.
    auto reading = m_keyringThread->change().write(m_services.vault, [](SessionVault &vault) {
        Restored restored;
        for (const char *account : {legacyRefreshAccount, legacyAccessAccount}) {
            // The first failure is kept, and a failed removal stops neither the next one nor the
            // read of the session.
            if (const auto removed = vault.remove(QLatin1String(account)); !removed && !restored.removalFailure)
                restored.removalFailure = removed.error().message();
        }
        const auto read = vault.read(QLatin1String(sessionAccount));
        if (read && *read && !(*read)->isEmpty())
            restored.stored = **read;
        return restored; // nothing stored, or the keyring failed: no session either way
    });
    const Restored restored = co_await std::move(reading);
    if (!self)
        co_return;
    // Logged ahead of the counter check, so the failure is recorded even when a newer change makes
    // the session itself irrelevant.
    if (restored.removalFailure)
        record(AuthEvent::Category::Error, QStringLiteral("auth.legacy.remove.failed"), *restored.removalFailure);
    // If a sign-in reached saveSession during the read, the counter went from 0 to 1: the token
    // found is dropped and the phase is left to that newer change.
    if (m_sessionChangesAsked != changesBefore)
        co_return;
    const std::optional<QString> &stored = restored.stored;
    if (stored) {
        // The token is set before the phase, so a handler of phaseChanged already finds it.
        m_sessionToken = *stored;
        setPhase(Phase::SignedIn);
        co_return;
    }
    setPhase(Phase::SignedOut);
}

QCoro::Task<> AuthManager::saveSession(QString token, std::optional<QString> email, QString provider)
{
    QPointer<AuthManager> self(this);
    // Counted before the first wait, so a restore still reading sees this save even though its
    // write is queued behind that read.
    ++m_sessionChangesAsked;
    KeyringChange change = m_keyringThread->change(); // open until the account's settings are stored too
    auto writing = change.write(
        m_services.vault,
        [](SessionVault &vault, const QString &session) { return vault.write(QLatin1String(sessionAccount), session); },
        token);
    const std::expected<void, VaultError> written = co_await writing;
    if (!self)
        co_return;
    SettingsStore &settings = *m_services.settings;
    // A failed write returns before the token, settings or phase are touched, so an earlier
    // session stays in use. The callers clear busy in either case.
    if (!written) {
        // Without any keyring the user is told why, and what provides one.
        setNotice(written.error().kind == VaultError::Kind::Unavailable
                      ? QStringLiteral("Couldn't save the account session. ") + written.error().message()
                      : QStringLiteral("Couldn't save the account session to the keyring."));
        record(AuthEvent::Category::Error, QStringLiteral("auth.keychain.failed"), written.error().message());
        co_return;
    }
    m_sessionToken = token;
    // A reply without an address leaves the one already held, in memory and in the settings.
    if (email) {
        setEmail(*email);
        settings.setValue(QLatin1String(emailKey), *email);
    }
    setProvider(provider);
    settings.setValue(QLatin1String(providerKey), provider);
    // Signing in again over a live session keeps the first date; signOut clears it, so the next
    // sign-in starts a new one.
    if (!m_connectedAt) {
        const QDateTime now = m_clock.now();
        setConnectedAt(now);
        settings.setValue(QLatin1String(connectedAtKey), double(now.toMSecsSinceEpoch()) / 1000.0);
    }
    setNotice(std::nullopt);
    // The phase changes after token, e-mail, provider and date, so its handlers see a complete
    // account.
    setPhase(Phase::SignedIn);
    record(AuthEvent::Category::Auth, QStringLiteral("auth.signin"), provider);
}

// Leaves phase and token alone: a failed attempt does not end a session that is already there. The
// notice carries the description for the user, the event the same text after the provider's word.
void AuthManager::signInFailed(const QString &provider, const QString &description)
{
    const QString label = provider == googleProvider ? QStringLiteral("Google") : QStringLiteral("Apple");
    setNotice(label + QStringLiteral(" sign-in didn't complete: ") + description);
    record(AuthEvent::Category::Error, QStringLiteral("auth.signin.failed"), provider + u' ' + description);
}

QCoro::Task<> AuthManager::signInWithGoogle()
{
    QPointer<AuthManager> self(this);
    setBusy(true);
    setNotice(std::nullopt);
    setAwaitingBrowser(true);

    // A copy in the coroutine's own frame, so the request made after the wait does not run on a
    // member of a manager that may be destroyed meanwhile.
    const AuthAPIClient api = m_api;
    GoogleSignInFlow flow(*m_services.urlOpener,
                          {m_services.deployment.googleAuthorization, m_services.timing.listenerDeadline, 0});
    const auto proof = co_await flow.run(m_services.deployment.googleClientId);
    if (!self)
        co_return;
    setAwaitingBrowser(false);
    if (!proof) {
        // Cancelling is the user's choice, so it is logged as an ordinary event and shows no
        // notice.
        if (proof.error().kind == SignInFlowError::Kind::Canceled)
            record(AuthEvent::Category::Auth, u"auth.signin.canceled"_s, googleProvider);
        else
            signInFailed(googleProvider, proof.error().message());
        setBusy(false);
        co_return;
    }

    const auto session = co_await api.exchange(proof->code, proof->codeVerifier, proof->redirectUri, proof->nonce);
    if (!self)
        co_return;
    if (!session) {
        signInFailed(googleProvider, session.error().message());
        setBusy(false);
        co_return;
    }
    co_await saveSession(session->token, session->email, googleProvider);
    if (!self)
        co_return;
    // Reached after a successful save and after a failed one alike, since saveSession reports its
    // failure through the notice.
    setBusy(false);
}

QCoro::Task<> AuthManager::signInWithApple()
{
    QPointer<AuthManager> self(this);
    setBusy(true);
    setNotice(std::nullopt);

    const AuthAPIClient api = m_api;
    // The same raw nonce goes to the identity source and, with the resulting token, to the account
    // server, so it must not be generated anew between the two calls.
    const QString rawNonce = randomUuidText() + randomUuidText();
    // Owned by this frame, so the source lives until the coroutine ends, past the wait for its
    // token.
    std::unique_ptr<AppleIdentitySource> apple =
        m_services.appleSignIn ? m_services.appleSignIn() : std::make_unique<AppleSignInCoordinator>();
    const auto token = co_await apple->identityToken(rawNonce);
    if (!self)
        co_return;
    if (!token) {
        if (token.error().kind == SignInFlowError::Kind::Canceled)
            record(AuthEvent::Category::Auth, u"auth.signin.canceled"_s, appleProvider);
        else
            signInFailed(appleProvider, token.error().message());
        setBusy(false);
        co_return;
    }

    const auto session = co_await api.signIn(appleProvider, *token, rawNonce);
    if (!self)
        co_return;
    if (!session) {
        signInFailed(appleProvider, session.error().message());
        setBusy(false);
        co_return;
    }
    co_await saveSession(session->token, session->email, appleProvider);
    if (!self)
        co_return;
    setBusy(false);
}

QCoro::Task<std::expected<void, VaultError>> AuthManager::forgetStoredSession()
{
    QPointer<AuthManager> self(this);
    KeyringChange change = m_keyringThread->change(); // open until the account's settings are removed too
    auto removing = change.write(m_services.vault, [](SessionVault &vault) -> std::expected<void, VaultError> {
        // Every item is tried; the first refusal is what the user is told.
        std::expected<void, VaultError> outcome;
        for (const char *account : {sessionAccount, legacyRefreshAccount, legacyAccessAccount}) {
            const auto removed = vault.remove(QLatin1String(account));
            // An outcome that already holds an error is not overwritten, so later refusals do not
            // hide the first.
            if (!removed && outcome)
                outcome = std::unexpected(removed.error());
        }
        return outcome;
    });
    const std::expected<void, VaultError> removed = co_await removing;
    if (!self)
        co_return removed;
    // The settings go whether or not the keyring agreed. The keyring's answer is passed up so that
    // signOut can warn the user.
    SettingsStore &settings = *m_services.settings;
    settings.remove(QLatin1String(emailKey));
    settings.remove(QLatin1String(providerKey));
    settings.remove(QLatin1String(connectedAtKey));
    // A chosen name goes too, so the next account to sign in does not inherit it.
    settings.remove(QLatin1String(displayNameKey));
    co_return removed;
}

QCoro::Task<> AuthManager::signOut(std::function<QCoro::Task<bool>()> stopFirst)
{
    QPointer<AuthManager> self(this);
    ++m_sessionChangesAsked;
    // Forgotten here before anything else is waited for: neither a core slow to stop nor a silent account server
    // keeps the session for the next launch. The logout takes the token from memory.
    const std::optional<QString> token = m_sessionToken;
    // A QCoro task starts running when called, so the keyring removal is already queued before
    // stopFirst begins; only its result is awaited further down.
    QCoro::Task<std::expected<void, VaultError>> forgetting = forgetStoredSession();
    if (stopFirst) {
        auto stopping = stopFirst();
        (void)co_await std::move(stopping);
        if (!self)
            co_return;
    }
    // With no token in memory there is no session to end at the server, and the call is skipped.
    if (token) {
        const AuthAPIClient api = m_api;
        (void)co_await api.logout(*token);
        if (!self)
            co_return;
    }
    const std::expected<void, VaultError> forgotten = co_await std::move(forgetting);
    if (!self)
        co_return;

    // The values in memory are cleared only after the last wait, so the account stays visible
    // while the core stops and the server is told. The phase follows them, so its handlers find
    // the account already empty.
    m_sessionToken.reset();
    setEmail(std::nullopt);
    setProvider(std::nullopt);
    setConnectedAt(std::nullopt);
    // Signed out here and at the server; a session the keyring kept would sign the next launch in again, so the
    // user is told where it stays.
    if (forgotten)
        setNotice(std::nullopt);
    else
        setNotice(QStringLiteral("Signed out, but the keyring kept the account session: ") + forgotten.error().message()
                  + QStringLiteral(" Quorvanta may sign in again at its next launch."));
    setPhase(Phase::SignedOut);
    record(AuthEvent::Category::Auth, u"auth.signout"_s);
    if (!forgotten)
        record(AuthEvent::Category::Error, QStringLiteral("auth.keychain.failed"), forgotten.error().message());
}

QString AuthManager::displayName() const
{
    // A name the user chose wins over the one derived from the e-mail address.
    if (const auto stored = storedString(*m_services.settings, displayNameKey))
        return *stored;
    return displayNameFromEmail(m_email);
}

QString AuthManager::displayNameFromEmail(const std::optional<QString> &email)
{
    const QString fallback = QStringLiteral("Operator");
    if (!email)
        return fallback;
    const QStringList parts = email->split(QLatin1Char('@'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return fallback;
    // The part before the @ becomes the name: "mary.ann_smith" turns into "mary ann smith" and
    // then "Mary Ann Smith". Skipping empty parts keeps doubled separators from adding blank
    // words.
    QString local = parts.first();
    local.replace(QLatin1Char('.'), QLatin1Char(' '));
    local.replace(QLatin1Char('_'), QLatin1Char(' '));
    local.replace(QLatin1Char('-'), QLatin1Char(' '));
    QStringList words;
    for (const QString &word : local.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words << capitalized(word);
    return words.join(QLatin1Char(' '));
}

void AuthManager::saveDisplayName(SettingsStore &settings, const QString &name)
{
    const QString trimmed = name.trimmed();
    // Removing the key, rather than storing an empty text, lets displayName fall back to the
    // e-mail address, because it takes any stored value as the name.
    if (trimmed.isEmpty())
        settings.remove(QLatin1String(displayNameKey));
    else
        settings.setValue(QLatin1String(displayNameKey), trimmed);
}

QString AuthManager::initials() const
{
    const QStringList words = displayName().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString letters;
    // At most two words count: "Mary Ann Smith" gives "MA", a single "Mary" gives "M", and a name
    // without words gives "?".
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        letters += words.at(i).left(firstCharacterLength(words.at(i)));
    return letters.isEmpty() ? QStringLiteral("?") : letters.toUpper();
}

QString AuthManager::providerLabel() const
{
    // An unset provider equals neither word, so it ends at the neutral label, as does any unknown
    // stored value.
    if (m_provider == googleProvider)
        return QStringLiteral("Google");
    if (m_provider == appleProvider)
        return QStringLiteral("Apple");
    return QStringLiteral("Account");
}

QString AuthManager::connectedSinceText() const
{
    if (!m_connectedAt)
        return QStringLiteral("—");
    // The date is held as an instant and turned to local time only here, so the day shown follows
    // the user's time zone.
    return DateText::format(m_connectedAt->toLocalTime(), QStringLiteral("d MMM yyyy"));
}

void AuthManager::record(AuthEvent::Category category, const QString &name, const QString &detail)
{
    // Calling an empty std::function throws, hence the test before an optional sink is used.
    if (m_services.log)
        m_services.log(AuthEvent{category, name, detail});
}

// As in the setters below, an equal value returns without a signal, and the member is stored
// before the signal so that handlers read the new value.
void AuthManager::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void AuthManager::setEmail(std::optional<QString> email)
{
    if (m_email == email)
        return;
    m_email = std::move(email);
    Q_EMIT emailChanged();
}

void AuthManager::setProvider(std::optional<QString> provider)
{
    if (m_provider == provider)
        return;
    m_provider = std::move(provider);
    Q_EMIT providerChanged();
}

void AuthManager::setConnectedAt(std::optional<QDateTime> connectedAt)
{
    if (m_connectedAt == connectedAt)
        return;
    m_connectedAt = std::move(connectedAt);
    Q_EMIT connectedAtChanged();
}

void AuthManager::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void AuthManager::setNotice(std::optional<QString> notice)
{
    // A repeated text alone would signal nothing, but each sign-in clears the notice first, so the
    // same failure twice in a row is announced twice.
    if (m_notice == notice)
        return;
    m_notice = std::move(notice);
    Q_EMIT noticeChanged();
}

void AuthManager::setAwaitingBrowser(bool awaiting)
{
    if (m_awaitingBrowser == awaiting)
        return;
    m_awaitingBrowser = awaiting;
    Q_EMIT awaitingBrowserChanged();
}

} // namespace quorvanta

#include "moc_AuthManager.cpp"
