#include "app/kit/IndiaTime.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvanta;

namespace {

QDateTime ist(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), IndiaTime::istTimeZone());
}

TEST(IndiaTime, AgeLabelSteps)
{
    const QDateTime now = ist(2026, 3, 10, 12, 0);
    const std::pair<qint64, QString> cases[] = {
        {59'900, QStringLiteral("just now")}, {60'000, QStringLiteral("1m")},
        {3'599'000, QStringLiteral("59m")},   {3'600'000, QStringLiteral("1h")},
        {86'399'000, QStringLiteral("23h")},  {86'400'000, QStringLiteral("1d")},
        {-10'000, QStringLiteral("just now")}, {10 * 86'400'000LL, QStringLiteral("10d")},
    };
    for (const auto &[ageMs, expected] : cases)
        EXPECT_EQ(IndiaTime::ageLabel(now.addMSecs(-ageMs), now), expected) << ageMs;
}

TEST(IndiaTime, ClockLabelUsesTheIndianDayWhateverTheZoneOfTheInputs)
{
    // 00:10 in India is still the previous evening in Los Angeles and in UTC.
    const QDateTime now = ist(2026, 3, 10, 0, 10).toTimeZone(QTimeZone("America/Los_Angeles"));
    const QDateTime before = now.addSecs(-900).toUTC();
    EXPECT_EQ(IndiaTime::istClockLabel(before, now), QStringLiteral("09 Mar 23:55 IST"));
    EXPECT_EQ(IndiaTime::istClockLabel(now.addSecs(-300), now), QStringLiteral("00:05:00 IST"));
    EXPECT_EQ(IndiaTime::istClockLabel(now.addSecs(120), now), QStringLiteral("00:12:00 IST"));
}

TEST(IndiaTime, DayLabelsWriteTheEnglishThreeLetterMonth)
{
    const QDateTime now = ist(2026, 12, 31, 12, 0);
    const std::pair<QDateTime, QString> cases[] = {
        {ist(2026, 9, 5, 10, 0), QStringLiteral("05 Sep 10:00 IST")},   // not "Sept"
        {ist(2026, 5, 1, 9, 7), QStringLiteral("01 May 09:07 IST")},
        {ist(2026, 12, 30, 23, 59, 59), QStringLiteral("30 Dec 23:59 IST")},
    };
    for (const auto &[date, expected] : cases)
        EXPECT_EQ(IndiaTime::istClockLabel(date, now), expected) << expected.toStdString();

    const QStringList months = QStringLiteral("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec").split(u' ');
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(IndiaTime::istClockLabel(ist(2026, month, 15, 8, 30), now),
                  QStringLiteral("15 %1 08:30 IST").arg(months.at(month - 1)));
}

TEST(IndiaTime, ClockAndAgeAddsAgoOnlyToARealAge)
{
    const QDateTime now = ist(2026, 3, 10, 15, 30);
    EXPECT_EQ(IndiaTime::istClockAndAge(now.addSecs(-30), now), QStringLiteral("15:29:30 IST · just now"));
    EXPECT_EQ(IndiaTime::istClockAndAge(now.addSecs(-300), now), QStringLiteral("15:25:00 IST · 5m ago"));
}

TEST(IndiaTime, EpochsAboveOneTrillionAreMilliseconds)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'300, Qt::UTC);
    // 1.7e12 read as milliseconds is 1.7e9 seconds: five minutes before now.
    EXPECT_EQ(IndiaTime::ageSinceEpochLabel(now, 1.7e12), QStringLiteral("5m"));
    EXPECT_EQ(IndiaTime::ageSinceEpochLabel(now, 1'700'000'000.0), QStringLiteral("5m"));
    // Exactly 1e12 is seconds, far in the future, so no age yet.
    EXPECT_EQ(IndiaTime::ageSinceEpochLabel(now, 1e12), QStringLiteral("just now"));

    // 1.7e9 s is 2023-11-14 22:13:20 UTC, 03:43:20 the next morning in India.
    EXPECT_EQ(IndiaTime::istClockFromEpoch(1.7e12), QStringLiteral("03:43:20 IST"));
    EXPECT_EQ(IndiaTime::istClockFromEpoch(1.7e9), QStringLiteral("03:43:20 IST"));
    // One hour past 1e12 milliseconds.
    EXPECT_EQ(IndiaTime::istClockFromEpoch(1e12 + 3.6e6), QStringLiteral("08:16:40 IST"));
}

TEST(IndiaTime, EpochsNotAboveZeroGiveADash)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    for (double epoch : {0.0, -5.0, std::nan("")}) {
        EXPECT_EQ(IndiaTime::ageSinceEpochLabel(now, epoch), QStringLiteral("\u2014")) << epoch;
        EXPECT_EQ(IndiaTime::istClockFromEpoch(epoch), QStringLiteral("\u2014")) << epoch;
    }
    EXPECT_EQ(IndiaTime::istClockFromEpoch(1e300), QStringLiteral("\u2014"));
}

TEST(IndiaTime, ClockFromEpochShowsOnlyTheTimeOfAnOldMoment)
{
    const double threeDaysAgo = 1'700'000'000.0 - 3 * 86400;
    EXPECT_EQ(IndiaTime::istClockFromEpoch(threeDaysAgo), QStringLiteral("03:43:20 IST"));
}

// Each label's next change is the first millisecond at which it reads otherwise: the millisecond before still reads
// as now, the moment itself does not. Ages under a minute, at and across each unit, a stamp to come, an epoch in
// fractions of a second and in milliseconds, a time stamp at the end of its India day.
TEST(IndiaTime, TheNextChangeOfALabelIsTheFirstMomentItReadsOtherwise)
{
    const QDateTime noon = ist(2026, 3, 10, 12, 0);
    const QDateTime late = ist(2026, 3, 10, 23, 59, 30);
    struct Case
    {
        const char *name;
        QDateTime date;
        QDateTime now;
        QDateTime expected;
    };
    const Case ages[] = {
        {"under a minute", noon, noon.addSecs(10), noon.addSecs(60)},
        {"at a minute", noon, noon.addSecs(60), noon.addSecs(120)},
        {"at 59 minutes", noon, noon.addSecs(3599), noon.addSecs(3600)},
        {"in hours", noon, noon.addSecs(3 * 3600 + 5), noon.addSecs(4 * 3600)},
        {"in days", noon, noon.addDays(2).addSecs(7), noon.addDays(3)},
        {"to come", noon.addSecs(30), noon, noon.addSecs(90)},
    };
    for (const Case &c : ages) {
        SCOPED_TRACE(c.name);
        const std::optional<QDateTime> at = IndiaTime::ageChangesAt(c.date, c.now);
        ASSERT_TRUE(at.has_value());
        EXPECT_EQ(*at, c.expected);
        EXPECT_EQ(IndiaTime::ageLabel(c.date, at->addMSecs(-1)), IndiaTime::ageLabel(c.date, c.now));
        EXPECT_NE(IndiaTime::ageLabel(c.date, *at), IndiaTime::ageLabel(c.date, c.now));
    }

    // The clock turns into a date at the midnight that ends the stamp's India day, before its age turns.
    const Case clocks[] = {
        {"today, late", late, late.addSecs(10), ist(2026, 3, 11, 0, 0)},
        {"today, in a UTC clock", late, late.addSecs(10).toUTC(), ist(2026, 3, 11, 0, 0)},
        {"after midnight", late, ist(2026, 3, 11, 0, 0, 5), late.addSecs(60)},
    };
    for (const Case &c : clocks) {
        SCOPED_TRACE(c.name);
        const std::optional<QDateTime> at = IndiaTime::clockAndAgeChangesAt(c.date, c.now);
        ASSERT_TRUE(at.has_value());
        EXPECT_EQ(*at, c.expected);
        EXPECT_EQ(IndiaTime::istClockAndAge(c.date, at->addMSecs(-1)), IndiaTime::istClockAndAge(c.date, c.now));
        EXPECT_NE(IndiaTime::istClockAndAge(c.date, *at), IndiaTime::istClockAndAge(c.date, c.now));
    }
    EXPECT_FALSE(IndiaTime::clockLabelChangesAt(late, ist(2026, 3, 11, 0, 0, 5)).has_value()) << "a date stays";

    // An epoch in fractions of a second turns when its label's own arithmetic does.
    for (const double epoch : {1'700'000'000.25, 1'700'000'000.0005, 1'700'000'000'250.0}) {
        SCOPED_TRACE(epoch);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'030, Qt::UTC);
        const std::optional<QDateTime> at = IndiaTime::ageSinceEpochChangesAt(now, epoch);
        ASSERT_TRUE(at.has_value());
        EXPECT_EQ(IndiaTime::ageSinceEpochLabel(at->addMSecs(-1), epoch), QStringLiteral("just now"));
        EXPECT_EQ(IndiaTime::ageSinceEpochLabel(*at, epoch), QStringLiteral("1m"));
    }
    EXPECT_FALSE(IndiaTime::ageSinceEpochChangesAt(noon, 0).has_value());
    EXPECT_FALSE(IndiaTime::ageChangesAt(QDateTime(), noon).has_value());
}

} // namespace
