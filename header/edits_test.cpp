/*
 * Checks the field filling, the number parsing and both groups of edits on blocks and strings in
 * memory. The edit tests compare all 120 bytes with a copy taken before the edit, or with the
 * source, so a write outside the intended field shows up as well as a wrong value inside it.
 * Neither the keyboard nor the environment edit is exercised. The offsets are written out as
 * numbers, so a change to the constants in the header shows up here.
 */
#include "header/edits.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string filled(std::size_t width, const std::string& source) {
    // The field starts as question marks, so a byte that fill_text_field leaves unwritten is seen
    // in the result.
    std::string field(width, '?');
    fill_text_field(reinterpret_cast<std::uint8_t*>(field.data()), width, source.c_str());
    return field;
}

TEST(fill_text_field, pads_cuts_and_never_ends_in_half_a_character) {
    const std::string ten_kanji = "\x88\x9f\x88\xa0\x88\xa1\x88\xa2\x88\xa3\x88\xa4\x88\xa5\x88\xa6\x88\xa7\x88\xa8";
    struct row {
        std::size_t width;
        std::string source;
        std::string expected;
    };
    // The rows cover a source shorter than the field, one that is too long, an empty one, and cuts
    // on both sides of a character boundary. In the row of width 7, three kanji take 6 bytes and
    // the fourth loses its second byte, so its lead byte 0x88 becomes a blank.
    const row rows[] = {
        {30, "Hello", "Hello" + std::string(25, ' ')},
        {30, "abc", "abc" + std::string(27, ' ')},
        {30, std::string(31, 'x'), std::string(30, 'x')},
        {30, "", std::string(30, ' ')},
        {18, "a very long author name", "a very long author"},
        // A lead byte in the last place loses its second byte to the cut.
        {30, std::string(29, 'x') + "\x82\xa0", std::string(29, 'x') + " "},
        {30, std::string(29, 'x') + "\xe0\x40", std::string(29, 'x') + " "},
        // A whole character that ends the field stays whole, whatever its second byte.
        {30, std::string(28, 'x') + "\x82\xf0", std::string(28, 'x') + "\x82\xf0"},
        {30, std::string(28, 'x') + "\x88\x9f", std::string(28, 'x') + "\x88\x9f"},
        {8, "\x83\x5e\x83\x43\x83\x67\x83\x8b", "\x83\x5e\x83\x43\x83\x67\x83\x8b"},
        {8, ten_kanji, ten_kanji.substr(0, 8)},
        {7, ten_kanji, ten_kanji.substr(0, 6) + " "},
        // Half-width katakana (0xA1 to 0xDF) are single bytes.
        {3, "\xb1\xb2\xb3\xb4", "\xb1\xb2\xb3"},
        {3, "a\xb1\x82\xa0", "a\xb1 "},
    };
    for (const row& r : rows) EXPECT_EQ(filled(r.width, r.source), r.expected) << r.source;
}

TEST(fill_text_field, reads_no_byte_past_the_terminator) {
    // The source is exactly its terminated bytes: the sanitizer build
    // reports a read beyond them.
    char* source = new char[3]{'a', 'b', '\0'};
    // The field is far wider than the source, so the loop goes on for 28 bytes after the text has
    // ended.
    std::string field(30, '?');
    fill_text_field(reinterpret_cast<std::uint8_t*>(field.data()), 30, source);
    delete[] source;
    EXPECT_EQ(field, "ab" + std::string(28, ' '));
}

TEST(is_split_lead_byte, holds_for_the_two_lead_byte_ranges) {
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(is_split_lead_byte(static_cast<std::uint8_t>(b)), (b >= 0x80 && b <= 0x9F) || b >= 0xE0) << b;
}

TEST(parse_work_number, reads_decimal_with_sign_and_wraps) {
    // The expected values are the low 16 bits, which is what the header stores. Twenty nines are
    // 10 to the 20th less 1; that power is a multiple of 65536, so 0xFFFF remains. Only blanks and
    // tabs are skipped at the start, hence 0 for a leading line feed.
    const std::pair<const char*, std::uint16_t> rows[] = {
        {"7", 7},           {"300", 0x012C},    {"-1", 0xFFFF},     {"abc", 0},
        {"", 0},            {"  \t42x", 42},    {"+5", 5},          {"--5", 0},
        {"- 5", 0},         {"65536", 0},       {"65537", 1},       {"4294967296", 0},
        {"4294967297", 1},  {"99999999999999999999", 0xFFFF},       {"12 34", 12},
        {"\n5", 0},
    };
    for (const auto& [text, low16] : rows)
        EXPECT_EQ(static_cast<std::uint16_t>(parse_work_number(text)), low16) << text;
    // At full width, 2147483648 is one past the largest signed value and wraps to the smallest.
    EXPECT_EQ(parse_work_number("-2147483648"), INT32_MIN);
    EXPECT_EQ(parse_work_number("2147483648"), INT32_MIN);
    EXPECT_EQ(parse_work_number("4294967295"), -1);
}

// Each byte after the magic is its offset plus base, so neighbouring bytes differ and a copy
// shifted by one place is noticed.
pic2_header numbered_block(std::uint8_t base) {
    pic2_header block;
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(base + i);
    std::memcpy(block.data(), "P2DT", 4);
    return block;
}

TEST(apply_special_edit, copies_the_descriptive_part_and_keeps_the_rest) {
    // The bases 0x40 and 0x90 keep source and target different at every offset after the magic, so
    // each byte shows which block it came from.
    const pic2_header source = numbered_block(0x40);
    pic2_header target = numbered_block(0x90);
    const pic2_header before = target;
    edit_request request;
    request.special_mode = special_edit::SPECIAL_COPY_HEADER;
    apply_special_edit(request, "SRC", target, source);
    for (std::size_t i = 0; i < target.size(); ++i) {
        // The two copied ranges; bytes 96 to 99 between them and those from 106 on must still be
        // the target's.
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
    const row rows[] = {
        {special_edit::SPECIAL_WORK_NUMBER, "300", 100, "\x01\x2c"},
        {special_edit::SPECIAL_WORK_NUMBER, "-1", 100, "\xff\xff"},
        {special_edit::SPECIAL_TITLE, "Hello", 32, "Hello" + std::string(25, ' ')},
        {special_edit::SPECIAL_SUBTITLE, "subtitle-long", 22, "subtitle"},
        {special_edit::SPECIAL_AUTHOR, "me", 4, "me" + std::string(16, ' ')},
    };
    for (const row& r : rows) {
        pic2_header target = numbered_block(0x10);
        const pic2_header before = target;
        edit_request request;
        request.special_mode = r.mode;
        // These edits take nothing from the source block, so an empty one will do.
        apply_special_edit(request, r.third, target, pic2_header{});
        for (std::size_t i = 0; i < target.size(); ++i) {
            // The length of the expected text sets the range that may change; outside it each byte
            // must equal its old value.
            const bool inside = i >= r.offset && i < r.offset + r.expected.size();
            EXPECT_EQ(target[i], inside ? static_cast<std::uint8_t>(r.expected[i - r.offset]) : before[i])
                << r.third << " at " << i;
        }
    }
}

TEST(apply_plain_edits, the_last_aspect_in_order_wins_and_the_plain_edits_touch_their_fields) {
    // Pointers to members let a row name the flags it sets; the constants carry the option letters
    // they stand for.
    constexpr bool edit_request::*A = &edit_request::aspect_13_9;
    constexpr bool edit_request::*a = &edit_request::aspect_4_3;
    constexpr bool edit_request::*s = &edit_request::aspect_1_1;
    struct row {
        const char* letters;
        std::vector<bool edit_request::*> flags;
        std::string aspect;
    };
    // The flags hold no order, so "saA" gives 1:1 although A comes last in the letters. The
    // expected bytes contain zeros and therefore need their length of 4.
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
        // Author (4 to 21) and subtitle (22 to 29) adjoin and form one range. Bytes 30 and 31, the
        // line end before the title, must survive, as must everything from 62 on except the work
        // number.
        const bool blanked = (i >= 4 && i < 30) || (i >= 32 && i < 62);
        // The work number 1 is big-endian, so byte 100 is 0 and byte 101 is 1.
        const std::uint8_t expected = blanked ? ' ' : i == 100 ? 0 : i == 101 ? 1 : before[i];
        EXPECT_EQ(block[i], expected) << i;
    }
}

}  // namespace
