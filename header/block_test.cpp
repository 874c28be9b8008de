/*
 * Checks the magic test, the whole-block rule and the byte order of the numbers on blocks built in
 * memory, so no file is opened.
 */
#include "header/block.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The rest of the block stays zero; size must not exceed 120, as memcpy does not check it.
pic2_header block_starting_with(const char* bytes, std::size_t size) {
    pic2_header block{};
    std::memcpy(block.data(), bytes, size);
    return block;
}

TEST(has_pic2_magic, accepts_exactly_the_four_letters) {
    // Starts that hold a zero byte are given with their length, or the string would stop at that
    // zero.
    const std::pair<std::string, bool> rows[] = {
        {"P2DT", true},
        {"P2DTxyz", true},
        {"p2dt", false},
        {"P2Dt", false},
        {std::string("P2D\0", 4), false},
        {std::string("\0P2D", 4), false},
        {std::string("P2\0T", 4), false},
        {"P2DX", false},
        {"", false},
    };
    for (const auto& [start, expected] : rows)
        EXPECT_EQ(has_pic2_magic(block_starting_with(start.data(), start.size())), expected) << start;
}

TEST(is_pic2_block, needs_the_whole_block_read_and_the_magic) {
    const pic2_header pic2 = block_starting_with("P2DT", 4);
    // The magic is right here, so only the count can cause the refusal; 119 is one byte short.
    for (const long count : {-1L, 0L, 4L, 50L, 119L}) EXPECT_FALSE(is_pic2_block(pic2, count)) << count;
    EXPECT_TRUE(is_pic2_block(pic2, 120));
    EXPECT_FALSE(is_pic2_block(block_starting_with("P2DX", 4), 120));
}

TEST(header_numbers, are_big_endian) {
    pic2_header block{};
    put_u16(block, 100, 0x012C);
    put_u32(block, 102, 0x31390B30);
    EXPECT_EQ(block[100], 0x01);
    EXPECT_EQ(block[101], 0x2C);
    EXPECT_EQ(block[102], 0x31);
    EXPECT_EQ(block[105], 0x30);
    EXPECT_EQ(get_u16(block, 100), 0x012C);
    EXPECT_EQ(get_u32(block, 102), 0x31390B30u);
}

}  // namespace
