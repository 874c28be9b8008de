/*
 * Pins the two readers of dates in UTC+9: parse_stamp_date, which gives a 32-bit stamp, and
 * parse_jst_time, which gives a 64-bit count of seconds. Tables of text, expected result and
 * expected number drive both. A separate test feeds parse_jst_time the text that true_time_in_jst
 * and append_jst_time make, so a change to the shown format has to be matched in the reader.
 */
#include "timestamp/stamp_date.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "timestamp/true_time.hpp"

namespace {

TEST(parse_stamp_date, takes_dates_in_utc_plus_9_within_what_the_stamp_and_a_dos_date_hold) {
    struct date_case {
        std::string text;
        date_parse result;
        // Compared for ok rows only; the 0 in the other rows says nothing about what the parser
        // leaves in its output.
        std::uint32_t stamp;
    };
    // The lower bound comes from DOS dates, which start in 1980, the upper one from 32 bits:
    // 2106-02-07T15:28:15 is 0xFFFFFFFF, and one second more is out of range. A text that is no
    // calendar date is malformed even when its year is out of range too, so 1900-02-29 (1900 is no
    // leap year) differs from 0000-01-01. An offset is refused here, even +09:00.
    const std::vector<date_case> cases = {
        {"1996-03-03T21:30:00", date_parse::ok, 825856200},
        {"1996-03-03T21:30", date_parse::ok, 825856200},
        {"1996-03-03", date_parse::ok, 825822000},  // a date alone: 12:00:00
        {"1996-02-29T12:00:00", date_parse::ok, 0x313516B0},
        {"2000-02-29", date_parse::ok, 951793200},
        {"1980-01-01T00:00:00", date_parse::ok, 315500400},
        {"2106-02-07T06:28:15", date_parse::ok, 4294934895u},
        {"2106-02-07T15:28:15", date_parse::ok, 0xFFFFFFFFu},
        {"1979-12-31T23:59:59", date_parse::out_of_range, 0},
        {"2106-02-07T15:28:16", date_parse::out_of_range, 0},
        {"2107-01-01", date_parse::out_of_range, 0},
        {"0000-01-01", date_parse::out_of_range, 0},
        {"1997-02-29", date_parse::malformed, 0},
        {"1900-02-29", date_parse::malformed, 0},
        {"1996-13-01", date_parse::malformed, 0},
        {"1996-00-01", date_parse::malformed, 0},
        {"1996-04-31", date_parse::malformed, 0},
        {"1996-03-00", date_parse::malformed, 0},
        {"1996-03-03T24:00", date_parse::malformed, 0},
        {"1996-03-03T12:60", date_parse::malformed, 0},
        {"1996-03-03T12:00:60", date_parse::malformed, 0},
        {"1996-03-03 12:00", date_parse::malformed, 0},
        {"1996-3-3", date_parse::malformed, 0},
        {"1996-03-03T12", date_parse::malformed, 0},
        {"1996-03-03T12:00:00Z", date_parse::malformed, 0},
        {"1996-03-03T12:00:00+09:00", date_parse::malformed, 0},
        {"+996-03-03", date_parse::malformed, 0},
        {"1996-03-0x", date_parse::malformed, 0},
        {"", date_parse::malformed, 0},
    };
    for (const date_case& c : cases) {
        std::uint32_t stamp = 0;
        EXPECT_EQ(parse_stamp_date(c.text, stamp), c.result) << c.text;
        if (c.result == date_parse::ok) {
            EXPECT_EQ(stamp, c.stamp) << c.text;
        }
    }
}

// Every time tvsl-info shows reads back as the second it shows, far from
// today too, in every year form true time takes.
TEST(parse_jst_time, reads_back_every_time_tvsl_info_shows) {
    // The values cross the edges of the year's form: 253402300800 is 10000-01-01T09:00:00 with
    // five digits, -62135630000 falls in year 0, shown as 0000, -99999999999 has a year with a
    // minus sign, and 3155695200000000 one with nine digits.
    for (const std::int64_t seconds :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{825856200}, std::int64_t{951793199},  // 2000-02-29
          std::int64_t{4107542399}, std::int64_t{253402300800}, std::int64_t{-62135630000},
          std::int64_t{-99999999999}, std::int64_t{3155695200000000}}) {
        std::string shown;
        append_jst_time(true_time_in_jst(seconds), true, shown);
        std::int64_t read = 0;
        // Stops the test at the first refused text, since there is then no count to compare.
        ASSERT_EQ(parse_jst_time(shown, read), date_parse::ok) << shown;
        EXPECT_EQ(read, seconds) << shown;
    }
}

TEST(parse_jst_time, takes_utc_plus_9_alone_and_whole_dates_only) {
    struct time_case {
        const char* text;
        date_parse result;
        std::int64_t seconds;
    };
    // Unlike parse_stamp_date, this reader needs the seconds and takes +09:00 or no offset as the
    // same instant: 21:30 in UTC+9 is 12:30 UTC, 825856200. Z and +00:00 are refused, not
    // converted.
    const time_case cases[] = {
        {"1996-03-03T21:30:00+09:00", date_parse::ok, 825856200},
        {"1996-03-03T21:30:00", date_parse::ok, 825856200},
        {"1996-03-03T21:30:00Z", date_parse::malformed, 0},
        {"1996-03-03T21:30:00+00:00", date_parse::malformed, 0},
        {"1996-03-03T21:30", date_parse::malformed, 0},
        {"1996-03-03", date_parse::malformed, 0},
        {"1997-02-29T00:00:00+09:00", date_parse::malformed, 0},
        {"2000-02-29T00:00:00+09:00", date_parse::ok, 951750000},
        {"1900-02-29T00:00:00+09:00", date_parse::malformed, 0},
        {"996-03-03T21:30:00+09:00", date_parse::malformed, 0},
        {"1996-13-03T21:30:00+09:00", date_parse::malformed, 0},
        {"1996-03-03T24:00:00+09:00", date_parse::malformed, 0},
        {"+1996-03-03T21:30:00+09:00", date_parse::malformed, 0},
    };
    for (const time_case& c : cases) {
        std::int64_t seconds = 0;
        EXPECT_EQ(parse_jst_time(c.text, seconds), c.result) << c.text;
        if (c.result == date_parse::ok) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
        }
    }
}

}  // namespace
