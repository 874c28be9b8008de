#include "timestamp/stamp_date.hpp"

#include <gtest/gtest.h>

#include "timestamp/true_time.hpp"

namespace {

// Every time tvsl-info shows reads back as the second it shows, far from
// today too, in every year form true time takes.
TEST(parse_jst_time, reads_back_every_time_tvsl_info_shows) {
    for (const std::int64_t seconds :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{825856200}, std::int64_t{951793199},  // 2000-02-29
          std::int64_t{4107542399}, std::int64_t{253402300800}, std::int64_t{-62135630000},
          std::int64_t{-99999999999}, std::int64_t{3155695200000000}}) {
        std::string shown;
        append_jst_time(true_time_in_jst(seconds), true, shown);
        std::int64_t read = 0;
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
        if (c.result == date_parse::ok) EXPECT_EQ(seconds, c.seconds) << c.text;
    }
}

}  // namespace
