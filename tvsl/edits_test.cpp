/*
 * Checks the header edits byte by byte: a block gets a known pattern, is edited, and is compared
 * in full with what it held before, so a write outside the expected range fails just as a wrong
 * value inside it does. The aspect rows differ, looking only at the four aspect bytes.
 */
#include "tvsl/edits.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Byte i holds base + i modulo 256, so neighbours differ and a shift by one shows; the first four
// bytes are the same for every base.
pic2_header numbered_block(std::uint8_t base) {
    pic2_header block;
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(base + i);
    std::memcpy(block.data(), "P2DT", 4);
    return block;
}

TEST(apply_special_edit, copies_the_descriptive_part_and_keeps_the_rest) {
    // The bases are 0x50 apart, so from byte 4 on source and target differ at each position and a
    // byte copied by mistake shows.
    const pic2_header source = numbered_block(0x40);
    pic2_header target = numbered_block(0x90);
    const pic2_header before = target;
    edit_request request;
    request.special_mode = special_edit::copy_header;
    apply_special_edit(request, "SRC", target, source);
    for (std::size_t i = 0; i < target.size(); ++i) {
        // Bytes 96 to 99 lie between the two copied ranges and must stay the target's.
        const bool copied = (i >= 4 && i < 96) || (i >= 100 && i < 106);
        EXPECT_EQ(target[i], copied ? source[i] : before[i]) << i;
    }
}

TEST(apply_special_edit, writes_its_own_field_only) {
    struct row {
        special_edit mode;
        const char* third;
        std::size_t offset;
        std::string expected;
    };
    // 300 is 1 * 256 + 44, stored high byte first as 01 2C. Short text is padded with spaces to
    // the field's width (5 + 25 = 30 for the title), and subtitle-long is cut to 8 bytes.
    const row rows[] = {
        {special_edit::work_number, "300", 100, "\x01\x2c"},
        {special_edit::work_number, "-1", 100, "\xff\xff"},
        {special_edit::title, "Hello", 32, "Hello" + std::string(25, ' ')},
        {special_edit::subtitle, "subtitle-long", 22, "subtitle"},
        {special_edit::author, "me", 4, "me" + std::string(16, ' ')},
    };
    for (const row& r : rows) {
        pic2_header target = numbered_block(0x10);
        const pic2_header before = target;
        edit_request request;
        request.special_mode = r.mode;
        apply_special_edit(request, r.third, target, pic2_header{});
        for (std::size_t i = 0; i < target.size(); ++i) {
            const bool inside = i >= r.offset && i < r.offset + r.expected.size();
            EXPECT_EQ(target[i], inside ? static_cast<std::uint8_t>(r.expected[i - r.offset]) : before[i])
                << r.third << " at " << i;
        }
    }
}

TEST(apply_plain_edits, the_last_aspect_in_order_wins_and_the_plain_edits_touch_their_fields) {
    constexpr bool edit_request::*A = &edit_request::aspect_13_9;
    constexpr bool edit_request::*a = &edit_request::aspect_4_3;
    constexpr bool edit_request::*s = &edit_request::aspect_1_1;
    struct row {
        const char* letters;
        std::vector<bool edit_request::*> flags;
        std::string aspect;
    };
    // The explicit length 4 keeps the zero bytes in the strings. The last row sets its flags in
    // the order s, a, A and still expects 1:1, since apply_plain_edits follows its own order.
    const row rows[] = {
        {"A", {A}, std::string("\0\x0d\0\x09", 4)},
        {"a", {a}, std::string("\0\x04\0\x03", 4)},
        {"s", {s}, std::string("\0\x01\0\x01", 4)},
        {"Aa", {A, a}, std::string("\0\x04\0\x03", 4)},
        {"saA", {s, a, A}, std::string("\0\x01\0\x01", 4)},
    };
    for (const row& r : rows) {
        pic2_header block = numbered_block(0x10);
        edit_request request;
        for (bool edit_request::*flag : r.flags) request.*flag = true;
        apply_plain_edits(request, block);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()) + 112, 4), r.aspect) << r.letters;
    }
    pic2_header block = numbered_block(0x10);
    const pic2_header before = block;
    edit_request blanks_and_one;
    blanks_and_one.blank_author = blanks_and_one.blank_title = blanks_and_one.blank_subtitle = true;
    blanks_and_one.work_number_one = true;
    apply_plain_edits(blanks_and_one, block);
    for (std::size_t i = 0; i < block.size(); ++i) {
        // Author and subtitle meet at byte 22, so one range covers both; bytes 30 and 31 lie
        // before the title and stay.
        const bool blanked = (i >= 4 && i < 30) || (i >= 32 && i < 62);
        const std::uint8_t expected = blanked ? ' ' : i == 100 ? 0 : i == 101 ? 1 : before[i];
        EXPECT_EQ(block[i], expected) << i;
    }
}

}  // namespace
