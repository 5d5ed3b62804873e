#include "app/kit/CurrencyFormatterCache.h"

#include <algorithm>
#include <cmath>

namespace quorvanta {

namespace {

struct UsForm
{
    const char *code;
    const char *symbol;
    int digits;
};

// The United States locale's symbols and minor units for the codes it writes with a sign of their own.
// Any other code is written as the code and a no-break space, with two fraction digits.
constexpr UsForm usForms[] = {
    {"USD", "$", 2},      {"EUR", "\u20AC", 2}, {"GBP", "\u00A3", 2}, {"JPY", "\u00A5", 0},
    {"INR", "\u20B9", 2}, {"CNY", "CN\u00A5", 2}, {"CAD", "CA$", 2},  {"AUD", "A$", 2},
    {"HKD", "HK$", 2},    {"NZD", "NZ$", 2},    {"MXN", "MX$", 2},    {"BRL", "R$", 2},
    {"KRW", "\u20A9", 0}, {"ILS", "\u20AA", 2}, {"TWD", "NT$", 2},    {"VND", "\u20AB", 0},
    {"PHP", "\u20B1", 2}, {"XAF", "FCFA", 0},   {"XOF", "F\u202FCFA", 0},
};

struct MinorUnits
{
    const char *code;
    int digits;
};
constexpr MinorUnits otherDigits[] = {
    {"CLP", 0}, {"ISK", 0}, {"UGX", 0}, {"PYG", 0}, {"KWD", 3}, {"BHD", 3}, {"OMR", 3}, {"JOD", 3}, {"TND", 3},
};

std::shared_ptr<const CurrencyFormatter> makeFormatter(const QString &code)
{
    auto f = std::make_shared<CurrencyFormatter>();
    f->code = code;
    if (code == QLatin1String("INR")) {
        f->locale = QLocale(QStringLiteral("en_IN"));
        f->symbol = QStringLiteral("\u20B9");
        f->fractionDigits = 2;
        return f;
    }
    f->locale = QLocale(QStringLiteral("en_US"));
    f->symbol = code + QChar(0x00A0);
    for (const UsForm &form : usForms) {
        if (code == QLatin1String(form.code)) {
            f->symbol = QString::fromUtf8(form.symbol);
            f->fractionDigits = form.digits;
            return f;
        }
    }
    for (const MinorUnits &units : otherDigits) {
        if (code == QLatin1String(units.code))
            f->fractionDigits = units.digits;
    }
    return f;
}

} // namespace

QString CurrencyFormatter::format(double amount) const
{
    if (!std::isfinite(amount))
        return {};
    const QString digits = locale.toString(std::fabs(amount), 'f', fractionDigits);
    // A loss is written with a leading minus sign, also one too small to show (-₹0.00), so the amount agrees with
    // a colour chosen by its sign; zero of either sign carries none.
    return (amount < 0 ? QStringLiteral("-") : QString()) + symbol + digits;
}

CurrencyFormatterCache &CurrencyFormatterCache::shared()
{
    static CurrencyFormatterCache cache;
    return cache;
}

const CurrencyFormatter &CurrencyFormatterCache::formatter(const QString &code)
{
    QMutexLocker lock(&m_lock);
    auto it = m_formatters.constFind(code);
    if (it == m_formatters.cend())
        it = m_formatters.insert(code, makeFormatter(code));
    return **it;
}

qsizetype CurrencyFormatterCache::size() const
{
    QMutexLocker lock(&m_lock);
    return m_formatters.size();
}

} // namespace quorvanta
