/*
 * Turns the pane's state into id lists and finished texts, with no state of its own. The two list
 * functions split the provider catalogue into connected and unconnected entries, the second taking
 * the first's result. The note functions build on each other: failure() supplies the bad-news text
 * for afterSave() and activeKeyReplaced(), and connectedWithoutKeyring() takes a finished
 * afterSave() note as input.
 */
#include "pages/settings/models/ModelsRules.h"

#include "app/kit/SecretRow.h"
#include "core/KeychainVault.h"

namespace quorvanta::ModelsRules {

QStringList connectedIDs(const QStringList &withKeys, bool codexSignedIn, const QString &activeProvider)
{
    QStringList ids;
    for (const ProviderOption &entry : ProviderOption::catalog()) {
        // One test per entry, so a provider that has a key and is also active is still added once.
        if (withKeys.contains(entry.id) || (codexSignedIn && entry.id == QStringLiteral("codex"))
            || entry.id == activeProvider)
            ids << entry.id;
    }
    return ids;
}

QList<ProviderOption> unconnected(const QStringList &connected)
{
    QList<ProviderOption> entries;
    for (const ProviderOption &entry : ProviderOption::catalog())
        if (!connected.contains(entry.id))
            entries << entry;
    return entries;
}

QString summaryDetail(const QString &providerName, const std::optional<QString> &storedKey)
{
    // An empty stored key counts as none, so mask() is only called with real text.
    const QString key = storedKey && !storedKey->isEmpty() ? KeychainVault::mask(*storedKey) : QStringLiteral("in .env");
    return providerName + QStringLiteral(" \u00b7 key ") + key;
}

QString summaryTitle(bool keySet, const QString &model, const QString &providerId)
{
    if (!keySet)
        return QStringLiteral("No model connected");
    return model.isEmpty() ? providerId : model;
}

QString trimmedBaseUrl(const QString &text)
{
    return SecretRow::trimmedSpacesAndTabs(text);
}

Note failure(const std::optional<QString> &lastError, const QString &fallback)
{
    return {lastError && !lastError->isEmpty() ? *lastError : fallback, false};
}

Note afterSave(const QString &success, LLMHandOver handOver, const std::optional<QString> &lastError)
{
    // Both other outcomes, applied and noCore, keep the caller's success text.
    if (handOver == LLMHandOver::failed)
        return failure(lastError, QStringLiteral("Saved for the next start, but the running core kept its current model."));
    return {success, true};
}

// With afterSave.ok true the text reads "<name> is active, but its key is only in the .env file…".
// With false it reads "is saved", and the refusal is appended last.
Note connectedWithoutKeyring(const QString &name, const QString &keyringReason, const Note &afterSave)
{
    // Active only when the core took the settings over; otherwise they wait in .env for its next start.
    QString text = name + (afterSave.ok ? QStringLiteral(" is active") : QStringLiteral(" is saved"))
                   + QStringLiteral(", but its key is only in the .env file: the keyring did not keep it. ") + keyringReason;
    if (!afterSave.ok)
        text += u' ' + afterSave.text;
    return {text, false};
}

Note activeKeyReplaced(bool saved, LLMHandOver handOver, const std::optional<QString> &lastError)
{
    // A failed save is decided first; handOver is then ignored.
    if (!saved)
        return failure(lastError, QStringLiteral("Key saved, but .env could not be updated."));
    switch (handOver) {
    case LLMHandOver::applied:
        return {QStringLiteral("Key replaced. The running core uses it now."), true};
    case LLMHandOver::noCore:
        return {QStringLiteral("Key replaced. The core uses it when it next starts."), true};
    case LLMHandOver::failed:
        // Leaves the switch for the shared failure return below.
        break;
    }
    return failure(lastError, QStringLiteral("Key saved, but the running core kept its old key."));
}

QString probeSuffix(const std::optional<CapabilityResponse> &capability, const QString &providerId)
{
    // Stays in place both when there is no response and when no row matches the provider.
    QString status = QStringLiteral("no capability row returned");
    if (capability) {
        for (const ProviderCapabilityRow &row : capability->providers) {
            if (row.provider == providerId) {
                status = row.status;
                break;
            }
        }
    }
    return QStringLiteral("  \u00b7  Probe: ") + status;
}

} // namespace quorvanta::ModelsRules
