/*
 * Describes each broker venue (its names, credential fields, keyring accounts and console address)
 * and works out when the Indian market opens and closes. The raw value ties the first part
 * together: it is parsed back into a venue and is also part of every keyring account name. The
 * market functions share one time zone and one pair of session limits, which have to change
 * together.
 */
#include "accounts/Venue.h"

namespace quorvanta {

const QList<Venue> &allVenues()
{
    static const QList<Venue> venues = {Venue::zerodhaKite};
    return venues;
}

QString rawValue(Venue venue)
{
    switch (venue) {
    case Venue::zerodhaKite:
        return QStringLiteral("zerodhaKite");
    }
    return {};
}

std::optional<Venue> venueFromRaw(const QString &raw)
{
    // Searches the list, so a new venue is recognised only once it is in allVenues() as well as in
    // rawValue().
    for (Venue venue : allVenues()) {
        if (rawValue(venue) == raw)
            return venue;
    }
    return std::nullopt;
}

QString displayName(Venue venue)
{
    switch (venue) {
    case Venue::zerodhaKite:
        return QStringLiteral("Zerodha Kite");
    }
    return {};
}

const QList<CredentialField> &credentialFields(Venue venue)
{
    static const QList<CredentialField> kite = {
        {QStringLiteral("api_key"), QStringLiteral("API key"), QStringLiteral("kite app key"), false},
        {QStringLiteral("api_secret"), QStringLiteral("API secret"),
         QStringLiteral("kite app secret — exchanges today's token, never leaves this computer"), true},
        {QStringLiteral("access_token"), QStringLiteral("Access token"),
         QStringLiteral("from today's Kite login — expires daily"), true},
    };
    switch (venue) {
    case Venue::zerodhaKite:
        return kite;
    }
    return kite;
}

QString keychainPrefix(Venue venue)
{
    return QStringLiteral("venue.") + rawValue(venue);
}

QString keychainAccount(Venue venue, const QString &fieldKey)
{
    // For example "venue.zerodhaKite.api_key". Changing a raw value or a field key would leave
    // credentials already stored under names no longer asked for.
    return keychainPrefix(venue) + QLatin1Char('.') + fieldKey;
}

QString developerConsoleHost(Venue venue)
{
    switch (venue) {
    case Venue::zerodhaKite:
        return QStringLiteral("developers.kite.trade");
    }
    return {};
}

QUrl developerConsoleURL(Venue venue)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(developerConsoleHost(venue));
    url.setPath(QStringLiteral("/apps"));
    return url;
}

QString kitePinnedUserAccount()
{
    return keychainAccount(Venue::zerodhaKite, QStringLiteral("pinned_user_id"));
}

QTimeZone indiaTimeZone()
{
    const QTimeZone kolkata(QByteArrayLiteral("Asia/Kolkata"));
    if (kolkata.isValid())
        return kolkata;
    // 19800 seconds are 5 h 30 min.
    return QTimeZone(19800);
}

bool isIndianMarketOpen(const QDateTime &at)
{
    if (!at.isValid())
        return false;
    const QDateTime local = at.toTimeZone(indiaTimeZone());
    const int weekday = local.date().dayOfWeek(); // 1 Monday … 7 Sunday
    if (weekday < 1 || weekday > 5)
        return false;
    const int minute = local.time().hour() * 60 + local.time().minute();
    // 555 is 09:15 and 930 is 15:30. Seconds were dropped, so 15:30:59 still counts as open, which
    // is why the change comes at 15:31:00.
    return minute >= 555 && minute <= 930;
}

QDateTime nextIndianMarketChange(const QDateTime &at)
{
    if (!at.isValid())
        return {};
    const QTimeZone india = indiaTimeZone();
    const QDateTime local = at.toTimeZone(india);
    const QDate today = local.date();
    if (isIndianMarketOpen(at))
        return QDateTime(today, QTime(15, 31), india);
    // Closed: the next session's first minute, today's when it is still to come.
    for (int days = 0; days < 8; ++days) {
        const QDate day = today.addDays(days);
        if (day.dayOfWeek() > 5)
            continue;
        // On Friday at 16:00 today's opening is past, Saturday and Sunday are skipped, and day 3
        // gives Monday 09:15.
        const QDateTime opens(day, QTime(9, 15), india);
        if (opens > at)
            return opens;
    }
    return {};
}

} // namespace quorvanta
