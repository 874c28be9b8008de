// Shift-JIS (code page 932) and UTF-8 without the host's help. The code page
// tables are generated at build time from glibc's CP932 (cp932_tables.cpp
// beside this file), so the program decodes and encodes exactly as glibc's converter does, including
// which of two codes for the same character is chosen.
#include "codepage/codepage.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

#include "cp932_tables.inc"

constexpr unsigned trail_span = cp932_trail_last - cp932_trail_first + 1;

// Whether `b` may stand at `index` (1 to 3) of a sequence that starts with
// `first`. The second byte's range is what rules out the overlong three- and
// four-byte forms, the surrogates and the values past U+10FFFF.
bool continues(unsigned char first, std::size_t index, unsigned char b) {
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (index == 1) {
        if (first == 0xE0) low = 0xA0;
        if (first == 0xED) high = 0x9F;
        if (first == 0xF0) low = 0x90;
        if (first == 0xF4) high = 0x8F;
    }
    return b >= low && b <= high;
}

}  // namespace

std::size_t cp932_decode(const unsigned char* bytes, std::size_t size, char32_t& code_point) {
    if (size == 0) return 0;
    const unsigned first = bytes[0];
    if (cp932_single_byte[first] != cp932_no_character) {
        code_point = cp932_single_byte[first];
        return 1;
    }
    const unsigned row = cp932_lead_row[first];
    if (row == cp932_not_a_lead_byte || size < 2) return 0;
    const unsigned trail = bytes[1];
    if (trail < cp932_trail_first || trail > cp932_trail_last) return 0;
    const std::uint32_t utf8 = cp932_double_byte_utf8[row * trail_span + (trail - cp932_trail_first)];
    if (utf8 == 0) return 0;
    const unsigned char form[3] = {static_cast<unsigned char>(utf8 >> 16), static_cast<unsigned char>(utf8 >> 8),
                                   static_cast<unsigned char>(utf8)};
    utf8_decode(form, utf8 >> 24, code_point);
    return 2;
}

bool cp932_encode(char32_t code_point, std::string& out) {
    if (code_point >= cp932_no_character) return false;
    const char16_t* const end = cp932_encoded_point + cp932_encoding_count;
    const char16_t* const found = std::lower_bound(cp932_encoded_point, end, static_cast<char16_t>(code_point));
    if (found == end || *found != code_point) return false;
    const unsigned code = cp932_encoded_code[found - cp932_encoded_point];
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
    if (length == 0 || size < length) return 0;
    char32_t value = length == 1 ? bytes[0] : bytes[0] & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if (!continues(bytes[0], i, bytes[i])) return 0;
        value = value << 6 | (bytes[i] & 0x3F);
    }
    code_point = value;
    return length;
}

bool utf8_is_cut(const unsigned char* bytes, std::size_t size) {
    if (size == 0) return false;
    const std::size_t length = utf8_sequence_length(bytes[0]);
    if (size >= length) return false;
    for (std::size_t i = 1; i < size; ++i)
        if (!continues(bytes[0], i, bytes[i])) return false;
    return true;
}

std::size_t utf8_encode(char32_t code_point, char* out) {
    if (code_point < 0x80) {
        out[0] = static_cast<char>(code_point);
        return 1;
    }
    if (code_point < 0x800) {
        out[0] = static_cast<char>(0xC0 | code_point >> 6);
        out[1] = static_cast<char>(0x80 | (code_point & 0x3F));
        return 2;
    }
    if (code_point < 0x10000) {
        out[0] = static_cast<char>(0xE0 | code_point >> 12);
        out[1] = static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        out[2] = static_cast<char>(0x80 | (code_point & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | code_point >> 18);
    out[1] = static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
    out[2] = static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    out[3] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 4;
}

void utf8_encode(char32_t code_point, std::string& out) {
    char bytes[4];
    out.append(bytes, utf8_encode(code_point, bytes));
}

std::size_t cp932_to_utf8_part(const char* text, std::size_t size, char* out, std::size_t room, std::size_t& written) {
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    const auto* const in_end = in + size;
    char* o = out;
    char* const out_end = out + room;
    // Every character of code page 932 is in the BMP: three bytes of UTF-8 at most.
    while (in < in_end && out_end - o >= 3) {
        // Most of the tool's texts are ASCII, the escape sequences among
        // them; where code page 932 keeps ASCII as it is, a run of it is
        // copied, eight bytes at a time while it lasts.
        if (cp932_keeps_ascii && *in < 0x80) {
            const auto* const run_end = in + std::min(in_end - in, out_end - o);
            while (run_end - in >= 8) {
                std::uint64_t eight = 0;
                std::memcpy(&eight, in, 8);
                if ((eight & 0x8080808080808080u) != 0) break;
                std::memcpy(o, &eight, 8);
                in += 8;
                o += 8;
            }
            while (in < run_end && *in < 0x80) *o++ = static_cast<char>(*in++);
            continue;
        }
        const unsigned row = cp932_lead_row[*in];
        if (row != cp932_not_a_lead_byte) {
            if (in_end - in < 2) break;
            const unsigned trail = in[1];
            if (trail < cp932_trail_first || trail > cp932_trail_last) break;
            const std::uint32_t utf8 = cp932_double_byte_utf8[row * trail_span + (trail - cp932_trail_first)];
            if (utf8 == 0) break;
            o[0] = static_cast<char>(utf8 >> 16);
            o[1] = static_cast<char>(utf8 >> 8);
            o[2] = static_cast<char>(utf8);
            o += utf8 >> 24;
            in += 2;
            continue;
        }
        const char16_t code_point = cp932_single_byte[*in];
        if (code_point == cp932_no_character) break;
        o += utf8_encode(code_point, o);
        in += 1;
    }
    written = static_cast<std::size_t>(o - out);
    return static_cast<std::size_t>(in - reinterpret_cast<const unsigned char*>(text));
}

bool cp932_to_utf8(const char* text, std::size_t size, std::string& utf8) {
    utf8.clear();
    char chunk[256];
    while (size > 0) {
        std::size_t written = 0;
        const std::size_t taken = cp932_to_utf8_part(text, size, chunk, sizeof chunk, written);
        if (taken == 0) return false;
        utf8.append(chunk, written);
        text += taken;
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
        if (taken == 0 || !cp932_encode(code_point, cp932)) return false;
        bytes += taken;
        size -= taken;
    }
    return true;
}
