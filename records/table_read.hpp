// The tables that tvsl-set reads its records from: what tvsl-info writes
// with --json (an array of flat objects) or with --csv (a header row of
// column names, then a row a record), the first sheet of a workbook
// (.xlsx) laid out as the CSV, and what spreadsheets and hand edits make
// of them. Only the bytes are looked at here: which keys mean what is the
// caller's to say.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// `refused` is a workbook's cell that holds no value a record can take (a
// formula, a date, an error value): kept, so that the caller names it
// with the record's other bad values instead of the reading ending there.
enum class table_value_kind { string, number, boolean, refused };

struct table_value {
    std::string key;
    // A string's decoded UTF-8 bytes; a number's literal as written (a
    // workbook's as its decimal text); "true"/"false" ("TRUE"/"FALSE" in a
    // workbook); for a refused cell, what it holds instead ("a formula").
    std::string text;
    table_value_kind kind;
    long line;  // the line the value starts on, from 1; a workbook's row
    // A workbook's cell: its column from 0 (A), for the cell to be named
    // as a spreadsheet shows it; -1 in JSON and CSV.
    std::int32_t column = -1;
};

struct table_record {
    long line;                        // the line the record starts on (JSON: its '{'; CSV: its row)
    std::vector<table_value> values;  // in the order given; no key twice
    bool sheet_row = false;           // a workbook's row: `line` is the row's number
};

// Reads a whole table: a workbook when the bytes are a zip archive's
// (they start "PK\3\4"), whatever the table's name; JSON when its first
// character past a UTF-8 byte order mark and blanks is '['; CSV otherwise; a JSON value that is no
// array (an object, a lone number) is refused as such, not read as CSV. A JSON null, and an empty
// CSV cell, leave the key out of its record; every CSV value is a string,
// one leading apostrophe taken off (tvsl-info --csv puts one before a
// cell that a spreadsheet would take for a formula, and before one that
// starts with an apostrophe itself). A workbook's first row names its
// columns, in any order; an empty cell leaves its key out.
// False when the bytes are no table, with the reason in `problem`
// ("line 4: \"title\": a quote inside a field not in quotes", "not a
// workbook: a zip archive truncated", "B1: two columns are named
// \"title\"") and
// `records` empty; on success `problem` is empty.
// Hands each record to `take` as soon as it is read, so that a table of
// any length need not be held whole (the record's room is reused for the
// next). When `take` returns false the reading stops there: false, with
// `problem` empty, the caller having said why.
using table_record_sink = std::function<bool(table_record& record)>;
bool read_table_records(std::string_view bytes, const table_record_sink& take, std::string& problem,
                        std::vector<table_value>* columns = nullptr);

// The same, every record kept in `records`.
// `columns`, when given, receives a CSV table's or a workbook's column
// names (as values with no text), so that a column whose cells are all
// empty is still seen; a JSON table gives none.
bool read_table(std::string_view bytes, std::vector<table_record>& records, std::string& problem,
                std::vector<table_value>* columns = nullptr);
