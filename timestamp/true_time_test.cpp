#include "timestamp/true_time.hpp"

#include <gtest/gtest.h>

#include "timestamp/dos_stamp.hpp"

namespace {

std::string shown(std::int64_t seconds, bool iso = false) {
    std::string out;
    append_jst_time(true_time_in_jst(seconds), iso, out);
    return out;
}

TEST(true_time, any_count_of_seconds_reads_as_its_own_calendar_time_in_utc_plus_9) {
    EXPECT_EQ(shown(0), "1970-01-01 09:00:00 +09:00");
    EXPECT_EQ(shown(825856200, true), "1996-03-03T21:30:00+09:00");
    // The header's largest stamp, which tvsl's own reading wraps to 1970.
    EXPECT_EQ(shown(0xFFFFFFFF), "2106-02-07 15:28:15 +09:00");
    EXPECT_EQ(shown(951750000), "2000-02-29 00:00:00 +09:00");
    EXPECT_EQ(shown(4107542400 - 32400), "2100-03-01 00:00:00 +09:00");  // 2100 is a common year
    EXPECT_EQ(shown(-32401), "1969-12-31 23:59:59 +09:00");
    EXPECT_EQ(shown(253402268399), "9999-12-31 23:59:59 +09:00");
}

TEST(true_time, the_file_date_tvsl_sets_is_the_stamp_with_even_seconds_and_dos_years) {
    EXPECT_EQ(mtime_set_from_stamp(825856200), 825856200);
    EXPECT_EQ(mtime_set_from_stamp(825856201), 825856200);
    // Before 1980 DOS keeps the year 1980 with the stamp's own day and time.
    EXPECT_EQ(shown(mtime_set_from_stamp(0)), "1980-01-01 09:00:00 +09:00");
    // The stamp's last nine hours are 2106-02-07, which DOS keeps as it is.
    EXPECT_EQ(shown(mtime_set_from_stamp(0xFFFFFFFF)), "2106-02-07 15:28:14 +09:00");
}

}  // namespace
