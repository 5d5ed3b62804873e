/*
 * Checks the text that amounts of money turn into, and the formatters kept for it. Each table row
 * runs as its own test through Money::format, while a plain loop covers Money::plain, which groups
 * the same way but writes no currency sign. The cache tests compare sizes and addresses: different
 * spellings of a code must lead to one formatter object, and so must sixteen tasks asking for a
 * new code. The first of these uses the shared cache, the second a cache of its own.
 */
#include "app/kit/CurrencyFormatterCache.h"
#include "app/kit/Money.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <atomic>
#include <cmath>
#include <ostream>
#include <limits>

using namespace quorvanta;

namespace {

struct FormatCase
{
    double amount;
    std::optional<QString> currency;
    QString expected;
};

void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.amount << " " << c.currency.value_or(QStringLiteral("<none>")).toStdString() << " -> "
        << c.expected.toStdString();
}

class MoneyFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(MoneyFormat, WritesTheAmountInTheFormOfItsCurrency)
{
    const FormatCase &c = GetParam();
    // An absent currency takes the call without a currency argument; an empty or blank one is
    // passed on, so the table covers both ways to the rupee default.
    const QString text = c.currency ? Money::format(c.amount, QStringView(*c.currency)) : Money::format(c.amount);
    EXPECT_EQ(text, c.expected) << c.amount;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MoneyFormat,
    ::testing::Values(
        // Rupees by default, in Indian grouping.
        FormatCase{1234567.891, std::nullopt, QStringLiteral("₹12,34,567.89")},
        FormatCase{100000, std::nullopt, QStringLiteral("₹1,00,000.00")},
        FormatCase{999.5, std::nullopt, QStringLiteral("₹999.50")},
        FormatCase{123456789012.0, std::nullopt, QStringLiteral("₹1,23,45,67,89,012.00")},
        FormatCase{0, std::nullopt, QStringLiteral("₹0.00")},
        FormatCase{1000, QStringLiteral(""), QStringLiteral("₹1,000.00")},
        FormatCase{1000, QStringLiteral("   "), QStringLiteral("₹1,000.00")},
        FormatCase{1000, QStringLiteral(" inr \n"), QStringLiteral("₹1,000.00")},
        // A loss carries a minus sign, never accounting brackets.
        FormatCase{-1234567.5, std::nullopt, QStringLiteral("-₹12,34,567.50")},
        FormatCase{-0.5, QStringLiteral("INR"), QStringLiteral("-₹0.50")},
        // Even one too small to show, so the amount agrees with the loss colour; zero of either sign has none.
        FormatCase{-0.001, std::nullopt, QStringLiteral("-₹0.00")},
        FormatCase{-0.0, std::nullopt, QStringLiteral("₹0.00")},
        FormatCase{-0.4, QStringLiteral("JPY"), QStringLiteral("-¥0")},
        // Other codes take the United States form for that code.
        FormatCase{1234567.5, QStringLiteral("usd"), QStringLiteral("$1,234,567.50")},
        FormatCase{-1234.5, QStringLiteral("USD"), QStringLiteral("-$1,234.50")},
        FormatCase{9.99, QStringLiteral("EUR"), QStringLiteral("€9.99")},
        FormatCase{-42, QStringLiteral("gbp"), QStringLiteral("-£42.00")},
        FormatCase{1500.4, QStringLiteral("JPY"), QStringLiteral("¥1,500")},
        FormatCase{12.5, QStringLiteral("CHF"), QStringLiteral("CHF\u00A012.50")},
        // Not a number: the plain description.
        FormatCase{std::numeric_limits<double>::quiet_NaN(), std::nullopt, QStringLiteral("nan")},
        FormatCase{-std::numeric_limits<double>::infinity(), QStringLiteral("USD"), QStringLiteral("-inf")}),
    [](const ::testing::TestParamInfo<FormatCase> &info) { return "case" + std::to_string(info.index); });

TEST(MoneyPlain, IndianGroupingWithTwoFractionDigits)
{
    const std::pair<double, QString> cases[] = {
        {1234567.891, QStringLiteral("12,34,567.89")},
        {5, QStringLiteral("5.00")},
        {-98765.4, QStringLiteral("-98,765.40")},
        {10000000, QStringLiteral("1,00,00,000.00")},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(Money::plain(value), expected) << value;
}

TEST(CurrencyFormatterCache, BlankAndMissingCurrenciesShareTheRupeeFormatter)
{
    auto &cache = CurrencyFormatterCache::shared();
    Money::format(1, std::nullopt);
    const CurrencyFormatter *rupee = &cache.formatter(QStringLiteral("INR"));
    // Read only after the rupee formatter has been asked for, so it is already counted. The shared
    // cache may hold other codes by now, hence a comparison with this size and not with a fixed
    // number.
    const qsizetype before = cache.size();
    Money::format(1, QStringView(u""));
    Money::format(1, QStringView(u"  "));
    Money::format(1, QStringView(u" inr\n"));
    EXPECT_EQ(cache.size(), before);
    EXPECT_EQ(&cache.formatter(QStringLiteral("INR")), rupee);
    EXPECT_EQ(rupee->locale.name(), QStringLiteral("en_IN"));
    EXPECT_EQ(cache.formatter(QStringLiteral("USD")).locale.name(), QStringLiteral("en_US"));
}

TEST(CurrencyFormatterCache, ConcurrentFirstUsesGetOneFormatterPerCode)
{
    // A fresh cache makes SGD a first use for these tasks and lets the size be checked as exactly
    // 1.
    CurrencyFormatterCache cache;
    std::atomic<const CurrencyFormatter *> seen[16] = {};
    QThreadPool pool;
    // Each task writes only its own slot; i is captured by value because the loop goes on changing
    // it.
    for (int i = 0; i < 16; ++i)
        pool.start([&cache, &seen, i] { seen[i] = &cache.formatter(QStringLiteral("SGD")); });
    // The slots are complete only once all tasks have ended.
    pool.waitForDone();
    EXPECT_EQ(cache.size(), 1);
    for (const auto &s : seen)
        EXPECT_EQ(s.load(), seen[0].load());
}

} // namespace
