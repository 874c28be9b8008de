#include "console/shown_text.hpp"

#include <array>
#include <cstring>

#include "codepage/codepage.hpp"

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// The byte must be unsigned for the shift to give an index from 0 to 15: 0x1B becomes "\x1b".
void append_byte_escape(unsigned char byte, std::string& out) {
    const char escape[4] = {'\\', 'x', hex_digits[byte >> 4], hex_digits[byte & 15]};
    out.append(escape, 4);
}

}  // namespace

namespace {

// Characters that take no room of their own, or break the line: a name
// holding one looks like another name. Unicode's format characters (Cf)
// and the line and paragraph separators.
bool is_invisible(char32_t c) {
    return c == 0xAD || (c >= 0x600 && c <= 0x605) || c == 0x61C || c == 0x6DD || c == 0x70F || c == 0x890 ||
           c == 0x891 || c == 0x8E2 || c == 0x180E || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB) || c == 0x110BD || c == 0x110CD || (c >= 0x13430 && c <= 0x1343F) ||
           (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) || c == 0xE0001 ||
           (c >= 0xE0020 && c <= 0xE007F);
}

template <class Escaped>
void append_shown_unless(std::string_view text, character_decoder decode, Escaped&& escaped, std::string& out) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t c = 0;
        const std::size_t n = decode(bytes + at, text.size() - at, c);
        if (n == 0) {
            append_byte_escape(bytes[at], out);
            ++at;
            continue;
        }
        if (escaped(c)) {
            for (std::size_t k = 0; k < n; ++k) append_byte_escape(bytes[at + k], out);
        } else {
            out.append(text.data() + at, n);
        }
        at += n;
    }
}

}  // namespace

void append_shown_text(std::string_view text, character_decoder decode, std::string& out) {
    append_shown_unless(text, decode, is_control_character, out);
}

void append_shown_visibly(std::string_view text, character_decoder decode, std::string& out) {
    append_shown_unless(
        text, decode, [](char32_t c) { return is_control_character(c) || is_invisible(c); }, out);
}

void append_escaped_bytes(std::string_view bytes, std::string& out) {
    for (const char byte : bytes) append_byte_escape(static_cast<unsigned char>(byte), out);
}

void append_shown_cp932(std::string_view sjis, std::string& out) { append_shown_text(sjis, cp932_decode, out); }

// Asked of the conversion itself, once, rather than assumed: code page 932
// as some converters read it puts the yen sign and the overline at 0x5C
// and 0x7E.
const std::array<bool, 256>& cp932_printable_ascii() {
    static const std::array<bool, 256> plain = [] {
        std::array<bool, 256> bytes{};
        for (unsigned b = 0x20; b < 0x7F; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            char32_t c = 0;
            bytes[b] = cp932_decode(&byte, 1, c) == 1 && c == b;
        }
        return bytes;
    }();
    return plain;
}

void append_decoded_cp932(std::string_view sjis, std::string& out) {
    for_each_decoded(sjis, cp932_decode, [&](char32_t c) { utf8_encode(c, out); });
}

namespace {

// A table's cell has no escapes: a control can only be replaced.
void append_cell_decoded(std::string_view text, character_decoder decode, const std::array<bool, 256>& plain,
                         std::string& out) {
    append_in_runs(text, decode, plain, out,
                   [&](char32_t c) { utf8_encode(is_control_character(c) ? replacement_character : c, out); });
}

}  // namespace

void append_cell_from_cp932(std::string_view sjis, std::string& out) {
    append_cell_decoded(sjis, cp932_decode, cp932_printable_ascii(), out);
}

void append_cell_from_utf8(std::string_view utf8, std::string& out) {
    append_cell_decoded(utf8, utf8_decode, utf8_printable_ascii, out);
}

namespace {

// True when every byte belongs to a UTF-8 character, each of them a
// control only where `controls` allows it.
bool whole_utf8(std::string_view text, bool controls) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        at = plain_run_end(text, at, utf8_printable_ascii);
        if (at == text.size()) return true;
        char32_t c = 0;
        const std::size_t n = utf8_decode(bytes + at, text.size() - at, c);
        if (n == 0 || (!controls && is_control_character(c))) return false;
        at += n;
    }
    return true;
}

}  // namespace

bool is_utf8(std::string_view text) { return whole_utf8(text, true); }

// utf8_decode takes only the shortest form of a character, so a character
// it reads is encoded back to the same bytes.
bool is_cell_text(std::string_view text) { return whole_utf8(text, false); }

// Every header is written in hex twice in every record of an undo log: the
// string grows once, and each byte's two digits are copied in from a table.
void append_hex(std::string_view bytes, std::string& out) {
    static constexpr std::array<std::array<char, 2>, 256> digit_pairs = [] {
        std::array<std::array<char, 2>, 256> pairs{};
        for (std::size_t b = 0; b < 256; ++b) pairs[b] = {hex_digits[b >> 4], hex_digits[b & 15]};
        return pairs;
    }();
    const std::size_t start = out.size();
    out.resize(start + 2 * bytes.size());
    char* digit = out.data() + start;
    for (const char ch : bytes) {
        std::memcpy(digit, digit_pairs[static_cast<unsigned char>(ch)].data(), 2);
        digit += 2;
    }
}

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool bytes_from_hex(std::string_view hex, std::string& bytes) {
    if (hex.size() % 2 != 0) return false;
    bytes.clear();
    for (std::size_t k = 0; k < hex.size(); k += 2) {
        const int high = hex_digit_value(hex[k]);
        const int low = hex_digit_value(hex[k + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return true;
}
