// A cell's address as a spreadsheet shows it: "C4" is column 2 (from 0),
// row 4 (from 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The most a sheet holds: columns A to XFD, rows 1 to 1048576.
inline constexpr std::uint32_t sheet_columns = 16384;
inline constexpr std::uint32_t sheet_rows = 1048576;

std::string column_letters(std::size_t column);
std::string cell_address(std::size_t row, std::size_t column);

// The column and row of a reference such as "C4" (letters in either case,
// then the row); false when it is none within the sheet's bounds.
bool parse_cell_address(std::string_view address, std::uint32_t& column, std::uint32_t& row);
