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

struct table_edit {
    std::string name;   // the file, as given
    long line = 0;      // where its record starts in the table
    unsigned sets = 0;  // changed_part bits of what the record sets
    std::array<std::uint8_t, header_width::author> author{};
    std::array<std::uint8_t, header_width::subtitle> subtitle{};
    std::array<std::uint8_t, header_width::title> title{};
    texts_unless_shown given_as_text;  // the texts that won over their bytes
    text_cuts cuts{};
    std::uint16_t number = 0;
    std::uint16_t aspect_x = 0;
    std::uint16_t aspect_y = 0;
    std::uint32_t stamp = 0;
    std::int64_t file_date = 0;  // seconds since 1970-01-01 00:00:00 UTC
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
bool read_table_edits(std::string_view bytes, const std::string& table_name, std::vector<table_edit>& edits,
                      std::vector<std::string>& problems);

// The run's plan with what the record sets on top: the record's fields win
// over the options' and over a copy.
void plan_with_table_edit(const edit_plan& run_plan, const table_edit& edit, edit_plan& plan);
