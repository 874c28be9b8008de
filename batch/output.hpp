// Output as tvsl-info and tvsl-set write it: literal texts, numbers in
// decimal, a failing file's line on standard error, a name in JSON.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Writes `literal` to standard output as it stands.
void print(const char* literal);

void append_number(std::uint64_t value, std::string& out);

// One line on standard error, "PROGRAM: NAME: why", the name shown with
// its control characters and the bytes that are no character as "\xNN".
void report_error(const char* program, std::string_view name, const char* why);

// `{"file": "NAME"` in UTF-8. A name that is not UTF-8 loses bytes in a
// JSON string; its bytes in hex beside it, as "file_hex", still tell it
// from any other and find the file again.
void append_json_name(std::string_view name, std::string& out);
