/*
 * Pins down the fixed facts about the one supported venue and the rule for when the Indian market
 * is open. The names, keys and their order are compared literally, so a change to any of them
 * shows up here. The market test runs a table of moments, given in Indian time or UTC, through
 * isIndianMarketOpen.
 */
#include <accounts/Venue.h>

#include <gtest/gtest.h>

using namespace quorvanta;

namespace {

QDateTime ist(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), indiaTimeZone());
}

QDateTime utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
}

} // namespace

TEST(Venue, RawValuesAndFields)
{
    EXPECT_EQ(venueFromRaw(QStringLiteral("zerodhaKite")), Venue::zerodhaKite);
    // Raw values match exactly: a different case or a shortened name gives no venue.
    EXPECT_FALSE(venueFromRaw(QStringLiteral("ZerodhaKite")));
    EXPECT_FALSE(venueFromRaw(QStringLiteral("kite")));
    EXPECT_EQ(allVenues().size(), 1);
    EXPECT_EQ(displayName(Venue::zerodhaKite), QStringLiteral("Zerodha Kite"));

    const auto &fields = credentialFields(Venue::zerodhaKite);
    // Stops here on another count, since the checks below rely on index 1 existing and on last()
    // being the third field.
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields.first().key, QStringLiteral("api_key"));
    EXPECT_FALSE(fields.first().isSecret);
    EXPECT_EQ(fields.at(1).key, QStringLiteral("api_secret"));
    EXPECT_TRUE(fields.at(1).isSecret);
    EXPECT_EQ(fields.last().key, QStringLiteral("access_token"));
    EXPECT_TRUE(fields.last().isSecret);

    // The account name is "venue.", the raw value, a dot and the field's key. The pinned user
    // follows the same pattern although it is not among the credential fields.
    EXPECT_EQ(keychainAccount(Venue::zerodhaKite, QStringLiteral("api_secret")),
              QStringLiteral("venue.zerodhaKite.api_secret"));
    EXPECT_EQ(kitePinnedUserAccount(), QStringLiteral("venue.zerodhaKite.pinned_user_id"));
    EXPECT_EQ(developerConsoleURL(Venue::zerodhaKite).scheme(), QStringLiteral("https"));
    EXPECT_EQ(developerConsoleURL(Venue::zerodhaKite).path(), QStringLiteral("/apps"));
}

TEST(Venue, IndianMarketHours)
{
    // 2026-12-14 is a Monday, 2026-12-18 a Friday.
    struct Case
    {
        QDateTime at;
        bool open;
        const char *what;
    };
    // Both ends are judged by the minute: 09:15:00 is open and so is 15:30:59, while 15:31:00 is
    // not. The UTC rows show that the weekday must be read after conversion: Friday 22:00 plus
    // 5:30 is already Saturday 03:30. Sunday 23:00 becomes Monday 04:30, a trading day, and is
    // closed by its hour alone.
    const Case cases[] = {
        {ist(2026, 12, 14, 9, 15, 0), true, "Monday 09:15:00 opens"},
        {ist(2026, 12, 14, 9, 14, 59), false, "Monday 09:14:59 is before the bell"},
        {ist(2026, 12, 18, 15, 30, 59), true, "the whole minute 15:30 is open"},
        {ist(2026, 12, 18, 15, 31, 0), false, "Friday 15:31 is closed"},
        {ist(2026, 12, 19, 11, 0), false, "Saturday"},
        {ist(2026, 12, 20, 11, 0), false, "Sunday"},
        {ist(2026, 12, 25, 11, 0), true, "a weekday holiday counts as open (no holiday calendar)"},
        {utc(2026, 12, 14, 3, 50), true, "03:50 UTC Monday is 09:20 IST"},
        {utc(2026, 12, 18, 22, 0), false, "22:00 UTC Friday is 03:30 IST Saturday"},
        {utc(2026, 12, 13, 23, 0), false, "23:00 UTC Sunday is 04:30 IST Monday, before the open"},
        {utc(2026, 12, 14, 10, 0), true, "10:00 UTC is 15:30 IST"},
        {QDateTime(), false, "no time at all"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isIndianMarketOpen(c.at), c.open) << c.what;
}
