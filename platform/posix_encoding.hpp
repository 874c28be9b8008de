// What the POSIX host's files share of its text encoding.
#pragma once

#include <cstddef>
#include <string>

bool same_ascii_ignoring_case(const char* a, const char* b);

// Decides the host's text encoding from the locale variables; at the start.
void start_encoding();

// False while the host speaks Shift-JIS itself or is in the C locale: then
// every byte passes unchanged.
bool host_converts_text();
// True when the host's encoding is UTF-8, which the built-in conversion serves.
bool host_speaks_utf8();
// The tool's Shift-JIS to the host's encoding; false when the host cannot
// show it, or has no encoding the tool can write: the text then goes out as
// it stands, as in the C locale.
bool cp932_to_host_text(const char* text, std::size_t size, std::string& out);
// Whole characters of host text to Shift-JIS; false when they have no form there.
bool host_bytes_to_cp932(const char* bytes, std::size_t size, std::string& cp932);

enum class character_bytes {
    whole,    // one whole character of host text
    cut,      // the start of one: more bytes are needed
    invalid,  // never a character, whatever follows
};
character_bytes host_character_bytes(const char* bytes, std::size_t size);
