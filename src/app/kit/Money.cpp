/*
 * Turns amounts into text: format() gets the formatter for the currency code from a shared cache,
 * withSign() builds on format(), and plain() groups digits without a currency.
 */
#include "app/kit/Money.h"

#include "app/kit/CurrencyFormatterCache.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include "core/PrintfText.h"

namespace quorvanta::Money {

QString shortestDescription(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char buffer[64];
    // No double needs more than 24 characters in this shortest form, so 64 are enough.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString format(double amount, std::optional<QStringView> currency)
{
    QString code = currency ? currency->trimmed().toString().toUpper() : QString();
    if (code.isEmpty())
        code = QStringLiteral("INR");
    const QString text = CurrencyFormatterCache::shared().formatter(code).format(amount);
    return text.isEmpty() ? shortestDescription(amount) : text;
}

QString withSign(double amount, std::optional<QStringView> currency)
{
    const QString text = format(amount, currency);
    // A value that is not finite gets no plus: inf stays as format() gives it.
    return text.startsWith(QLatin1Char('-')) || !std::isfinite(amount) ? text : QLatin1Char('+') + text;
}

QString plain(double value)
{
    if (!std::isfinite(value))
        return printfText("%.2f", value);
    static const QLocale indian(QStringLiteral("en_IN"));
    return indian.toString(value, 'f', 2);
}

} // namespace quorvanta::Money
