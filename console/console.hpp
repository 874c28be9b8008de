// Console conventions: every line ends with a colour reset and a line feed,
// texts are written byte for byte and never taken as a format.
#pragma once

#include <string>

#include "console/tool_text.hpp"

// Writes `text` as it stands, in the form the console takes, then "\033[m\n".
void print_line(const tool_text& text);
// The same for a file name, which is the host's own bytes: its characters
// as they are, its control characters and the bytes that are no character
// of the console's encoding as "\xNN".
void print_name_line(const std::string& name);
// Writes `text` with nothing added.
void print_bare(const tool_text& text);

// The exit status of a program whose status 0 says that all it printed
// arrived: when standard output lost any of it (a full disk, a closed
// standard output), one line on standard error,
// "PROGRAM: standard output: why", and status 2 instead.
int status_after_output(const char* program, int status);
