#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace quorvanta {

// Money and plain numbers as every page shows them: Indian grouping, rupees when no currency is named.
namespace Money {

// `amount` in `currency` (trimmed, case-insensitive; absent or blank means INR). Rupees take the Indian form
// (₹12,34,567.89); any other code the United States form for that code ($1,234.50, €9.99). A loss starts
// with a minus sign, never brackets.
QString format(double amount, std::optional<QStringView> currency = std::nullopt);

// A change of money with its sign always written: "+" before a gain or zero (of either sign), a loss as format()
// writes it (+₹1,234.50, -₹1,234.50). Every signed amount, shown or read to a screen reader, takes its minus
// from format(), so one amount never reads with two different minus signs.
QString withSign(double amount, std::optional<QStringView> currency = std::nullopt);

// The value in Indian grouping with exactly two fraction digits and no sign of currency (12,34,567.89).
QString plain(double value);

// The shortest decimal text that reads back as the same double (1234.5, nan, inf).
QString shortestDescription(double value);

} // namespace Money

} // namespace quorvanta
