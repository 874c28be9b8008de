// Output as tvsl-info and tvsl-set write it: literal texts and a failing
// file's line on standard error. Records (JSON, CSV, numbers) are
// records/'s.
#pragma once

#include <string>
#include <string_view>

// Writes `literal` to standard output as it stands.
void print(const char* literal);

// One line on standard error, "PROGRAM: NAME: why", the name shown with
// its control characters and the bytes that are no character as "\xNN".
void report_error(const char* program, std::string_view name, const char* why);
