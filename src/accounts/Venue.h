#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QUrl>

#include <optional>

namespace quorvanta {

// One credential of a broker venue.
struct CredentialField
{
    QString key;   // last part of its keyring account, and its key in the credential sheet's values
    QString label; // title in the credential sheet
    QString hint;  // short help in the empty entry field
    bool isSecret = false;

    bool operator==(const CredentialField &) const = default;
};

// The broker connections the application offers. There is one: Zerodha Kite.
enum class Venue { zerodhaKite };

const QList<Venue> &allVenues();
// The stored and logged form: "zerodhaKite".
QString rawValue(Venue venue);
// Exact, case-sensitive raw values only.
std::optional<Venue> venueFromRaw(const QString &raw);

QString displayName(Venue venue);
const QList<CredentialField> &credentialFields(Venue venue);
// "venue." followed by the raw value; a credential lives under the prefix, a point and its key.
QString keychainPrefix(Venue venue);
QString keychainAccount(Venue venue, const QString &fieldKey);
// The host of the broker's developer console, where the user creates the app and registers its redirect.
QString developerConsoleHost(Venue venue);
// The console's apps page.
QUrl developerConsoleURL(Venue venue);

// The keyring account of the broker account id this computer is bound to.
QString kitePinnedUserAccount();

// India Standard Time (Asia/Kolkata, or a fixed +05:30 where the zone database lacks it).
QTimeZone indiaTimeZone();

// Whether the Indian equity market's regular session runs at that time: Monday to Friday, 09:15 to 15:30
// India Standard Time, both minutes included. No holiday calendar, no special sessions.
bool isIndianMarketOpen(const QDateTime &at);

// The first moment after `at` at which `isIndianMarketOpen` gives another answer: 09:15:00 of the next weekday's
// session while it is closed, 15:31:00 IST of the day while it runs.
QDateTime nextIndianMarketChange(const QDateTime &at);

} // namespace quorvanta
