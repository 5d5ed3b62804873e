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
