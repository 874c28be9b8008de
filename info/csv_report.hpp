// The table of tvsl-info: a row a file, its columns the keys of the JSON
// object, every one in every row, empty where the object has no such key.
// One maker of the cells writes them two ways: as CSV (RFC 4180, each row
// ending in CR LF, in UTF-8), straight into the line, and as a workbook's
// text cells.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "info/file_look.hpp"

// The columns' names, the first row of either form.
std::vector<std::string> table_column_names();
// A file's cells, one a column, as a spreadsheet should show them.
void table_row_cells(const file_look& look, std::vector<std::string>& cells);
// A file that could not be shown: its name and why.
void table_error_cells(const std::string& name, std::string_view error, std::vector<std::string>& cells);

// The same rows as CSV lines, each cell written into `out` as it is made.
void append_csv_header_row(std::string& out);
void append_csv_row(const file_look& look, std::string& out);
void append_csv_error_row(const std::string& name, std::string_view error, std::string& out);
