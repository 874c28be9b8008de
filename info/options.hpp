// tvsl-info's command line: options anywhere before "--", file names in
// the order given.
#pragma once

#include <string>

#include "batch/command_line.hpp"

enum class info_action { show, help, version, usage_error };

struct info_options {
    info_action action = info_action::show;
    bool json = false;
    bool csv = false;
    bool bom = false;        // the CSV starts with a UTF-8 byte-order mark
    bool xlsx = false;       // a workbook instead of text
    bool recursive = false;  // a directory named stands for the Pic2 files below it
    std::string problem;     // for a usage error: the one line that says why
};

info_options parse_info_options(int argc, char** argv);

using file_name_walk = name_walk;
// The next file name, or null after the last.
const char* next_file_name(int argc, char** argv, file_name_walk& walk);

extern const char info_usage[];
// The forms of a run on files, in one line, for the usage errors.
extern const char info_short_usage[];

// The program's name, as its lines on standard error begin.
extern const char info_program_name[];
