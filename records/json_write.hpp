// The one writer of JSON text, for tvsl-info's objects, tvsl-set's reports
// and its undo log: the contents of strings, escaped, and a file's name with
// its bytes in hex beside it when they are no UTF-8. Numbers are written
// as records/decimal.hpp writes them.
#pragma once

#include <string>
#include <string_view>

#include "records/decimal.hpp"

// The contents of a JSON string: the text decoded from Shift-JIS to UTF-8,
// a byte that is no character as U+FFFD, controls, quotes and backslashes
// escaped.
void append_json_from_cp932(std::string_view sjis, std::string& out);
// The same for text that should already be UTF-8 (file names, messages):
// a byte that is not part of a UTF-8 character becomes U+FFFD.
void append_json_from_utf8(std::string_view utf8, std::string& out);

// `"KEY": "NAME"` in UTF-8. A name that is not UTF-8 loses bytes in a JSON
// string; its bytes in hex beside it, as `, "KEY_hex": "..."`, still tell
// it from any other and find the file again.
void append_json_name_member(std::string_view key, std::string_view name, std::string& out);

// `{"file": "NAME"`, the name as append_json_name_member writes it: the
// start of an object about one file.
void append_json_name(std::string_view name, std::string& out);
