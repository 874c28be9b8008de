// Reads fuzzed bytes as a table for tvsl-set, and checks what any reading
// must hold: a table read has records on lines from 1 in the order of the
// input, each value on or after its record's line, no key twice in a
// record, no empty CSV value and UTF-8 throughout; a table refused says
// why, on a line from 1 unless it is empty. A workbook's records are its
// rows in order, each value a cell of its row.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/codepage.hpp"
#include "records/table_read.hpp"

namespace {

// Writes the input as hex before it aborts, so a failing case can be rebuilt from the log alone.
// abort() raises SIGABRT, which the fuzzing engine counts as a crash, and [[noreturn]] lets the
// checks below go on as if their condition held.
[[noreturn]] void fail(std::string_view input, const char* what) {
    std::fprintf(stderr, "input:");
    // The cast stops sign extension: where char is signed, byte 0xFF would otherwise print as
    // ffffffff.
    for (const char c : input) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\ntable fuzzer: %s\n", what);
    std::abort();
}

// Steps through the text by the length utf8_decode returns for each character; a length of 0 means
// no character could be read there. Empty text passes.
bool is_utf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        char32_t code_point = 0;
        const std::size_t length = utf8_decode(p + i, text.size() - i, code_point);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// Counts line feeds plus one, so "a\nb" has 2 lines, "a\n" also has 2 and empty input has 1. It is
// the upper limit for every line number checked outside workbooks.
long lines_in(std::string_view input) {
    long lines = 1;
    for (const char c : input) lines += c == '\n' ? 1 : 0;
    return lines;
}

// Skips a UTF-8 byte order mark and blanks, then looks for '['. The answer matters in
// check_records, which holds anything else to the stricter CSV rules.
bool is_json(std::string_view input) {
    if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);
    const std::size_t first = input.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && input[first] == '[';
}

bool is_workbook(std::string_view input) { return input.starts_with("PK\x03\x04"); }

void check_sheet_records(std::string_view input, const std::vector<table_record>& records) {
    // Starting at 1, the row of the header, makes the first record lie on row 2 or below.
    long previous = 1;
    for (const table_record& record : records) {
        if (!record.sheet_row || record.line <= previous) fail(input, "sheet rows out of order or below the header");
        previous = record.line;
        std::set<std::string> keys;
        std::int32_t column = -1;
        for (const table_value& value : record.values) {
            if (value.line != record.line) fail(input, "a cell outside its row");
            if (value.column <= column) fail(input, "cells out of order");
            column = value.column;
            // Values without a key skip the insert, so several may stand in one row; the next
            // check allows them only when their kind is refused.
            if (!value.key.empty() && !keys.insert(value.key).second) fail(input, "a key twice in a row");
            if (value.key.empty() && value.kind != table_value_kind::refused) fail(input, "a value with no column taken");
            if (value.text.empty()) fail(input, "an empty cell taken");
            if (!is_utf8(value.key) || !is_utf8(value.text)) fail(input, "a key or value that is not UTF-8");
        }
    }
}

void check_records(std::string_view input, const std::vector<table_record>& records) {
    if (is_workbook(input)) return check_sheet_records(input, records);
    const long last_line = lines_in(input);
    const bool json = is_json(input);
    long previous = 0;
    for (const table_record& record : records) {
        if (record.line < 1 || record.line > last_line) fail(input, "a record's line outside the input");
        // JSON may hold two records on one line, as in [{},{}], so equal lines pass there; CSV
        // records must move down by at least one line.
        if (record.line < previous || (!json && record.line == previous)) fail(input, "records out of order");
        previous = record.line;
        std::set<std::string> keys;
        for (const table_value& value : record.values) {
            if (!keys.insert(value.key).second) fail(input, "a key twice in a record");
            // A value may lie below its record's first line, but not past the end of the input.
            if (value.line < record.line || value.line > last_line) fail(input, "a value's line outside its record");
            if (!is_utf8(value.key) || !is_utf8(value.text)) fail(input, "a key or value that is not UTF-8");
            if (!json && (value.kind != table_value_kind::string || value.text.empty()))
                fail(input, "a CSV value that is empty or not a string");
            if (value.kind == table_value_kind::boolean && value.text != "true" && value.text != "false")
                fail(input, "a boolean neither true nor false");
            if (value.kind == table_value_kind::number && value.text.empty()) fail(input, "an empty number");
        }
    }
}

}  // namespace

// Every input must end in one of two states: read, with no problem told, or refused, with no
// records left. A broken rule ends in fail, so a normal return is 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<table_record> records;
    std::string problem;
    if (read_table(input, records, problem)) {
        if (!problem.empty()) fail(input, "a problem told for a table that was read");
        check_records(input, records);
        return 0;
    }
    if (!records.empty()) fail(input, "records left from a table refused");
    if (problem == "the table is empty") return 0;
    if (is_workbook(input)) {
        if (problem.empty()) fail(input, "a workbook refused without a reason");
        return 0;
    }
    long line = 0;
    if (std::sscanf(problem.c_str(), "line %ld: ", &line) != 1 || line < 1 || line > lines_in(input))
        fail(input, "a problem that names no line of the input");
    return 0;
}
