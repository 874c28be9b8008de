/*
 * Checks the decimal writer and reader at the limits of their types, and the reader on texts that
 * are almost numbers.
 */
#include "records/decimal.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

TEST(decimal, every_integral_type_written_plainly) {
    std::string out;
    append_number(std::uint16_t{65535}, out);
    out.push_back(' ');
    // This value has no positive counterpart in its own type: the digits after the minus come from
    // an unsigned negation, which gives 9223372036854775808.
    append_number(std::numeric_limits<std::int64_t>::min(), out);
    out.push_back(' ');
    append_number(std::numeric_limits<std::uint64_t>::max(), out);
    out.push_back(' ');
    append_number(0, out);
    EXPECT_EQ(out, "65535 -9223372036854775808 18446744073709551615 0");
}

TEST(decimal, all_of_the_text_within_the_type_or_nothing) {
    struct unsigned_case {
        std::string text;
        bool read;
        std::uint16_t value;
    };
    const unsigned_case cases[] = {
        {"0", true, 0},     {"65535", true, 65535}, {"00042", true, 42}, {"65536", false, 7},
        {"", false, 7},     {"-1", false, 7},       {"+1", false, 7},    {" 1", false, 7},
        {"1 ", false, 7},   {"1.0", false, 7},      {"1e3", false, 7},   {"0x10", false, 7},
    };
    for (const unsigned_case& c : cases) {
        // No accepted text in the table gives 7, so a refused text that still wrote to `value`
        // would show.
        std::uint16_t value = 7;
        EXPECT_EQ(parse_decimal(c.text, value), c.read) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    std::int64_t seconds = 0;
    EXPECT_TRUE(parse_decimal("-11644473600", seconds));
    EXPECT_EQ(seconds, -11644473600);
    // One more than the type's maximum, so the number read before must stay.
    EXPECT_FALSE(parse_decimal("9223372036854775808", seconds));
    EXPECT_EQ(seconds, -11644473600);
}

}  // namespace
