// Output as tvsl-info and tvsl-set write it: literal texts and a failing
// file's line on standard error. Records (JSON, CSV, numbers) are
// records/'s.
#pragma once

#include <string>
#include <string_view>

#include "batch/program_name.hpp"

// Writes `literal` to standard output as it stands.
void print(const char* literal);

// "PROGRAM: " and `what`: a line of the program's own, without its line
// end.
std::string program_line(std::string_view what);
// A failure line without its line end, "PROGRAM: SUBJECTNAME: why", the name (the user's bytes: a file's, a
// table's, a log's) shown with its control characters and the bytes that
// are no character as "\xNN", after `subject` as it stands ("--from ", or
// nothing for a file of the run). Made for a line said later, or said at
// once by say_failure.
std::string failure_line(std::string_view subject, std::string_view name, std::string_view why);
// Says a failure line, made by failure_line or program_line, on standard
// error.
void say_failure(std::string_view line);
// "PROGRAM: out of memory" on standard error, with nothing allocated.
void say_out_of_memory();
// One line on standard error, "PROGRAM: NAME: why", for a file of the run.
void report_error(std::string_view name, std::string_view why);
