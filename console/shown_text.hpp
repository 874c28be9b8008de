// A header's Shift-JIS text made safe to show: on the console in the
// tool's own encoding, and in JSON as UTF-8. A header is outside input, so
// no byte of it may reach a terminal as a control.
#pragma once

#include <string>
#include <string_view>

// The Shift-JIS characters as they are; a byte that is no character of
// code page 932, and every byte of a control character, as "\xNN".
void append_shown_cp932(std::string_view sjis, std::string& out);
// The contents of a JSON string: the text decoded from Shift-JIS to UTF-8,
// a byte that is no character as U+FFFD, controls, quotes and backslashes
// escaped.
void append_json_from_cp932(std::string_view sjis, std::string& out);
// The same for text that should already be UTF-8 (file names, messages):
// a byte that is not part of a UTF-8 character becomes U+FFFD.
void append_json_from_utf8(std::string_view utf8, std::string& out);
// True when every byte belongs to a well-formed UTF-8 character: such a
// text comes out of append_json_from_utf8 whole.
bool is_utf8(std::string_view text);
// Host bytes (file names) as they are, but C0 controls and DEL as "\xNN".
void append_shown_host_bytes(std::string_view bytes, std::string& out);
// Lower-case hex of every byte.
void append_hex(std::string_view bytes, std::string& out);
