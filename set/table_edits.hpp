// The edits of a table, as tvsl-set --from takes them: one record a file,
// each read and checked before the first file is opened, then laid over
// the run's own plan file by file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "header/block.hpp"
#include "set/edit_plan.hpp"

// One record's edit, kept for the whole run: the fields it sets in the
// widths the format fixes, and its name and texts as places in the
// table's strings (table_edits below), so that a table of many records
// costs little more than the records' own bytes.
struct table_edit {
    std::size_t name_at = 0;     // the file's name, as given, in table_edits::strings
    std::size_t texts_at = 0;    // the texts that won over their bytes, when given_as_text isn't 0
    long line = 0;               // where its record starts in the table
    std::int64_t file_date = 0;  // seconds since 1970-01-01 00:00:00 UTC
    std::uint32_t stamp = 0;
    std::uint16_t sets = 0;  // changed_part bits of what the record sets
    std::uint16_t number = 0;
    std::uint16_t aspect_x = 0;
    std::uint16_t aspect_y = 0;
    std::uint8_t given_as_text = 0;      // changed_part bits of the texts whose text won over their bytes
    std::uint8_t cut = 0;                // changed_part bits of the texts cut to fit
    std::array<std::uint8_t, 3> kept{};  // the bytes a cut text kept: author, subtitle, title
    std::array<std::uint8_t, header_width::author> author{};
    std::array<std::uint8_t, header_width::subtitle> subtitle{};
    std::array<std::uint8_t, header_width::title> title{};
};

// Every record's edit of a table, in its order. The edits are kept in
// blocks that never move, so that a table's growth copies none of them;
// the names and texts are NUL-ended in one string (no name or text holds a
// NUL: the reading refuses one).
class table_edits {
public:
    std::size_t size() const { return count_; }
    const table_edit& operator[](std::size_t i) const { return blocks_[i / block_size][i % block_size]; }
    const char* text_at(std::size_t at) const { return strings_.c_str() + at; }

    table_edit& add();
    // Puts a NUL-ended copy of `text` in the strings; where it starts.
    std::size_t keep_text(std::string_view text);
    void clear();
    // Gives back every edit's room as well, for the memory to be had again.
    void release();

private:
    static constexpr std::size_t block_size = 4096;
    std::vector<std::vector<table_edit>> blocks_;
    std::size_t count_ = 0;
    std::string strings_;
};

// The table's bytes, from the file `table_name` or from standard input for
// "-"; false, with the usage error's line in `problem`, when it cannot be
// read.
bool load_table(const std::string& table_name, std::string& bytes, std::string& problem);

// Reads every record of the table `bytes` (JSON, CSV or a workbook).
// False when the table is not one or any record holds a bad value, with
// the usage error's lines in `problems`: each names the table and the
// line and field (a workbook's cell, "C4 (title)") of a bad value, every
// one of every record up to twenty, then a line of how many more; what
// keeps the table from being read further ends the list.
bool read_table_edits(std::string_view bytes, const std::string& table_name, table_edits& edits,
                      std::vector<std::string>& problems);

// The run's plan with what the record sets on top: the record's fields win
// over the options' and over a copy.
void plan_with_table_edit(const edit_plan& run_plan, const table_edits& edits, const table_edit& edit, edit_plan& plan);
