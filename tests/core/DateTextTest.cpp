/*
 * Checks date patterns against their expected text, including quoted literals and month fields of
 * other lengths.
 */
#include "core/DateText.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace quorvanta;

namespace {

TEST(DateText, OnlyAnUnquotedThreeLetterMonthTakesTheFixedName)
{
    // Day, month, hour, minute and second are single digits, so padded and plain fields differ: 07
    // against 7.
    const QDateTime moment(QDate(2025, 9, 7), QTime(6, 5, 4), QTimeZone(19800));
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("dd MMM HH:mm"), QStringLiteral("07 Sep 06:05")},
        {QStringLiteral("d MMM yyyy"), QStringLiteral("7 Sep 2025")},
        {QStringLiteral("MMM'MMM'MMM"), QStringLiteral("SepMMMSep")},
        {QStringLiteral("'it''s' MMM"), QStringLiteral("it's Sep")},
        {QStringLiteral("M/MM/MMMM"), QStringLiteral("9/09/September")},
        {QStringLiteral("HH:mm:ss"), QStringLiteral("06:05:04")},
    };
    for (const auto &[pattern, expected] : cases)
        EXPECT_EQ(DateText::format(moment, pattern), expected) << pattern.toStdString();
    // An invalid moment gives an empty string.
    EXPECT_EQ(DateText::format(QDateTime(), QStringLiteral("dd MMM")), QString());
}

} // namespace
