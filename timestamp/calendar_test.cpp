/*
 * Checks the conversions between stamps and calendar time in UTC+9 in both directions, first
 * against the standard library's calendar for a long run of days, then against fixed values and
 * the two ends of the 32-bit range. Expected times are built field by field without the code under
 * test, so an error shared by both directions cannot cancel itself out. The last test covers the
 * day count and leap years that the conversions rest on.
 */
#include "timestamp/calendar.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono;

calendar_time calendar(int y, int mo, int d, int h, int mi, int s) {
    calendar_time c;
    c.year = static_cast<std::int16_t>(y);
    c.month = static_cast<std::int16_t>(mo);
    c.day = static_cast<std::int16_t>(d);
    c.hour = static_cast<std::int16_t>(h);
    c.minute = static_cast<std::int16_t>(mi);
    c.second = static_cast<std::int16_t>(s);
    return c;
}

// ASSERT_TRUE leaves only this helper when it fails, so a caller's loop runs on to its next value.
// The stamp v takes no part in the comparison and only labels the message.
void expect_same(const calendar_time& a, const calendar_time& b, std::uint32_t v) {
    ASSERT_TRUE(a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
                a.minute == b.minute && a.second == b.second)
        << "stamp " << v << ": " << a.year << "-" << a.month << "-" << a.day << " " << a.hour << ":" << a.minute
        << ":" << a.second << " against " << b.year << "-" << b.month << "-" << b.day << " " << b.hour << ":"
        << b.minute << ":" << b.second;
}

// Every day that the header can hold, at a spread of times of day, against
// the standard library's calendar.
TEST(header_stamp_conversions, agree_with_the_standard_calendar_on_every_day) {
    // Seconds into the UTC+9 day. 32399 and 32400 lie on either side of 09:00:00, where the UTC
    // date changes, and 45296 is 12:34:56, with a different value in each field.
    const std::int64_t times_of_day[] = {0, 1, 3599, 32399, 32400, 43200, 45296, 86398, 86399};
    const sys_days first = year{1970} / January / 1;
    const sys_days last = year{2106} / February / 7;
    for (sys_days day = first; day <= last; day += days{1}) {
        const year_month_day ymd{day};
        const std::int64_t day_count = day.time_since_epoch().count();
        // Taking off the number of 1970-01-01 turns the count from day 1 into the system clock's
        // count from day 0.
        ASSERT_EQ(day_number(int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day())) - day_number(1970, 1, 1),
                  day_count);
        for (const std::int64_t tod : times_of_day) {
            // The time of day is in UTC+9, so nine hours come off to give UTC. On the first day 0
            // gives -32400, and on the last day 86399 lies past 0xFFFFFFFF; no stamp exists for
            // either, so both are skipped.
            const std::int64_t v = day_count * 86400 + tod - 9 * 3600;
            if (v < 0 || v > 0xFFFFFFFFLL) continue;
            const auto stamp = static_cast<std::uint32_t>(v);
            const calendar_time expected =
                calendar(int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()), int(tod / 3600),
                         int(tod % 3600 / 60), int(tod % 60));
            expect_same(stamp_to_calendar(stamp), expected, stamp);
            ASSERT_EQ(calendar_to_stamp(expected), stamp);
        }
    }
}

TEST(header_stamp_conversions, known_byte_values) {
    struct row {
        std::uint32_t stamp;
        calendar_time c;
    };
    // 0x2A30 is 10800, three hours after the 09:00:00 at which stamp 0 reads. The last two rows
    // are 259200 seconds, or three days, apart, which holds only if 1996-02-29 is counted.
    const row rows[] = {
        {0x00000000, calendar(1970, 1, 1, 9, 0, 0)},
        {0x00002A30, calendar(1970, 1, 1, 12, 0, 0)},
        {0x31390B30, calendar(1996, 3, 3, 12, 0, 0)},
        {0x313516B0, calendar(1996, 2, 29, 12, 0, 0)},
    };
    for (const row& r : rows) {
        expect_same(stamp_to_calendar(r.stamp), r.c, r.stamp);
        EXPECT_EQ(calendar_to_stamp(r.c), r.stamp);
    }
}

// Once UTC+9 is added the last nine hours of the stamp lie past 2^32; they
// are still 2106-02-07, not 1970.
TEST(header_stamp_conversions, the_last_nine_hours_read_as_2106) {
    struct row {
        std::uint32_t stamp;
        calendar_time c;
    };
    // With 32400 added, the first row comes to exactly 0xFFFFFFFF and the second to 2^32, so these
    // two neighbours straddle the point where a 32-bit sum would wrap.
    const row rows[] = {
        {0xFFFFFFFFu - 32400, calendar(2106, 2, 7, 6, 28, 15)},
        {0xFFFFFFFFu - 32399, calendar(2106, 2, 7, 6, 28, 16)},
        {0xFFFFFFFFu - 12345, calendar(2106, 2, 7, 12, 2, 30)},
        {0xFFFFFFFFu, calendar(2106, 2, 7, 15, 28, 15)},
    };
    for (const row& r : rows) {
        expect_same(stamp_to_calendar(r.stamp), r.c, r.stamp);
        EXPECT_EQ(calendar_to_stamp(r.c), r.stamp);
    }
    // Times outside the stamp's range wrap modulo 2^32.
    EXPECT_EQ(calendar_to_stamp(calendar(2106, 2, 7, 15, 28, 16)), 0u);
    // Hour 8 less 9 gives -3600 seconds, and 59:59 adds 3599, which leaves -1, or 0xFFFFFFFF
    // unsigned.
    EXPECT_EQ(calendar_to_stamp(calendar(1970, 1, 1, 8, 59, 59)), 0xFFFFFFFFu);
}

TEST(day_number, counts_from_the_first_day_and_follows_the_century_rules) {
    EXPECT_EQ(day_number(1, 1, 1), 1);
    EXPECT_EQ(day_number(1970, 1, 1), 719163);
    // One day from 28 February to 1 March means a common year, two a leap year: 1900 and 2100 are
    // divisible by 100 but not by 400, while 2000 is divisible by 400.
    EXPECT_EQ(day_number(1900, 3, 1) - day_number(1900, 2, 28), 1);
    EXPECT_EQ(day_number(2100, 3, 1) - day_number(2100, 2, 28), 1);
    EXPECT_EQ(day_number(2000, 3, 1) - day_number(2000, 2, 28), 2);
    EXPECT_EQ(day_number(1996, 3, 1) - day_number(1996, 2, 28), 2);
    EXPECT_EQ(day_number(1996, 1, 32), day_number(1996, 2, 1));
    EXPECT_FALSE(is_leap_year(1900));
    EXPECT_TRUE(is_leap_year(2000));
    EXPECT_FALSE(is_leap_year(2100));
    EXPECT_TRUE(is_leap_year(2096));
}

}  // namespace
