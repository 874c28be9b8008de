// Reads back the first sheet of an Office Open XML workbook (.xlsx), as
// Excel, LibreOffice Calc, openpyxl and workbook_writer save it: the cells'
// texts with what each cell is, so that a caller can take the first row
// for column names and tell of every cell it cannot take, by its address.
//
// Only the bytes are looked at. The zip container is checked entry by
// entry (zip.hpp: CRC-32, sizes, the bounds of 256 MiB a part and 512 MiB
// in all), and so are the cells the parts give: at most 512 MiB of text,
// each cell counting 64 bytes beyond its text, so that a small sheet of
// references to one long shared string cannot fill the memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint64_t workbook_cells_bound = 512ull << 20;

enum class cell_kind {
    text,     // a string, shared or inline, or a plain string value
    number,   // a number typed in: its decimal text, "4242.0" and "4.242E3" as "4242"
    boolean,  // "TRUE" or "FALSE"
    formula,  // the formula's text, without '=' (empty for a formula shared from another cell)
    date,     // a number shown as a date or a time: the number as written
    error,    // an error value such as "#N/A", or a value that is not what its type says
};

struct workbook_cell {
    std::uint32_t column;  // from 0: A is 0
    cell_kind kind;
    std::string text;  // UTF-8
};

struct workbook_row {
    std::uint32_t number;              // from 1, as the sheet numbers it
    std::vector<workbook_cell> cells;  // by column, only the cells that hold a value
};

// The first sheet's rows in order, each with its number; a row with no
// cell of a value is left out. False, with the reason in `problem` ("not
// a workbook: a zip archive truncated", "not a workbook: xl/worksheets/
// sheet1.xml: an unclosed tag at byte 4242") and `rows` empty, when the
// bytes are no workbook that can be read; empty `problem` on success.
bool read_workbook(std::string_view bytes, std::vector<workbook_row>& rows, std::string& problem);

// What keeps a cell from being taken as a value: "C4: a formula", "C4: a
// date", "C4: an error value #N/A"; empty for text, a number or a boolean.
std::string cell_refusal(const workbook_row& row, const workbook_cell& cell);
