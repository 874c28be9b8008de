// Writes the table of a collection as an Office Open XML workbook (.xlsx),
// so that a spreadsheet shows every value as the text it is: hex bytes,
// "=1+1", "1/2", "0012" and "1E5" stay as written, where the same cells of
// a CSV file would be taken for numbers, dates and formulas.
//
// One sheet named "tvsl": the column names in a bold, frozen first row,
// then a row a record. Every cell is a text cell (an inline string) in a
// column whose format is text ("@", number format 49), so that a value
// typed later stays text too; each column as wide as its longest cell,
// within bounds. The output depends only on the rows given: its zip
// entries carry a fixed date.
//
// Only bytes come out; the caller writes them. Memory: the rows' texts
// and an offset a cell until finish(); the sheet's XML is deflated as it is
// made, never held whole.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class workbook_writer {
public:
    explicit workbook_writer(std::span<const std::string> column_names);

    // A row of UTF-8 cell texts, one a column; an empty text leaves its
    // cell out. A row shorter than the column names leaves the rest empty;
    // cells past the last column name are dropped. Text that is not UTF-8
    // or holds what XML cannot hold is escaped (see ooxml_text.hpp), so the
    // workbook is valid whatever the cells hold.
    void add_row(std::span<const std::string> cells);

    std::size_t row_count() const { return row_ends_.size(); }

    // The workbook of the rows added so far. A batch that stops early (a
    // signal) just calls this sooner: the workbook then holds the rows
    // before the stop. The writer is done afterwards.
    std::string finish();

private:
    void note_width(std::size_t column, std::string_view text);

    std::vector<std::string> column_names_;
    std::vector<std::size_t> widths_;
    std::string texts_;                   // every cell's text, one after the other
    std::vector<std::size_t> cell_ends_;  // where each cell's text ends in texts_
    std::vector<std::size_t> row_ends_;   // where each row's cells end in cell_ends_
};
