// Console conventions: every line ends with a colour reset and a line feed,
// texts are written byte for byte and never taken as a format.
#pragma once

#include <string>

// Writes `text` as it stands, then "\033[m\n".
void print_line(const char* text);
// The same for a file name, which is the host's own bytes: its characters
// as they are, its control characters and the bytes that are no character
// of the console's encoding as "\xNN".
void print_name_line(const std::string& name);
// Writes `text` with nothing added.
void print_bare(const char* text);

[[noreturn]] void end_run(int status);
// A failure that ends the run: its red line, then status 255.
[[noreturn]] void fail(const char* text);
