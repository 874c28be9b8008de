// The host's environment and text encoding. Implemented in
// posix_encoding.cpp or windows_encoding.cpp.
#pragma once

#include <cstddef>
#include <string>

// ---- Environment and text encoding: *_encoding.cpp -----------------------------
const char* host_getenv(const char* name);
// Converts text in the host's encoding to Shift-JIS; false when a character
// has no Shift-JIS form or the bytes are not valid host text.
bool host_text_to_cp932(const std::string& host_text, std::string& cp932);
// True in the C or POSIX locale (or with no locale set), which names no
// encoding: a byte past ASCII there could be any encoding's. Never on
// Windows, whose command line arrives as characters.
bool host_locale_names_no_encoding();
// The command line arrives as characters (UTF-16, handed on as UTF-8), not
// as bytes that some encoding gives meaning to.
#ifdef _WIN32
inline constexpr bool host_arguments_are_characters = true;
#else
inline constexpr bool host_arguments_are_characters = false;
#endif

// The console's encoding: *_encoding.cpp.
// One character of the host's own text (a file name) at the start of
// `bytes`, read in the encoding the console is taken to show: its count of
// bytes and its code point, or 0 when the bytes there are no character of
// that encoding.
std::size_t host_console_character(const unsigned char* bytes, std::size_t size, char32_t& code_point);
