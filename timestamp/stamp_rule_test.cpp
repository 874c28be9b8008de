/*
 * Runs the stamp rule through all four combinations of its two flags, with one fixed file date.
 */
#include "timestamp/stamp_rule.hpp"

#include <gtest/gtest.h>

namespace {

// 1996-03-03 21:30:00 in UTC+9, as a file's date would give it.
calendar_time file_date() {
    calendar_time c;
    c.year = 1996;
    c.month = 3;
    c.day = 3;
    c.hour = 21;
    c.minute = 30;
    c.second = 0;
    return c;
}

TEST(decide_header_stamp, noon_by_default_the_file_date_with_d_and_the_old_stamp_with_x) {
    struct row {
        stamp_rule rule;
        std::uint32_t old_stamp;
        std::uint32_t expected;
    };
    // The first old stamp is 21:30:01 and falls back to noon of its day. The odd second in the
    // last two shows that a kept stamp is not rounded.
    const row rows[] = {
        {{false, false}, 0x31390B30 + 3600 * 9 + 1801, 0x31390B30},
        {{true, false}, 0x00000000, 825856200},
        {{false, true}, 0x31390B31, 0x31390B31},
        {{true, true}, 0x31390B31, 0x31390B31},
    };
    for (const row& r : rows) {
        EXPECT_EQ(decide_header_stamp(r.rule, r.old_stamp, file_date()), r.expected)
            << r.rule.import_dos_stamp << r.rule.keep_stamp;
    }
}

}  // namespace
