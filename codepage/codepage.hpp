// Conversion between Shift-JIS (code page 932), Unicode and UTF-8, built into
// the program: no locale, iconv or converter module of the host is needed.
// Host-independent; the POSIX and the Windows hosts both use it.
#pragma once

#include <cstddef>
#include <string>

// One Shift-JIS character at the start of `bytes`: the count of bytes it takes
// (1 or 2) and its code point, or 0 when the bytes there are not a character
// of code page 932 (an unassigned code, a lone or cut lead byte).
std::size_t cp932_decode(const unsigned char* bytes, std::size_t size, char32_t& code_point);
// The byte ranges of a double-byte character, whether or not a code of
// the table: what a reader of Shift-JIS takes together as one character.
// The cut of a header field uses the DOS tool's wider ranges instead
// (is_cut_lead_byte, header/fields.hpp).
inline bool is_shift_jis_lead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool is_shift_jis_trail(int b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
// Appends the Shift-JIS form of a code point; false when it has none.
bool cp932_encode(char32_t code_point, std::string& out);

// One UTF-8 character at the start of `bytes`: the count of bytes it takes and
// its code point, or 0 when the bytes are malformed (an overlong form, a
// surrogate, a value past U+10FFFF, a stray or missing continuation byte) or cut.
std::size_t utf8_decode(const unsigned char* bytes, std::size_t size, char32_t& code_point);
// Appends the UTF-8 form of a Unicode scalar value.
void utf8_encode(char32_t code_point, std::string& out);
// Writes it to `out`, which has room for 4 bytes; the count of bytes written.
std::size_t utf8_encode(char32_t code_point, char* out);
// The length of the UTF-8 sequence that `first` starts (1 to 4), or 0 when no
// well-formed sequence starts with it: how many bytes a reader has to take
// before it can decode.
std::size_t utf8_sequence_length(unsigned char first);
// True when `bytes` are the start of a well-formed sequence that needs more
// bytes; false when they are whole or can never become a character.
bool utf8_is_cut(const unsigned char* bytes, std::size_t size);

// Whole texts; false at the first byte that is not a character of the one or
// has no form in the other.
bool cp932_to_utf8(const char* text, std::size_t size, std::string& utf8);
bool utf8_to_cp932(const char* text, std::size_t size, std::string& cp932);
// As many whole characters from the start of `text` as fit in `room` bytes of
// UTF-8 at `out`, for output through a fixed buffer: the count of bytes of
// `text` taken, and in `written` the bytes written. Stops early at a byte
// that is not a character.
std::size_t cp932_to_utf8_part(const char* text, std::size_t size, char* out, std::size_t room, std::size_t& written);
