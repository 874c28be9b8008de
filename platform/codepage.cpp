// Shift-JIS (code page 932) and UTF-8 without the host's help. The code page
// tables are generated at build time from glibc's CP932 (generate/), so the
// program decodes and encodes exactly as glibc's converter does, including
// which of two codes for the same character is chosen.
#include "platform/codepage.hpp"

#include <algorithm>
#include <cstdint>

namespace {

#include "cp932_tables.inc"

// Both ends of the range are included, hence the + 1. This is the length of one lead byte's row in
// the double-byte table.
constexpr unsigned trail_span = cp932_trail_last - cp932_trail_first + 1;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::size_t cp932_decode(const unsigned char* bytes, std::size_t size, char32_t& code_point) {
    if (size == 0) return 0;
    const unsigned first = bytes[0];
    // Single bytes are tried first, so a byte that is a character by itself never takes the next
    // one with it.
    if (cp932_single_byte[first] != cp932_no_character) {
        code_point = cp932_single_byte[first];
        return 1;
    }
    const unsigned row = cp932_lead_row[first];
    if (row == cp932_not_a_lead_byte || size < 2) return 0;
    const unsigned trail = bytes[1];
    if (trail < cp932_trail_first || trail > cp932_trail_last) return 0;
    // The table is flat, one row of trail_span entries after another: row 1 starts at index
    // trail_span. The range check on trail keeps the index inside its own row.
    const char16_t c = cp932_double_byte[row * trail_span + (trail - cp932_trail_first)];
    if (c == cp932_no_character) return 0;
    code_point = c;
    return 2;
}

bool cp932_encode(char32_t code_point, std::string& out) {
    // Must come before the cast to 16 bits, which would otherwise turn U+13042 into U+3042 and
    // find a code for the wrong character.
    if (code_point >= cp932_no_character) return false;
    const char16_t* const end = cp932_encoded_point + cp932_encoding_count;
    // The binary search needs cp932_encoded_point in ascending order, with cp932_encoded_code
    // parallel to it: the index found in one is used in the other.
    const char16_t* const found = std::lower_bound(cp932_encoded_point, end, static_cast<char16_t>(code_point));
    if (found == end || *found != code_point) return false;
    const unsigned code = cp932_encoded_code[found - cp932_encoded_point];
    // The lead byte goes first: 0x82A0 becomes 82 A0, while 0xB6 is a single byte.
    if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
    out.push_back(static_cast<char>(code & 0xFF));
    return true;
}

std::size_t utf8_sequence_length(unsigned char first) {
    if (first < 0x80) return 1;
    if (first >= 0xC2 && first <= 0xDF) return 2;
    if (first >= 0xE0 && first <= 0xEF) return 3;
    if (first >= 0xF0 && first <= 0xF4) return 4;
    return 0;  // a continuation byte, an overlong lead (C0, C1) or past U+10FFFF (F5 to FF)
}

std::size_t utf8_decode(const unsigned char* bytes, std::size_t size, char32_t& code_point) {
    if (size == 0) return 0;
    const std::size_t length = utf8_sequence_length(bytes[0]);
    // Checked before any byte after the first is read, so a cut sequence is refused without
    // reading past size.
    if (length == 0 || size < length) return 0;
    if (length == 1) {
        code_point = bytes[0];
        return 1;
    }
    // The second byte's range is what rules out the overlong three- and
    // four-byte forms, the surrogates and the values past U+10FFFF.
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    if (bytes[0] == 0xE0) second_low = 0xA0;
    if (bytes[0] == 0xED) second_high = 0x9F;
    if (bytes[0] == 0xF0) second_low = 0x90;
    if (bytes[0] == 0xF4) second_high = 0x8F;
    if (bytes[1] < second_low || bytes[1] > second_high) return 0;
    // The mask keeps the payload bits of the lead byte, 0x0F for a length of 3. E3 81 82 gives 3,
    // then 0xC1, then 0x3042.
    char32_t value = bytes[0] & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (!is_continuation(bytes[i])) return 0;
        value = value << 6 | (bytes[i] & 0x3F);
    }
    code_point = value;
    return length;
}

// Each branch puts the high bits in the lead byte and six bits in each byte after it: U+00A2
// becomes C2 A2. The value is not checked, so passing a scalar value is up to the caller.
void utf8_encode(char32_t code_point, std::string& out) {
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | code_point >> 6));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | code_point >> 12));
        out.push_back(static_cast<char>(0x80 | (code_point >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | code_point >> 18));
        out.push_back(static_cast<char>(0x80 | (code_point >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

bool cp932_to_utf8(const char* text, std::size_t size, std::string& utf8) {
    // Cleared before the text is read, so text must not point into utf8. After a failure utf8
    // holds what was converted before the bad byte.
    utf8.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    while (size > 0) {
        char32_t code_point = 0;
        const std::size_t taken = cp932_decode(bytes, size, code_point);
        if (taken == 0) return false;
        utf8_encode(code_point, utf8);
        bytes += taken;
        size -= taken;
    }
    return true;
}

bool utf8_to_cp932(const char* text, std::size_t size, std::string& cp932) {
    cp932.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    while (size > 0) {
        char32_t code_point = 0;
        const std::size_t taken = utf8_decode(bytes, size, code_point);
        // Refuses malformed UTF-8 and characters without a Shift-JIS form alike; the characters
        // before the refused one stay in cp932.
        if (taken == 0 || !cp932_encode(code_point, cp932)) return false;
        bytes += taken;
        size -= taken;
    }
    return true;
}
