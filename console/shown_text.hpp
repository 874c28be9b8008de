// Outside text made safe to show: a header's Shift-JIS text and file names,
// on the console in its own encoding, and in JSON and in a table's cells as
// UTF-8. Such text comes from outside, so no byte of it may reach a terminal
// as a control.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// Reads one character at the start of `bytes`: the count of bytes it takes
// and its code point, or 0 when the bytes there are no character of the
// encoding (cp932_decode, utf8_decode, host_console_character).
using character_decoder = std::size_t (*)(const unsigned char* bytes, std::size_t size, char32_t& code_point);

// What a byte that is no character of its encoding becomes in UTF-8 text.
inline constexpr char32_t replacement_character = 0xFFFD;

// C0, DEL and C1: each of them can start or steer a terminal sequence.
constexpr bool is_control_character(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Calls `take` with each character that `decode` reads; a byte that does
// not decode is U+FFFD, one for each such byte. In the header so that the
// call of `take` is inlined in the loops that run for every text shown.
template <class Take>
void for_each_decoded(std::string_view text, character_decoder decode, Take&& take) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t c = 0;
        const std::size_t n = decode(bytes + at, text.size() - at, c);
        take(n == 0 ? replacement_character : c);
        at += n == 0 ? 1 : n;
    }
}

// The characters that `decode` reads, as they are; a byte that is no
// character, and every byte of a control character (C0, DEL, C1), as
// "\xNN". So nothing that a terminal reading that encoding could take for
// a control, or join with the bytes after it, is written as it is.
void append_shown_text(std::string_view text, character_decoder decode, std::string& out);
// The same, and every byte of a character that shows nothing of itself
// as "\xNN" too: a byte-order mark, a zero-width space, a direction mark,
// a line separator. For a name that must be told apart from another one
// it looks like (a table's column).
void append_shown_visibly(std::string_view text, character_decoder decode, std::string& out);
// Every byte as "\xNN".
void append_escaped_bytes(std::string_view bytes, std::string& out);
// For each byte, true when code page 932 reads it alone as the ASCII
// character of the same value, and that character is no control: a run of
// such bytes is the same text in UTF-8, and is copied as it stands.
const std::array<bool, 256>& cp932_printable_ascii();
// The same for UTF-8: printable ASCII, which is no control.
inline constexpr std::array<bool, 256> utf8_printable_ascii = [] {
    std::array<bool, 256> bytes{};
    for (unsigned b = 0x20; b < 0x7F; ++b) bytes[b] = true;
    return bytes;
}();
// Where the run of bytes that `plain` marks, from `at` on, ends.
inline std::size_t plain_run_end(std::string_view text, std::size_t at, const std::array<bool, 256>& plain) {
    while (at < text.size() && plain[static_cast<unsigned char>(text[at])]) ++at;
    return at;
}
// Most texts are ASCII that needs nothing done: each run of the bytes that
// `plain` marks is appended to `out` whole, and only the characters between
// runs are decoded, each handed to `take` as for_each_decoded does.
template <class Take>
void append_in_runs(std::string_view text, character_decoder decode, const std::array<bool, 256>& plain,
                    std::string& out, Take&& take) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t run_end = plain_run_end(text, at, plain);
        out.append(text.data() + at, run_end - at);
        at = run_end;
        if (at == text.size()) return;
        char32_t c = 0;
        const std::size_t n = decode(bytes + at, text.size() - at, c);
        take(n == 0 ? replacement_character : c);
        at += n == 0 ? 1 : n;
    }
}
// The same as append_shown_text for Shift-JIS (code page 932).
void append_shown_cp932(std::string_view sjis, std::string& out);
// A header's text as a reader of tvsl-info's JSON string gets it back
// (records/json_write.hpp writes the string): decoded to UTF-8,
// a byte that is no character as U+FFFD, nothing escaped.
void append_decoded_cp932(std::string_view sjis, std::string& out);
// True when every byte belongs to a well-formed UTF-8 character: such a
// text comes out of a JSON string (append_json_from_utf8) whole.
bool is_utf8(std::string_view text);
// A text as a table's cell holds it: decoded to UTF-8, with a byte that is
// no character and every control character (C0, DEL, C1) as U+FFFD, so
// that a table shown on a terminal cannot steer it.
void append_cell_from_cp932(std::string_view sjis, std::string& out);
void append_cell_from_utf8(std::string_view utf8, std::string& out);
// True when append_cell_from_utf8 gives `text` back byte for byte.
bool is_cell_text(std::string_view text);
// Lower-case hex of every byte.
void append_hex(std::string_view bytes, std::string& out);
// The value of one hex digit, of either case; -1 for any other character.
int hex_digit_value(char c);
// The bytes that `hex` stands for, two digits a byte; false, `bytes`
// unfinished, when it is no such text.
bool bytes_from_hex(std::string_view hex, std::string& bytes);
