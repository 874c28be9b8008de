// Two of the ways tvsl-info shows a file: aligned "Label : value" lines,
// and a JSON object (the CSV row is csv_report.hpp's).
#pragma once

#include <string>
#include <string_view>

#include "info/file_look.hpp"

// "File        : NAME\n", the name in the host's own bytes.
void append_name_line(const std::string& name, std::string& out);
// The lines after the name line, in Shift-JIS (code page 932) and ASCII.
void append_field_lines(const file_look& look, std::string& out);

// One object, in UTF-8.
void append_json_object(const file_look& look, std::string& out);
void append_json_error(const std::string& name, std::string_view error, std::string& out);
