#pragma once

// The Models pane's rules without a widget: which providers count as connected, the masked key, the texts of
// the summary line and of every outcome note.

#include "model/FinancialProfile.h"
#include "state/ProviderOption.h"
#include "state/StateField.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvanta::ModelsRules {

// The catalogue ids that are connected, in catalogue order: a stored key, the ChatGPT sign-in, or the provider
// the core runs. An id outside the catalogue is never listed.
QStringList connectedIDs(const QStringList &withKeys, bool codexSignedIn, const QString &activeProvider);
// The catalogue entries not among `connected`, in catalogue order.
QList<ProviderOption> unconnected(const QStringList &connected);

// The summary's second line: "<name> · key <mask>", the mask standing in "in .env" without a stored key.
QString summaryDetail(const QString &providerName, const std::optional<QString> &storedKey);
// The summary's first line.
QString summaryTitle(bool keySet, const QString &model, const QString &providerId);

// The base URL field's text as applied: spaces and tabs trimmed at both ends (line breaks stay).
QString trimmedBaseUrl(const QString &text);

// An outcome: the note's text and whether it is good news.
struct Note
{
    QString text;
    bool ok = false;
    bool operator==(const Note &) const = default;
};

// What the core made of settings that were saved to `.env`: good news unless it refused them.
Note afterSave(const QString &success, LLMHandOver handOver, const std::optional<QString> &lastError);
// The note of replacing the active provider's key.
Note activeKeyReplaced(bool saved, LLMHandOver handOver, const std::optional<QString> &lastError);
// The note of a connect whose settings were saved while the keyring did not keep the key (it is only in `.env`):
// never good news, with the keyring's reason, and the core's refusal after it when it refused too.
Note connectedWithoutKeyring(const QString &name, const QString &keyringReason, const Note &afterSave);
// A failure's note: the state's reason when it gave one, else the fallback.
Note failure(const std::optional<QString> &lastError, const QString &fallback);

// "  ·  Probe: <status>" of the provider's capability row, or "no capability row returned".
QString probeSuffix(const std::optional<CapabilityResponse> &capability, const QString &providerId);

} // namespace quorvanta::ModelsRules
