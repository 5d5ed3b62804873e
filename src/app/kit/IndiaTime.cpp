#include "app/kit/IndiaTime.h"

#include "core/DateText.h"

#include <cmath>
#include <optional>

namespace quorvanta::IndiaTime {

namespace {

const QString emDash = QStringLiteral("\u2014");

QString formatIst(const QDateTime &date, const QString &pattern)
{
    return DateText::format(date.toTimeZone(istTimeZone()), pattern);
}

QString ageFromSeconds(double age)
{
    if (!(age >= 60))
        return QStringLiteral("just now");
    if (age < 3600)
        return QString::number(static_cast<long long>(age / 60)) + u'm';
    if (age < 86400)
        return QString::number(static_cast<long long>(age / 3600)) + u'h';
    return QString::number(static_cast<long long>(age / 86400)) + u'd';
}

// Seconds since 1970 from an epoch that may be in milliseconds; nothing for an epoch not above zero.
std::optional<double> epochSeconds(double epoch)
{
    if (!(epoch > 0))
        return std::nullopt;
    return epoch > 1e12 ? epoch / 1000 : epoch;
}

} // namespace

QTimeZone istTimeZone()
{
    QTimeZone zone(QByteArrayLiteral("Asia/Kolkata"));
    return zone.isValid() ? zone : QTimeZone(19800);
}

QString istClockLabel(const QDateTime &date, const QDateTime &now)
{
    const QTimeZone ist = istTimeZone();
    const bool sameDay = date.toTimeZone(ist).date() == now.toTimeZone(ist).date();
    return formatIst(date, sameDay ? QStringLiteral("HH:mm:ss") : QStringLiteral("dd MMM HH:mm"))
        + QStringLiteral(" IST");
}

QString ageLabel(const QDateTime &date, const QDateTime &now)
{
    if (!date.isValid() || !now.isValid())
        return ageFromSeconds(std::nan(""));
    return ageFromSeconds(double(now.toMSecsSinceEpoch() - date.toMSecsSinceEpoch()) / 1000.0);
}

QString istClockAndAge(const QDateTime &date, const QDateTime &now)
{
    const QString age = ageLabel(date, now);
    QString label = istClockLabel(date, now) + QStringLiteral(" \u00B7 ") + age;
    if (age != QLatin1String("just now") && age != emDash)
        label += QStringLiteral(" ago");
    return label;
}

QString ageSinceEpochLabel(const QDateTime &now, double epoch)
{
    const auto seconds = epochSeconds(epoch);
    if (!seconds)
        return emDash;
    return ageFromSeconds(double(now.toMSecsSinceEpoch()) / 1000.0 - *seconds);
}

namespace {

// The first whole minute, hour or day of an age `ageMs` after it (the first minute for one under a minute or one
// to come), in milliseconds from now.
qint64 msToNextAgeUnit(qint64 ageMs)
{
    if (ageMs < 60'000)
        return 60'000 - ageMs;
    const qint64 unit = ageMs < 3'600'000 ? 60'000 : ageMs < 86'400'000 ? 3'600'000 : 86'400'000;
    return (ageMs / unit + 1) * unit - ageMs;
}

// `at`, moved on by the millisecond or two by which a moment worked out in whole milliseconds may fall short of a
// label's own arithmetic in fractions of seconds.
template<class Label>
QDateTime firstDiffering(QDateTime at, const QString &shown, Label label)
{
    for (int i = 0; i < 3 && label(at) == shown; ++i)
        at = at.addMSecs(1);
    return at;
}

} // namespace

std::optional<QDateTime> ageChangesAt(const QDateTime &date, const QDateTime &now)
{
    if (!date.isValid() || !now.isValid())
        return std::nullopt;
    return now.addMSecs(msToNextAgeUnit(date.msecsTo(now)));
}

std::optional<QDateTime> clockLabelChangesAt(const QDateTime &date, const QDateTime &now)
{
    if (!date.isValid() || !now.isValid())
        return std::nullopt;
    // The clock shows the date while `now` is on another India day than the time stamp: it turns at the midnight
    // that ends the time stamp's day, or at the one that begins it for a stamp on the next day.
    const QTimeZone ist = istTimeZone();
    const QDate today = now.toTimeZone(ist).date();
    const QDate day = date.toTimeZone(ist).date();
    if (day != today && day != today.addDays(1))
        return std::nullopt;
    return QDateTime(today.addDays(1), QTime(0, 0), ist).toTimeZone(now.timeZone());
}

std::optional<QDateTime> clockAndAgeChangesAt(const QDateTime &date, const QDateTime &now)
{
    std::optional<QDateTime> at = ageChangesAt(date, now);
    const std::optional<QDateTime> midnight = clockLabelChangesAt(date, now);
    if (midnight && (!at || *midnight < *at))
        at = midnight;
    return at;
}

std::optional<QDateTime> ageSinceEpochChangesAt(const QDateTime &now, double epoch)
{
    const auto seconds = epochSeconds(epoch);
    if (!seconds || !now.isValid() || *seconds * 1000.0 >= 9.0e18)
        return std::nullopt;
    const qint64 ageMs = now.toMSecsSinceEpoch() - qint64(std::floor(*seconds * 1000.0));
    return firstDiffering(now.addMSecs(msToNextAgeUnit(ageMs)), ageSinceEpochLabel(now, epoch),
                          [epoch](const QDateTime &at) { return ageSinceEpochLabel(at, epoch); });
}

QString istClockFromEpoch(double epoch)
{
    const auto seconds = epochSeconds(epoch);
    if (!seconds)
        return emDash;
    if (*seconds * 1000.0 >= 9.0e18)   // beyond any date the clock can show
        return emDash;
    const auto msecs = static_cast<qint64>(std::llround(*seconds * 1000.0));
    return formatIst(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC), QStringLiteral("HH:mm:ss"))
        + QStringLiteral(" IST");
}

} // namespace quorvanta::IndiaTime
