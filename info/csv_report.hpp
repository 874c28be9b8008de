// The CSV table of tvsl-info (RFC 4180): a header row, then a row a file,
// each row ending in CR LF, in UTF-8. Its columns are the keys of the JSON
// object, every one in every row, empty where the object has no such key.
#pragma once

#include <string>
#include <string_view>

#include "info/file_look.hpp"

void append_csv_header_row(std::string& out);
void append_csv_row(const file_look& look, std::string& out);
// A file that could not be shown: its name and why.
void append_csv_error_row(const std::string& name, std::string_view error, std::string& out);
