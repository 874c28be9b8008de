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
// Appends the Shift-JIS form of a code point; false when it has none.
bool cp932_encode(char32_t code_point, std::string& out);

// One UTF-8 character at the start of `bytes`: the count of bytes it takes and
// its code point, or 0 when the bytes are malformed (an overlong form, a
// surrogate, a value past U+10FFFF, a stray or missing continuation byte) or cut.
std::size_t utf8_decode(const unsigned char* bytes, std::size_t size, char32_t& code_point);
// Appends the UTF-8 form of a Unicode scalar value.
void utf8_encode(char32_t code_point, std::string& out);
// The length of the UTF-8 sequence that `first` starts (1 to 4), or 0 when no
// well-formed sequence starts with it: how many bytes a reader has to take
// before it can decode.
std::size_t utf8_sequence_length(unsigned char first);

// Whole texts; false at the first byte that is not a character of the one or
// has no form in the other.
bool cp932_to_utf8(const char* text, std::size_t size, std::string& utf8);
bool utf8_to_cp932(const char* text, std::size_t size, std::string& cp932);
