/*
 * Checks update_header_stamp against a table of stamps, and that no other byte of the block
 * changes.
 */
#include "tvsl/stamp_step.hpp"

#include <gtest/gtest.h>

namespace {

TEST(update_header_stamp, sets_noon_unless_kept) {
    struct row {
        stamp_rule rule;
        std::uint32_t before;
        std::uint32_t after;
    };
    // Noon is taken in UTC+9: 0 becomes 0x2A30, 10800 seconds or 03:00 UTC. Twelve hours before a
    // noon is still that day's midnight; one second earlier falls to the previous day's noon,
    // 86400 less.
    const row rows[] = {
        {{}, 0x00000000, 0x00002A30},
        {{}, 0x31390B30 + 3600 * 9 + 1801, 0x31390B30},
        {{}, 0x31390B30 - 3600 * 12, 0x31390B30},
        {{}, 0x31390B30 - 3600 * 12 - 1, 0x31390B30 - 86400},
        {{false, true}, 0x31390B31, 0x31390B31},
        {{false, true}, 0xFFFFFFFF, 0xFFFFFFFF},
        // 2106-02-07 12:00:00 in UTC+9, from any time of that day.
        {{}, 0xFFFFFFFFu - 32399, 4294954800u},
        {{}, 0xFFFFFFFFu - 12345, 4294954800u},
        {{}, 0xFFFFFFFF, 4294954800u},
        {{}, 4294954800u - 12 * 3600, 4294954800u},
        {{}, 4294954800u - 12 * 3600 - 1, 4294954800u - 86400},
    };
    for (const row& r : rows) {
        pic2_header block{};
        put_u32(block, header_offset::time_stamp, r.before);
        const pic2_header before = block;
        update_header_stamp(r.rule, block, "unused.P2");
        EXPECT_EQ(get_u32(block, header_offset::time_stamp), r.after) << r.rule.keep_stamp << " " << r.before;
        for (std::size_t i = 0; i < block.size(); ++i) {
            // The stamp's four bytes, 102 to 105, are left out, as they may rightly differ.
            if (i < 102 || i > 105) {
                EXPECT_EQ(block[i], before[i]);
            }
        }
    }
}

}  // namespace
