/*
 * Checks the field rules at their edges: cuts through a two-byte character, padding, sources
 * shorter than the field, and work numbers beyond 32 bits. The tables pair each input with its
 * exact result, and a failing row prints its input.
 */
#include "header/fields.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

// The field starts as question marks, so a byte that fill_text_field leaves unwritten shows up in
// the comparison.
std::string filled(std::size_t width, const std::string& source) {
    std::string field(width, '?');
    fill_text_field(reinterpret_cast<std::uint8_t*>(field.data()), width, source.c_str());
    return field;
}

TEST(fill_text_field, pads_cuts_and_never_ends_in_half_a_character) {
    // Twenty bytes, ten characters of two bytes each: an even width cuts between characters, an
    // odd one cuts through one.
    const std::string ten_kanji = "\x88\x9f\x88\xa0\x88\xa1\x88\xa2\x88\xa3\x88\xa4\x88\xa5\x88\xa6\x88\xa7\x88\xa8";
    struct row {
        std::size_t width;
        std::string source;
        std::string expected;
    };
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
    std::string field(30, '?');
    fill_text_field(reinterpret_cast<std::uint8_t*>(field.data()), 30, source);
    delete[] source;
    EXPECT_EQ(field, "ab" + std::string(28, ' '));
}

TEST(is_cut_lead_byte, holds_for_the_two_lead_byte_ranges) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(is_cut_lead_byte(static_cast<std::uint8_t>(b)), (b >= 0x80 && b <= 0x9F) || b >= 0xE0) << b;
}

TEST(parse_work_number, reads_decimal_with_sign_and_wraps) {
    // Only the low 16 bits are compared here. Twenty nines are 10^20 - 1, and 10^20 is a multiple
    // of 65536, so the low bits are 0xFFFF.
    const std::pair<const char*, std::uint16_t> rows[] = {
        {"7", 7},           {"300", 0x012C},    {"-1", 0xFFFF},     {"abc", 0},
        {"", 0},            {"  \t42x", 42},    {"+5", 5},          {"--5", 0},
        {"- 5", 0},         {"65536", 0},       {"65537", 1},       {"4294967296", 0},
        {"4294967297", 1},  {"99999999999999999999", 0xFFFF},       {"12 34", 12},
        {"\n5", 0},
    };
    for (const auto& [text, low16] : rows)
        EXPECT_EQ(static_cast<std::uint16_t>(parse_work_number(text)), low16) << text;
    // The digits add up to 0x80000000, whose negation modulo 2^32 is itself, so this text and the
    // positive one below both give INT32_MIN.
    EXPECT_EQ(parse_work_number("-2147483648"), INT32_MIN);
    EXPECT_EQ(parse_work_number("2147483648"), INT32_MIN);
    EXPECT_EQ(parse_work_number("4294967295"), -1);
}

}  // namespace
