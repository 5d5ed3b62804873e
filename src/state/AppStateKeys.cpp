// Broker and market-data keys between the keyring and the running core: the hand-over to a fresh core, pausing
// and resuming a key, storing and removing a market-data key. The core learns a key only from here and from the
// broker operations; a paused key stays in the keyring and is never handed over.

#include "state/AppState.h"

#include "accounts/ConnectionsStore.h"
#include "accounts/KeyringThread.h"
#include "state/AppStateShared.h"
#include "state/CoreCredentials.h"

namespace quorvanta {

namespace {

using DataProvider = KeychainVault::DataProvider;

QString displayName(DataProvider provider)
{
    // The switch has no default, so compilers that check enum switches can point out a new
    // provider. A value outside the enum falls through to the empty name.
    switch (provider) {
    case DataProvider::indianAPI:
        return QStringLiteral("IndianAPI");
    case DataProvider::genka:
        return QStringLiteral("Genka");
    }
    return {};
}

// A pause the core did not confirm: the key is off here, but the running core keeps it.
QString dropFailedText(const QStringList &dropped, const QString &reason)
{
    // The list holds setting names, which are turned back into display names in the order of
    // dataProviders. Both dropped reads "IndianAPI and Genka"; a setting name that matches no
    // provider is left out.
    QStringList names;
    for (DataProvider provider : KeychainVault::dataProviders()) {
        if (dropped.contains(KeychainVault::settingName(provider)))
            names << displayName(provider);
    }
    return QStringLiteral("Could not pause ") + names.join(QStringLiteral(" and "))
           + QStringLiteral(" at the local core, which keeps using the key until restart: ") + reason + u'.';
}

// Ends in a space because the reason is appended directly.
const QString kPushFailedText =
    QStringLiteral("Could not hand your keys to the local core \u2014 live prices will fall back to the last close. ");

// Why the core did not take a hand-over: the request's failure, or the reason of a reply whose "ok" is false.
// None when the core took it.
std::optional<QString> handoverProblem(const std::expected<PortfolioSyncResult, ControlError> &reply,
                                       const QString &refusedText)
{
    // A hand-over can fail on two levels: no usable reply at all, or a reply that says no. The
    // fallback text serves only a refusal that comes without a reason.
    if (!reply)
        return reply.error().message();
    if (!reply->ok)
        return reply->error.value_or(refusedText);
    return std::nullopt;
}

} // namespace

// Reads the keyring, hands over the portfolio set, then the market-data set, and stops at the
// first failure. A true result can also mean that there was nothing to hand over.
QCoro::Task<bool> AppState::pushKeysToCore()
{
    if (!m_client)
        co_return true; // no core holds any key
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;

    struct Stored
    {
        // Set when complete broker credentials are stored, even if they are paused; in that case
        // the broker map stays empty. The difference lets a paused key still lead to a hand-over
        // below.
        bool kite = false;
        QMap<QString, QString> broker, marketData;
        bool anyMarketData = false;
    };
    // The pause settings are read here and passed in as arguments, so the function that works on
    // the vault needs nothing of this object.
    auto reading = m_keyringThread->read(
        m_vault,
        [](const KeychainVault &vault, bool kitePaused, const QStringList &paused) {
            Stored s;
            s.kite = vault.kiteCredentialsComplete();
            if (s.kite && !kitePaused)
                s.broker = CoreCredentials::fromEnvironment(vault.kiteCoreEnvironment());
            s.marketData = CoreCredentials::fromEnvironment(vault.providerEnvironment(paused));
            // Paused keys count too: this asks what is stored, while marketData holds what may be
            // sent.
            s.anyMarketData =
                vault.hasProviderKey(DataProvider::indianAPI) || vault.hasProviderKey(DataProvider::genka);
            return s;
        },
        CoreCredentials::kitePaused(*m_defaults), KeychainVault::pausedKeys(*m_defaults));
    const Stored stored = co_await std::move(reading);
    if (!self)
        co_return false;
    // Only an empty keyring skips the core. If all stored keys are paused, the work goes on,
    // because the core may still hold them from before the pause.
    if (!stored.kite && !stored.anyMarketData)
        co_return true;
    const QMap<QString, QString> &broker = stored.broker;
    const QMap<QString, QString> &marketData = stored.marketData;

    const QString refused = QStringLiteral("the core refused them.");
    const QStringList nothing;
    // Sent even when the map is empty: handing over the portfolio set without the broker's keys is
    // what makes the core let go of a paused one.
    const auto portfolio = co_await client.pushCredentials(broker, true, CoreCredentials::portfolioScope, nothing);
    if (!self)
        co_return false;
    // A cancelled request is no failure to report, so neither the last error nor the log is
    // written.
    if (!portfolio && portfolio.error().isCancellation())
        co_return false;
    if (const auto problem = handoverProblem(portfolio, refused)) {
        m_connections->setLastError(kPushFailedText + *problem);
        log(AppLogCategory::error, QStringLiteral("keys.push.failed"), *problem);
        co_return false;
    }

    // An empty set needs no request, because a paused market-data key is dropped by name in
    // resendKeys and not by leaving it out here.
    if (!marketData.isEmpty()) {
        const auto fundamentals =
            co_await client.pushCredentials(marketData, false, CoreCredentials::fundamentalsScope, nothing);
        if (!self)
            co_return false;
        if (!fundamentals && fundamentals.error().isCancellation())
            co_return false;
        if (const auto problem = handoverProblem(fundamentals, refused)) {
            m_connections->setLastError(kPushFailedText + *problem);
            log(AppLogCategory::error, QStringLiteral("keys.push.failed"), *problem);
            co_return false;
        }
    }

    // Comes last, so the capability is loaded with the keys already in place. The hand-over counts
    // as done whatever this load brings.
    auto capability = loadCapability(true);
    co_await std::move(capability);
    co_return true;
}

// First drops the named market-data keys at the core, then hands over what is still enabled.
// Without a running core the drop is skipped, and pushKeysToCore reports true, as no core holds a
// key.
QCoro::Task<bool> AppState::resendKeys(QStringList dropFromFundamentals)
{
    QPointer<AppState> self(this);
    std::optional<QString> dropProblem;
    if (!dropFromFundamentals.isEmpty() && m_client) {
        // The drop must be confirmed: a core that still holds a paused key keeps using it.
        const BridgeClient client = *m_client;
        const QMap<QString, QString> none;
        const auto dropped =
            co_await client.pushCredentials(none, false, CoreCredentials::fundamentalsScope, dropFromFundamentals);
        // A cancelled drop ends the whole operation, the hand-over of the other keys included.
        if (!self || (!dropped && dropped.error().isCancellation()))
            co_return false;
        // Kept for later and not shown at once, because pushKeysToCore may write the last error
        // itself; set after it, the drop's message is the one that stays.
        dropProblem = handoverProblem(dropped, QStringLiteral("the core refused to drop it"));
    }
    // The other keys are handed over again either way; a paused key is not part of that.
    auto push = pushKeysToCore();
    // The result matters only when nothing was to be dropped. With a confirmed drop and a failed
    // push the answer is true; with no drop and a failed push it is false.
    const bool pushed = co_await std::move(push);
    if (!self)
        co_return false;
    if (dropProblem) {
        m_connections->setLastError(dropFailedText(dropFromFundamentals, *dropProblem));
        log(AppLogCategory::error, QStringLiteral("keys.drop.failed"), *dropProblem);
        co_return false;
    }
    // A pause is done once the drop is confirmed; a failed hand-over of the other keys shows in the last error.
    co_return !dropFromFundamentals.isEmpty() || pushed;
}

QCoro::Task<bool> AppState::setFundamentalsKeyEnabled(bool enabled, KeychainVault::DataProvider provider)
{
    // Must be stored before the keys are sent again: pushKeysToCore reads the paused names from
    // these settings and would otherwise hand the key over once more. The setting stays changed
    // even if the core cannot be reached.
    KeychainVault::setProviderEnabled(*m_defaults, enabled, KeychainVault::enablementId(provider));
    log(AppLogCategory::key, QStringLiteral("keys.toggle"),
        KeychainVault::id(provider) + (enabled ? QStringLiteral(" on") : QStringLiteral(" off")));
    // Resuming needs no drop, as the ordinary hand-over includes the key again once it is no
    // longer paused.
    const QStringList drop = enabled ? QStringList() : QStringList{KeychainVault::settingName(provider)};
    co_return co_await resendKeys(drop);
}

QCoro::Task<bool> AppState::setVenueEnabled(bool enabled)
{
    // Stored first for the same reason as with a market-data key: the following hand-over reads
    // this setting to decide whether the broker map is filled.
    KeychainVault::setProviderEnabled(*m_defaults, enabled, QString::fromLatin1(KeychainVault::kiteEnablementId));
    log(AppLogCategory::key, QStringLiteral("venue.toggle"),
        QStringLiteral("zerodhaKite") + (enabled ? QStringLiteral(" on") : QStringLiteral(" off")));
    // Pausing drops the broker's keys at the core by handing over the portfolio set without them.
    co_return co_await resendKeys({});
}

// The key goes into the keyring first and to the core second. A false result therefore does not
// prove that nothing was stored: when the second step fails, the new key stays in the keyring.
QCoro::Task<bool> AppState::saveFundamentalsKey(QString key, KeychainVault::DataProvider provider)
{
    const QString name = displayName(provider);
    // Checked before the keyring is touched, so without a running core nothing is stored.
    if (!m_client) {
        m_connections->setLastError(stateshared::kCoreNotRunning);
        co_return false;
    }
    const QString trimmed = key.trimmed();
    // Blank input is refused here and so cannot overwrite a stored key.
    if (trimmed.isEmpty()) {
        m_connections->setLastError(name + QStringLiteral(": enter a key first."));
        co_return false;
    }
    QPointer<AppState> self(this);
    auto saving = m_keyringThread->change().write(
        m_vault,
        [](KeychainVault &vault, const QString &key, DataProvider provider) {
            return vault.saveProviderKey(key, provider);
        },
        trimmed, provider);
    const auto saved = co_await std::move(saving);
    if (!self)
        co_return false;
    if (!saved) {
        m_connections->setLastError(name + QStringLiteral(": ") + saved.error().message());
        co_return false;
    }

    // A paused provider keeps its new key in the keyring only; resuming hands it over.
    if (CoreCredentials::providerPaused(*m_defaults, provider)) {
        m_connections->setLastError(std::nullopt);
        log(AppLogCategory::key, QStringLiteral("keys.save"), KeychainVault::id(provider));
        co_return true;
    }
    // Asked again because the client may have gone away while the keyring was being written. The
    // key is saved by then, but no core has received it.
    if (!m_client) {
        m_connections->setLastError(stateshared::kCoreNotRunning);
        co_return false;
    }

    const BridgeClient client = *m_client;
    // Only this provider's key is sent, in the same trimmed form that was stored; the other keys
    // are not part of this request.
    const QMap<QString, QString> credentials{{KeychainVault::settingName(provider), trimmed}};
    const QStringList nothing;
    const auto reply = co_await client.pushCredentials(credentials, false, CoreCredentials::fundamentalsScope, nothing);
    if (!self)
        co_return false;
    // A cancellation also returns false but leaves the last error as it was.
    if (!reply) {
        if (!reply.error().isCancellation())
            m_connections->setLastError(name + QStringLiteral(": ") + reply.error().message());
        co_return false;
    }
    // The message is fixed and does not carry the core's own reason. The refused key is not taken
    // back out of the keyring.
    if (!reply->ok) {
        m_connections->setLastError(name + QStringLiteral(": core rejected the key."));
        co_return false;
    }
    m_connections->setLastError(std::nullopt);
    log(AppLogCategory::key, QStringLiteral("keys.save"), KeychainVault::id(provider));
    auto capability = loadCapability(true);
    co_await std::move(capability);
    co_return true;
}

// Deletes from the keyring first, then asks the core to drop the key. Unlike saving, it works
// without a running core, and the keyring alone then decides the result.
QCoro::Task<bool> AppState::removeFundamentalsKey(KeychainVault::DataProvider provider)
{
    const QString name = displayName(provider);
    QPointer<AppState> self(this);
    auto deleting = m_keyringThread->change().write(
        m_vault, [](KeychainVault &vault, DataProvider provider) { return vault.deleteProviderKey(provider); },
        provider);
    const auto deleted = co_await std::move(deleting);
    if (!self)
        co_return false;
    // If the keyring keeps the key, the core is not asked, so both sides still hold it.
    if (!deleted) {
        m_connections->setLastError(name + QStringLiteral(": ") + deleted.error().message());
        co_return false;
    }
    log(AppLogCategory::key, QStringLiteral("keys.remove"), KeychainVault::id(provider));
    if (!m_client)
        co_return true;

    const BridgeClient client = *m_client;
    const QMap<QString, QString> none;
    // The core knows the key by its setting name, so that is what the drop names, with no
    // credentials beside it.
    const QStringList remove{KeychainVault::settingName(provider)};
    const auto reply = co_await client.pushCredentials(none, false, CoreCredentials::fundamentalsScope, remove);
    if (!self)
        co_return false;
    if (!reply && reply.error().isCancellation())
        co_return false;
    // By now the key is gone from the keyring, so false means only that the core did not confirm.
    // The user sees the consequence, while the reason goes to the log.
    if (const auto problem = handoverProblem(reply, QStringLiteral("the core refused to drop it."))) {
        m_connections->setLastError(
            name + QStringLiteral(" removed from this computer, but the local core still holds it until restart."));
        log(AppLogCategory::error, QStringLiteral("keys.remove.failed"), KeychainVault::id(provider) + u' ' + *problem);
        co_return false;
    }
    m_connections->setLastError(std::nullopt);
    // Loaded again only after a confirmed drop, when the core no longer has the key.
    auto capability = loadCapability(true);
    co_await std::move(capability);
    co_return true;
}

} // namespace quorvanta
