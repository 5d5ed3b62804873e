#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace quorvanta {

// Clock and age labels in India Standard Time, whatever the machine's own zone. `now` is always passed in by
// the caller (read from its Clock). An epoch is seconds since 1970, or milliseconds when above 1e12.
namespace IndiaTime {

// Asia/Kolkata, or a fixed +05:30 zone where the system does not know that name.
QTimeZone istTimeZone();

// "HH:mm:ss IST" when `date` falls on the same Indian calendar day as `now`, else "dd MMM HH:mm IST".
QString istClockLabel(const QDateTime &date, const QDateTime &now);

// "just now" under a minute (or in the future), then "5m", "3h", "2d".
QString ageLabel(const QDateTime &date, const QDateTime &now);

// istClockLabel · ageLabel, with " ago" unless the age is "just now".
QString istClockAndAge(const QDateTime &date, const QDateTime &now);

// The age of an epoch as in ageLabel; "—" for an epoch that is not above zero.
QString ageSinceEpochLabel(const QDateTime &now, double epoch);

// The first moment after `now` at which each label above reads otherwise with the time alone (the age passes a
// whole minute, hour or day; the clock of a time stamp turns to its date at India midnight); none while it does not.
std::optional<QDateTime> clockLabelChangesAt(const QDateTime &date, const QDateTime &now);
std::optional<QDateTime> ageChangesAt(const QDateTime &date, const QDateTime &now);
std::optional<QDateTime> clockAndAgeChangesAt(const QDateTime &date, const QDateTime &now);
std::optional<QDateTime> ageSinceEpochChangesAt(const QDateTime &now, double epoch);

// "HH:mm:ss IST" of an epoch, whatever its day; "—" for an epoch that is not above zero.
QString istClockFromEpoch(double epoch);

} // namespace IndiaTime

} // namespace quorvanta
