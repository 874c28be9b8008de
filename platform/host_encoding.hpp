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

// The console's encoding: *_encoding.cpp.
// One character of the host's own text (a file name) at the start of
// `bytes`, read in the encoding the console is taken to show: its count of
// bytes and its code point, or 0 when the bytes there are no character of
// that encoding.
std::size_t host_console_character(const unsigned char* bytes, std::size_t size, char32_t& code_point);
