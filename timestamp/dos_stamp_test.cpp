/*
 * Checks the packing of DOS words, the range of times they accept, and the file time that a header
 * stamp leads to. Expected seconds come from jst, which uses the standard library's calendar
 * instead of the functions under test, while at turns a stamp into the calendar fields that
 * packing takes.
 */
#include "timestamp/dos_stamp.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace {

calendar_time at(std::uint32_t stamp) { return stamp_to_calendar(stamp); }

std::int64_t jst(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    const std::chrono::sys_days day = std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d};
    return day.time_since_epoch().count() * 86400LL + hh * 3600 + mm * 60 + ss - 9 * 3600;
}

TEST(pack_dos_date_time, packs_the_fields_and_rounds_seconds_down) {
    const dos_date_time noon = pack_dos_date_time(at(0x31390B30));  // 1996-03-03 12:00:00
    EXPECT_EQ(noon.date, 16 << 9 | 3 << 5 | 3);
    EXPECT_EQ(noon.time, 12 << 11);
    // This is 13:02:59; 59 / 2 is 29, which reads back as 58.
    const dos_date_time odd = pack_dos_date_time(at(0x31390B30 + 3600 + 60 * 2 + 59));
    EXPECT_EQ(odd.time, 13 << 11 | 2 << 5 | 29);
    // Before 1980 the year bits are 0 and the rest is the stamp's own.
    const dos_date_time early = pack_dos_date_time(at(static_cast<std::uint32_t>(jst(1975, 6, 15, 23, 59, 58))));
    EXPECT_EQ(early.date, 0 << 9 | 6 << 5 | 15);
    EXPECT_EQ(early.time, 23 << 11 | 59 << 5 | 29);
}

TEST(dos_date_time_from_seconds, holds_1980_to_2107_in_utc_plus_9) {
    struct row {
        std::int64_t seconds;
        bool held;
    };
    // The range ends at second 58, the largest the words can hold, so 23:59:59 is refused and not
    // rounded down. INT64_MAX - 32400 is the largest count to which nine hours can be added
    // without overflow, and INT64_MAX - 32399 the first that would overflow.
    const row rows[] = {
        {jst(1980, 1, 1, 0, 0, 0), true},       {jst(1980, 1, 1, 0, 0, 0) - 1, false},
        {jst(2107, 12, 31, 23, 59, 58), true},  {jst(2107, 12, 31, 23, 59, 59), false},
        {jst(1996, 3, 3, 21, 30, 0), true},     {0, false},
        {-86400LL * 365 * 100, false},          {jst(2200, 1, 1, 0, 0, 0), false},
        // Whatever a host reports: nothing overflows on the way.
        {INT64_MAX, false},                     {INT64_MAX - 32399, false},
        {INT64_MAX - 32400, false},             {INT64_MIN, false},
        {INT64_MIN + 1, false},
    };
    for (const row& r : rows) {
        dos_date_time words;
        EXPECT_EQ(dos_date_time_from_seconds(r.seconds, words), r.held) << r.seconds;
    }
}

TEST(dos_date_time_from_seconds, round_trips_to_even_seconds) {
    // The step is an odd number of seconds, so even and odd times alternate, and the extra 3607
    // moves the time of day along as the dates advance.
    for (std::int64_t s = jst(1980, 1, 1, 0, 0, 0); s < jst(2107, 12, 31, 0, 0, 0); s += 86400 * 13 + 3607) {
        dos_date_time words;
        ASSERT_TRUE(dos_date_time_from_seconds(s, words));
        // Nine hours is an even number of seconds, so a time is odd in UTC+9 exactly when it is
        // odd in UTC, and then loses one second.
        ASSERT_EQ(seconds_from_dos_date_time(words), s - (s + 9 * 3600) % 2) << s;
    }
    dos_date_time words;
    ASSERT_TRUE(dos_date_time_from_seconds(jst(1996, 3, 3, 21, 30, 0), words));
    EXPECT_EQ(words.date, 16 << 9 | 3 << 5 | 3);
    EXPECT_EQ(words.time, 21 << 11 | 30 << 5);
}

// The file date that the stamp's last nine hours give: 2106-02-07 in
// UTC+9, seconds rounded down to even.
TEST(mtime_set_from_stamp, keeps_the_last_nine_hours_in_2106) {
    // 0xFFFFFFFF is odd and loses a second; less 32399 it is even and stays; less 12344 it is odd
    // again.
    EXPECT_EQ(mtime_set_from_stamp(0xFFFFFFFFu), 0xFFFFFFFFLL - 1);
    EXPECT_EQ(mtime_set_from_stamp(0xFFFFFFFFu - 32399), 0xFFFFFFFFLL - 32399);
    EXPECT_EQ(mtime_set_from_stamp(0xFFFFFFFFu - 12344), 0xFFFFFFFFLL - 12345);
    const dos_date_time words = pack_dos_date_time(at(0xFFFFFFFFu));
    EXPECT_EQ(words.date, (2106 - 1980) << 9 | 2 << 5 | 7);
    EXPECT_EQ(words.time, 15 << 11 | 28 << 5 | 7);
}

}  // namespace
