#include "records/json_write.hpp"

#include <array>

#include "codepage/codepage.hpp"
#include "console/shown_text.hpp"

namespace {

void append_json_code_point(char32_t c, std::string& out) {
    static constexpr char hex_digits[] = "0123456789abcdef";
    if (c == '"' || c == '\\') {
        out.push_back('\\');
        out.push_back(static_cast<char>(c));
    } else if (is_control_character(c)) {
        const char escape[6] = {'\\', 'u', '0', '0', hex_digits[c >> 4], hex_digits[c & 15]};
        out.append(escape, 6);
    } else if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else {
        utf8_encode(c, out);
    }
}

// The bytes of `printable` that a JSON string holds as they are: all but
// the quote and the backslash.
constexpr std::array<bool, 256> unescaped(std::array<bool, 256> printable) {
    printable['"'] = false;
    printable['\\'] = false;
    return printable;
}

constexpr std::array<bool, 256> utf8_unescaped = unescaped(utf8_printable_ascii);

void append_json_decoded(std::string_view text, character_decoder decode, const std::array<bool, 256>& plain,
                         std::string& out) {
    append_in_runs(text, decode, plain, out, [&](char32_t c) { append_json_code_point(c, out); });
}

}  // namespace

void append_json_from_cp932(std::string_view sjis, std::string& out) {
    static const std::array<bool, 256> cp932_unescaped = unescaped(cp932_printable_ascii());
    append_json_decoded(sjis, cp932_decode, cp932_unescaped, out);
}

void append_json_from_utf8(std::string_view utf8, std::string& out) {
    append_json_decoded(utf8, utf8_decode, utf8_unescaped, out);
}

namespace {

// After `"KEY": "`: the name, its closing quote, and its hex beside it when
// it is no UTF-8.
void append_name_after_key(std::string_view key, std::string_view name, std::string& out) {
    append_json_from_utf8(name, out);
    out.push_back('"');
    if (is_utf8(name)) return;
    out.append(", \"");
    out.append(key);
    out.append("_hex\": \"");
    append_hex(name, out);
    out.push_back('"');
}

}  // namespace

void append_json_name_member(std::string_view key, std::string_view name, std::string& out) {
    out.push_back('"');
    out.append(key);
    out.append("\": \"");
    append_name_after_key(key, name, out);
}

// The key written as one literal: this starts every object of tvsl-info's JSON.
void append_json_name(std::string_view name, std::string& out) {
    out.append("{\"file\": \"");
    append_name_after_key("file", name, out);
}
