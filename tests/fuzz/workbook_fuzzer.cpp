// Fuzzes the workbook room on bytes alone, two ways by the first bytes:
// - a zip archive ("PK") is read as a workbook, and what any reading must
//   hold is checked: a workbook read has rows numbered upwards, cells by
//   column within the sheet, UTF-8 texts and no problem told; one refused
//   has no rows and says "not a workbook: " and why;
// - anything else is split at NUL bytes into the cells of rows of three,
//   written as a workbook and read back: it must read, and every cell of
//   UTF-8 must come back exactly.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/codepage.hpp"
#include "workbook/cell_address.hpp"
#include "workbook/workbook_read.hpp"
#include "workbook/workbook_write.hpp"

namespace {

// Dumps the input in hex and aborts, so the engine records a crash and the bytes can be recovered
// from the log. Both ways of checking report through here.
[[noreturn]] void fail(std::string_view input, const char* what) {
    std::fprintf(stderr, "input:");
    for (const char c : input) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\nworkbook fuzzer: %s\n", what);
    std::abort();
}

// Decodes one character after another and stops at the first place where utf8_decode gives length
// 0. Besides checking what was read, it decides in check_round_trip which cells must come back
// exactly.
bool is_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        char32_t code_point = 0;
        const std::size_t length = utf8_decode(p + i, text.size() - i, code_point);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

void check_reading(std::string_view input) {
    std::vector<workbook_row> rows;
    std::string problem;
    if (!read_workbook(input, rows, problem)) {
        if (!rows.empty()) fail(input, "rows left from a workbook refused");
        // The prefix is 16 characters long, so a problem of just that size would give no reason.
        if (!problem.starts_with("not a workbook: ") || problem.size() == 16) fail(input, "a refusal without its reason");
        return;
    }
    if (!problem.empty()) fail(input, "a problem told for a workbook that was read");
    // Row numbers count from 1, so 0 lets row 1 pass; gaps between rows are allowed, repeats are
    // not.
    std::uint32_t last_row = 0;
    for (const workbook_row& row : rows) {
        if (row.number <= last_row || row.number > sheet_rows) fail(input, "rows out of order");
        if (row.cells.empty()) fail(input, "a row without cells");
        last_row = row.number;
        // Columns count from 0. The signed -1 lets column 0 pass, and the cast below keeps the
        // comparison signed.
        long last_column = -1;
        for (const workbook_cell& cell : row.cells) {
            if (static_cast<long>(cell.column) <= last_column || cell.column >= sheet_columns)
                fail(input, "cells out of order");
            last_column = cell.column;
            if (!is_utf8(cell.text)) fail(input, "a cell that is not UTF-8");
            if (cell.kind == cell_kind::boolean && cell.text != "TRUE" && cell.text != "FALSE")
                fail(input, "a boolean neither TRUE nor FALSE");
            if (cell.kind == cell_kind::number && cell.text.empty()) fail(input, "an empty number");
            const std::string refusal = cell_refusal(row, cell);
            const bool refused = cell.kind == cell_kind::formula || cell.kind == cell_kind::date ||
                                 cell.kind == cell_kind::error;
            // Holds in both directions: formula, date and error cells must give a refusal, and
            // cells of the other kinds must give none.
            if (refused != !refusal.empty()) fail(input, "a refusal that does not match the cell's kind");
            if (refused && !refusal.starts_with(cell_address(row.number, cell.column) + ": "))
                fail(input, "a refusal without the cell's address");
        }
    }
}

// Example: the bytes a, NUL, b, NUL, NUL, c give the texts "a", "b", "" and "c", written as the
// rows {a, b, ""} and {c}, which become sheet rows 2 and 3 below the names.
void check_round_trip(std::string_view input) {
    std::vector<std::string> texts;
    std::size_t start = 0;
    // The loop runs at least once, so empty input still gives one empty cell, and a NUL at the end
    // adds an empty last one.
    while (true) {
        const std::size_t end = input.find('\0', start);
        texts.emplace_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    constexpr std::size_t columns = 3;
    const std::vector<std::string> names{"a", "b", "c"};
    workbook_writer writer(names);
    std::vector<std::vector<std::string>> written;
    for (std::size_t i = 0; i < texts.size(); i += columns) {
        // std::min stops the last row at the end of the texts; with four texts the second row
        // holds one cell, not three.
        std::vector<std::string> row(texts.begin() + i, texts.begin() + std::min(i + columns, texts.size()));
        writer.add_row(row);
        written.push_back(std::move(row));
    }
    std::vector<workbook_row> rows;
    std::string problem;
    if (!read_workbook(writer.finish(), rows, problem)) fail(input, "our own workbook refused");
    // Every place starts as an empty string, so a cell or row that the reader leaves out compares
    // equal to an empty one that was written.
    std::vector<std::vector<std::string>> read(written.size(), std::vector<std::string>(columns));
    if (rows.empty() || rows[0].number != 1) fail(input, "no row of names");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // Row 1 holds the names, so sheet row 2 is index 0. A second row numbered 1 would wrap to
        // a huge index and be caught by the next check.
        const std::size_t index = rows[i].number - 2;
        if (index >= read.size()) fail(input, "a row that was not written");
        for (const workbook_cell& cell : rows[i].cells) {
            // The column is checked before it is used as an index into a row of three.
            if (cell.kind != cell_kind::text || cell.column >= columns) fail(input, "a cell not written as text");
            read[index][cell.column] = cell.text;
        }
    }
    for (std::size_t r = 0; r < written.size(); ++r) {
        for (std::size_t c = 0; c < written[r].size(); ++c) {
            // Text that is not UTF-8 may come back changed, but it still must not make the
            // workbook unreadable.
            if (is_utf8(written[r][c]) && read[r][c] != written[r][c]) fail(input, "a cell that came back changed");
        }
    }
}

}  // namespace

// Two bytes are enough to choose the reading check, so damaged archives reach the reader too, not
// only those with a full zip signature.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.starts_with("PK")) {
        check_reading(input);
    } else {
        check_round_trip(input);
    }
    return 0;
}
