#pragma once

// The Keys pane's rules without a widget: the market-data providers it lists, what each row shows of the
// capability report, the broker row's texts and facts, the pane's outcome sentences, and the credential
// sheet's two blank checks and its status-line rule.

#include "accounts/BrokerConnection.h"
#include "core/KeychainVault.h"
#include "model/FinancialProfile.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace quorvanta::keys {

using Fact = std::pair<QString, QString>;       // label, value
using Capability = std::pair<QString, bool>;    // label, available

// One market-data provider as the pane lists it.
struct DataProviderInfo
{
    KeychainVault::DataProvider provider;
    QString displayName;
    QString reportID; // its id in the capability report
    QString unlocks;  // what the key unlocks
    QUrl portal;      // where a key is obtained
};

// IndianAPI, then Genka.
const QList<DataProviderInfo> &dataProviders();
const DataProviderInfo &dataProvider(KeychainVault::DataProvider provider);

inline const QString kStorage = QStringLiteral("system keyring \u00B7 this computer only");
inline const QString kAddPrompt = QStringLiteral("Paste your API key");

// The report's row for a provider: the first whose provider equals the id exactly; none without a report.
std::optional<ProviderCapabilityRow> capabilityRow(const std::optional<CapabilityResponse> &report,
                                                   const QString &reportID);
// The covered capabilities in the fixed order, labelled, each with its value in the row (false when absent).
QList<Capability> capabilityFlags(const ProviderCapabilityRow &row);
// The remedy with the core's tool name put in the user's words.
QString remedyText(const QString &remedy);
// Storage, Reaches, In .env, Unlocks, Probe and (with missing capabilities) Remedy.
QList<Fact> providerFacts(const DataProviderInfo &info, const std::optional<ProviderCapabilityRow> &row);

// The pane's outcome sentences for a provider key.
QString savedNote(const QString &name);
QString removedNote(const QString &name);
QString pausedNote(const QString &name);
QString resumedNote(const QString &name);

// ---- the broker ----
inline const QString kKiteEnablementID = QStringLiteral("venue.zerodhaKite");

// "Connected", the failure's message, "Not connected", "Key saved — not verified" or "Expired".
QString statusText(const ConnectionStatus &status);
// Credentials are stored unless the status is not-configured.
bool hasCredentials(const BrokerConnection &connection);
// Storage, Scope, Account, Status, Checked and Orders.
QList<Fact> brokerFacts(const BrokerConnection &connection, const QDateTime &now);

inline const QString kVerifiedNote = QStringLiteral("Zerodha Kite verified \u2014 read-only.");
inline const QString kRevokedNote = QStringLiteral("Zerodha Kite revoked.");
inline const QString kSyncResumedNote = QStringLiteral("Zerodha Kite sync resumed.");
inline const QString kSyncPausedNote =
    QStringLiteral("Zerodha Kite paused \u2014 the credentials stay in your keyring.");

// ---- the credential sheet ----
// Blank after trimming spaces and tabs (white space other than line breaks): decides Save, what is stored
// before a login, and Exchange.
bool blankIgnoringSpaces(const QString &text);
// Blank after trimming all white space, line breaks included: decides whether a credential counts for a login.
bool blankIgnoringAllWhiteSpace(const QString &text);

// The daily-login status line ("Today's token is active — stored and synced.") shows only while no login error
// stands, today's token was issued at or after the latest 06:00 IST boundary, and the broker was verified with
// it: at or after the token was issued.
bool showsTokenActive(bool loginErrorShown, const std::optional<QDateTime> &tokenIssuedAt,
                      const ConnectionStatus &status, const QDateTime &now);

} // namespace quorvanta::keys
