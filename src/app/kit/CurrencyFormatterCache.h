#pragma once

#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QString>

#include <memory>

namespace quorvanta {

// How one currency code is written: rupees in the Indian form, every other code in the United States form.
struct CurrencyFormatter
{
    QString code;
    QLocale locale;   // digit grouping and separators
    QString symbol;   // written before the digits
    int fractionDigits = 2;

    QString format(double amount) const;
};

// One formatter per currency code, made on first use and kept for the life of the process.
// The whole lookup-or-insert runs under the lock, so concurrent callers share one formatter per code.
class CurrencyFormatterCache
{
public:
    static CurrencyFormatterCache &shared();

    const CurrencyFormatter &formatter(const QString &code);
    qsizetype size() const;

private:
    mutable QMutex m_lock;
    QHash<QString, std::shared_ptr<const CurrencyFormatter>> m_formatters;
};

} // namespace quorvanta
