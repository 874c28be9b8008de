#include "records/table_read.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>

#include "codepage/codepage.hpp"
#include "console/shown_text.hpp"
#include "records/json_read.hpp"
#include "workbook/cell_address.hpp"
#include "workbook/workbook_read.hpp"

namespace {

// What a problem is about: a key or a named column, a column by its number
// (from 1), or neither.
struct subject {
    const std::string* key = nullptr;
    std::size_t column = 0;
};

// The problem's line is printed as it stands, so control characters that
// escapes or quoted cells put into a key are shown as \xNN instead, and so
// are characters that show nothing (a byte-order mark a spreadsheet left
// inside a name), for the key to be told from the one it looks like.
void append_shown_key(const std::string& key, std::string& out) {
    out.push_back('"');
    append_shown_visibly(key, utf8_decode, out);
    out.push_back('"');
}

// The reader's place in the bytes (JSON's or CSV's), and the problem once
// there is one.
struct reader : json_cursor {
    std::string problem;

    // A record the caller refused ends the reading with no problem of its own.
    bool stop() {
        problem.clear();
        return false;
    }

    // Always false, so that a step ends with `return r.fail(...)`.
    bool fail(long where, subject about, std::string_view why) {
        problem = "line " + std::to_string(where) + ": ";
        if (about.key != nullptr) {
            append_shown_key(*about.key, problem);
            problem.append(": ");
        } else if (about.column != 0) {
            problem.append("column " + std::to_string(about.column) + ": ");
        }
        problem.append(why);
        return false;
    }
};

// Where the first byte that is not UTF-8 is, or npos when every byte is.
// Most of a table is ASCII, passed over eight bytes at a time.
std::size_t first_not_utf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    constexpr std::uint64_t high_bits = 0x8080808080808080u;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes.size() - i >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p + i, 8);
            if ((word & high_bits) == 0) {
                i += 8;
                continue;
            }
        }
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t code_point = 0;
        const std::size_t length = utf8_decode(p + i, bytes.size() - i, code_point);
        if (length == 0) return i;
        i += length;
    }
    return std::string_view::npos;
}

// The line of the first byte that is not UTF-8, or 0 when every byte is.
long first_line_not_utf8(std::string_view bytes) {
    const std::size_t at = first_not_utf8(bytes);
    if (at == std::string_view::npos) return 0;
    return 1 + static_cast<long>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// The record's next value, in the room of the one the record before held
// there: a table's records mostly hold the same keys, whose texts then
// need no new room.
table_value& next_value(table_record& record, std::size_t& used) {
    if (used == record.values.size()) record.values.emplace_back();
    table_value& value = record.values[used++];
    value.key.clear();
    value.text.clear();
    value.column = -1;
    return value;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// ---- JSON ------------------------------------------------------------------

// Why a string was refused, as a table's problem says it.
const char* string_problem_text(json_problem problem) {
    switch (problem) {
        case json_problem::none: break;
        case json_problem::ends_in_string: return "the table ends inside a text in quotes";
        case json_problem::control_in_string:
            return "a control character (a line end, a tab) inside a text in quotes; "
                   "write it as an escape such as \\n";
        case json_problem::unknown_escape: return "a backslash that starts no JSON escape";
        case json_problem::short_unicode_escape: return "\\u must be followed by four hex digits";
        case json_problem::lone_surrogate: return "a \\u surrogate without its pair";
    }
    return "";
}

// At the opening quote: the text decoded into `out`, the reader past the
// closing quote. The bytes are known to be UTF-8 already.
bool read_json_string(reader& r, subject about, std::string& out) {
    const json_problem problem = read_json_string(static_cast<json_cursor&>(r), out);
    return problem == json_problem::none || r.fail(r.line, about, string_problem_text(problem));
}

enum class json_value { given, null, failed };

json_value read_json_value(reader& r, subject about, table_value& value) {
    if (r.at_end()) {
        r.fail(r.line, {}, "the table ends inside a record");
        return json_value::failed;
    }
    const char c = r.peek();
    if (c == '"') {
        value.kind = table_value_kind::string;
        return read_json_string(r, about, value.text) ? json_value::given : json_value::failed;
    }
    if (c == '-' || c == '+' || c == '.' || is_digit(c)) {
        const std::string_view number = take_json_number(r);
        if (number.empty()) {
            r.fail(r.line, about, "not a valid JSON number");
            return json_value::failed;
        }
        value.kind = table_value_kind::number;
        value.text.assign(number);
        return json_value::given;
    }
    for (const char* word : {"true", "false"}) {
        if (take_json_word(r, word)) {
            value.kind = table_value_kind::boolean;
            value.text = word;
            return json_value::given;
        }
    }
    if (take_json_word(r, "null")) return json_value::null;
    if (c == '{' || c == '[') {
        r.fail(r.line, about, c == '{' ? "a value cannot be an object" : "a value cannot be an array");
    } else {
        r.fail(r.line, about, "not a JSON value (a text in double quotes, a number, true, false or null)");
    }
    return json_value::failed;
}

// The keys of one record so far, to find one given twice: those of its
// values and those given as null. A few are compared one by one; past
// that a set keeps a record of many keys from costing its square.
struct seen_keys {
    static constexpr std::size_t few = 64;
    std::vector<std::string> nulls;
    std::unordered_set<std::string> all;  // filled once the record has `few` keys
};

// Whether `key` came before in the record. Until the record has `few` keys
// they are searched where the record keeps them; from then on each key is
// also put in the set.
bool given_before(const table_record& record, std::size_t used, seen_keys& seen, const std::string& key) {
    if (used + seen.nulls.size() < seen_keys::few) {
        for (std::size_t i = 0; i < used; ++i) {
            if (record.values[i].key == key) return true;
        }
        return std::find(seen.nulls.begin(), seen.nulls.end(), key) != seen.nulls.end();
    }
    if (seen.all.empty()) {
        for (std::size_t i = 0; i < used; ++i) seen.all.insert(record.values[i].key);
        seen.all.insert(seen.nulls.begin(), seen.nulls.end());
    }
    return !seen.all.insert(key).second;
}

// One "key": value of a record, at its key's opening quote, up to the comma
// or the } after it.
bool read_json_member(reader& r, table_record& record, std::size_t& used, seen_keys& seen) {
    table_value& value = next_value(record, used);
    const long key_line = r.line;
    if (!read_json_string(r, {}, value.key)) return false;
    const subject about{&value.key};
    if (given_before(record, used - 1, seen, value.key)) return r.fail(key_line, about, "given twice in one record");
    skip_json_blanks(r);
    if (r.at_end()) return r.fail(r.line, {}, "the table ends inside a record");
    if (r.peek() != ':') return r.fail(r.line, about, "expected a colon after the key");
    ++r.at;
    skip_json_blanks(r);
    value.line = r.line;
    const json_value got = read_json_value(r, about, value);
    if (got == json_value::failed) return false;
    skip_json_blanks(r);
    if (r.at_end()) return r.fail(r.line, {}, "the table ends inside a record");
    if (r.peek() != ',' && r.peek() != '}') return r.fail(r.line, about, "expected a comma or } after the value");
    if (got == json_value::null) {
        seen.nulls.push_back(value.key);
        --used;
    }
    return true;
}

// At a record's '{': the record, the reader past its '}'.
// The values are read into the room of the record before; `values` holds
// the record's own once it is read.
bool read_json_record(reader& r, table_record& record) {
    record.line = r.line;
    ++r.at;
    seen_keys seen;
    std::size_t used = 0;
    skip_json_blanks(r);
    if (!r.at_end() && r.peek() == '}') {
        ++r.at;
        record.values.clear();
        return true;
    }
    for (;;) {
        skip_json_blanks(r);
        if (r.at_end()) return r.fail(r.line, {}, "the table ends inside a record");
        if (r.peek() == '}') return r.fail(r.line, {}, "a comma before the closing }");
        if (r.peek() != '"') return r.fail(r.line, {}, "expected a key in double quotes");
        if (!read_json_member(r, record, used, seen)) return false;
        if (r.peek() == '}') {
            ++r.at;
            record.values.resize(used);
            return true;
        }
        ++r.at;
    }
}

// At the '[': every record up to the ']', and nothing but blanks after it.
bool read_json_table(reader& r, const table_record_sink& take) {
    table_record record;
    bool any = false;
    ++r.at;
    skip_json_blanks(r);
    if (!r.at_end() && r.peek() == ']') {
        ++r.at;
    } else {
        for (;;) {
            skip_json_blanks(r);
            if (r.at_end()) return r.fail(r.line, {}, "the table ends before its closing ]");
            if (r.peek() == ']' && any) return r.fail(r.line, {}, "a comma before the closing ]");
            if (r.peek() != '{') return r.fail(r.line, {}, "a record must be an object in { }");
            if (!read_json_record(r, record)) return false;
            any = true;
            if (!take(record)) return r.stop();
            skip_json_blanks(r);
            if (r.at_end()) return r.fail(r.line, {}, "the table ends before its closing ]");
            if (r.peek() == ']') {
                ++r.at;
                break;
            }
            if (r.peek() != ',') return r.fail(r.line, {}, "expected a comma or ] after a record");
            ++r.at;
        }
    }
    skip_json_blanks(r);
    if (!r.at_end()) return r.fail(r.line, {}, "text after the end of the table");
    return true;
}

// ---- CSV -------------------------------------------------------------------

struct csv_cell {
    std::string text;
    long line = 0;
};

// One row's cells, kept from row to row so that their room is reused.
struct csv_row {
    std::vector<csv_cell> cells;
    std::size_t count = 0;
    long line = 0;
};

bool is_line_end(const reader& r) { return r.peek() == '\n' || r.next_is("\r\n"); }

// Past the line end at the reader's place.
void take_line_end(reader& r) {
    r.at += r.peek() == '\r' ? 2 : 1;
    ++r.line;
}

// A cell not in quotes: up to the comma, the line end or the end.
bool read_plain_cell(reader& r, subject about, std::string& text) {
    std::size_t end = r.at;
    for (; end < r.bytes.size(); ++end) {
        const char c = r.bytes[end];
        if (c == ',' || c == '\n') break;
        if (c == '\r') {
            if (end + 1 < r.bytes.size() && r.bytes[end + 1] == '\n') break;
            return r.fail(r.line, about, "a carriage return without a line feed, outside quotes");
        }
        if (c == '"') {
            return r.fail(r.line, about,
                          "a quote inside a field not in quotes (put the field in quotes and double its quotes)");
        }
    }
    text.assign(r.bytes.substr(r.at, end - r.at));
    r.at = end;
    return true;
}

// A cell in quotes, at its opening quote: "" is a quote, and commas and
// line ends are the text's own.
bool read_quoted_cell(reader& r, subject about, std::string& text) {
    const long start_line = r.line;
    ++r.at;
    for (;;) {
        const std::size_t quote = r.bytes.find('"', r.at);
        if (quote == std::string_view::npos)
            return r.fail(start_line, about, "a field in quotes is not closed before the end of the table");
        const std::string_view part = r.bytes.substr(r.at, quote - r.at);
        r.line += static_cast<long>(std::count(part.begin(), part.end(), '\n'));
        text.append(part);
        r.at = quote + 1;
        if (r.at_end() || r.peek() != '"') break;
        text.push_back('"');
        ++r.at;
    }
    if (r.at_end() || r.peek() == ',' || is_line_end(r)) return true;
    return r.fail(r.line, about, "text after the closing quote of a field");
}

enum class row_read { row, none, failed };

// The next row that is not an empty line, past its line end; `names` are
// the header's, null while the header itself is read.
row_read read_csv_row(reader& r, const std::vector<std::string>* names, csv_row& row) {
    while (!r.at_end() && is_line_end(r)) take_line_end(r);
    if (r.at_end()) return row_read::none;
    row.line = r.line;
    row.count = 0;
    for (;;) {
        if (row.count == row.cells.size()) row.cells.emplace_back();
        csv_cell& cell = row.cells[row.count];
        cell.text.clear();
        cell.line = r.line;
        const subject about = names != nullptr && row.count < names->size() ? subject{&(*names)[row.count]}
                                                                            : subject{nullptr, row.count + 1};
        ++row.count;
        const bool quoted = !r.at_end() && r.peek() == '"';
        if (!(quoted ? read_quoted_cell(r, about, cell.text) : read_plain_cell(r, about, cell.text)))
            return row_read::failed;
        // The apostrophe that tvsl-info --csv puts before a cell a
        // spreadsheet would take for a formula (or one that starts with an
        // apostrophe) is the writer's, not the cell's.
        if (cell.text.starts_with('\'')) cell.text.erase(0, 1);
        if (r.at_end()) return row_read::row;
        if (r.peek() != ',') {
            take_line_end(r);
            return row_read::row;
        }
        ++r.at;
    }
}

std::string count_problem(std::size_t fields, std::size_t columns) {
    return std::to_string(fields) + (fields == 1 ? " field" : " fields") + " where the header has " +
           std::to_string(columns);
}

bool read_csv_header(reader& r, csv_row& row, std::vector<std::string>& names) {
    const row_read got = read_csv_row(r, nullptr, row);
    if (got == row_read::failed) return false;
    if (got == row_read::none) return r.fail(r.line, {}, "the table has no header row");
    std::unordered_set<std::string_view> seen;
    names.reserve(row.count);
    for (std::size_t i = 0; i < row.count; ++i) names.push_back(std::move(row.cells[i].text));
    for (std::size_t i = 0; i < row.count; ++i) {
        const long line = row.cells[i].line;
        if (names[i].empty()) return r.fail(line, {}, "column " + std::to_string(i + 1) + " has no name");
        if (!seen.insert(names[i]).second) {
            r.fail(line, {}, "two columns are named ");
            append_shown_key(names[i], r.problem);
            return false;
        }
    }
    return true;
}

bool read_csv_table(reader& r, const table_record_sink& take, std::vector<table_value>* columns) {
    table_record record;
    csv_row row;
    std::vector<std::string> names;
    if (!read_csv_header(r, row, names)) return false;
    if (columns != nullptr) {
        for (const std::string& name : names) columns->push_back({name, "", table_value_kind::string, row.line});
    }
    for (;;) {
        const row_read got = read_csv_row(r, &names, row);
        if (got == row_read::failed) return false;
        if (got == row_read::none) return true;
        if (row.count != names.size()) return r.fail(row.line, {}, count_problem(row.count, names.size()));
        record.line = row.line;
        std::size_t used = 0;
        for (std::size_t i = 0; i < row.count; ++i) {
            csv_cell& cell = row.cells[i];
            if (cell.text.empty()) continue;
            table_value& value = next_value(record, used);
            value.key.assign(names[i]);
            // The cell and the value trade rooms, each kept for the next row.
            value.text.swap(cell.text);
            value.kind = table_value_kind::string;
            value.line = cell.line;
        }
        record.values.resize(used);
        if (!take(record)) return r.stop();
    }
}

// ---- Workbooks --------------------------------------------------------------

// The names of the first row by column, empty where a column has none.
bool read_sheet_names(const workbook_row& header, std::vector<std::string>& names, std::string& problem) {
    std::unordered_set<std::string_view> seen;
    names.assign(header.cells.back().column + 1, std::string());
    for (const workbook_cell& cell : header.cells) {
        if (const std::string refusal = cell_refusal(header, cell); !refusal.empty()) {
            problem = refusal + " where the first row names the columns";
            return false;
        }
        names[cell.column] = cell.text;
    }
    for (const workbook_cell& cell : header.cells) {
        if (cell.text.empty()) continue;
        if (!seen.insert(names[cell.column]).second) {
            problem = cell_address(header.number, cell.column) + ": two columns are named ";
            append_shown_key(cell.text, problem);
            return false;
        }
    }
    return true;
}

table_value_kind value_kind(cell_kind kind) {
    switch (kind) {
        case cell_kind::text: return table_value_kind::string;
        case cell_kind::number: return table_value_kind::number;
        case cell_kind::boolean: return table_value_kind::boolean;
        case cell_kind::formula:
        case cell_kind::date:
        case cell_kind::error: break;
    }
    return table_value_kind::refused;
}

// A cell as a record's value. One that holds no value to take is kept as
// refused, with what it holds, for the caller to name it beside the
// record's other bad values; so is a value in a column the first row does
// not name, whose key is then empty.
void put_sheet_value(const workbook_row& row, workbook_cell& cell, const std::vector<std::string>& names,
                     table_record& record) {
    table_value value{
        {}, {}, value_kind(cell.kind), static_cast<long>(row.number), static_cast<std::int32_t>(cell.column)};
    if (cell.column < names.size()) value.key = names[cell.column];
    if (value.kind == table_value_kind::refused) {
        // cell_refusal says "C4: a formula": the address is the caller's to put.
        const std::string refusal = cell_refusal(row, cell);
        value.text = refusal.substr(refusal.find(": ") + 2);
    } else if (value.key.empty()) {
        value.kind = table_value_kind::refused;
        value.text = "a value in a column that the first row does not name";
    } else {
        value.text = std::move(cell.text);
    }
    record.values.push_back(std::move(value));
}

bool read_sheet_table(std::string_view bytes, const table_record_sink& take, std::string& problem,
                      std::vector<table_value>* columns) {
    std::vector<workbook_row> rows;
    if (!read_workbook(bytes, rows, problem)) return false;
    if (rows.empty()) {
        problem = "the first sheet of the workbook is empty";
        return false;
    }
    std::vector<std::string> names;
    if (!read_sheet_names(rows.front(), names, problem)) return false;
    if (columns != nullptr) {
        for (const workbook_cell& cell : rows.front().cells) {
            if (cell.text.empty()) continue;
            columns->push_back({cell.text, "", table_value_kind::string, static_cast<long>(rows.front().number),
                                static_cast<std::int32_t>(cell.column)});
        }
    }
    table_record record;
    record.sheet_row = true;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        workbook_row& row = rows[i];
        record.line = row.number;
        record.values.clear();
        for (workbook_cell& cell : row.cells) {
            // An empty text cell is an empty cell, as in a CSV.
            if (cell.kind == cell_kind::text && cell.text.empty()) continue;
            put_sheet_value(row, cell, names, record);
        }
        if (!take(record)) {
            problem.clear();
            return false;
        }
    }
    return true;
}

// What a table is that is a JSON value but no array: an object (a CSV's
// header never starts with a brace), or a lone number or word. Null for
// anything else.
const char* json_other_than_array(std::string_view text) {
    if (text[0] == '{') return "an object";
    reader r;
    r.bytes = text;
    const char* what = nullptr;
    if (const std::size_t length = json_number_length(text); length != 0) {
        r.at = length;
        what = "a number";
    } else if (take_json_word(r, "true") || take_json_word(r, "false") || take_json_word(r, "null")) {
        what = "a lone true, false or null";
    } else {
        return nullptr;
    }
    skip_json_blanks(r);
    return r.at_end() ? what : nullptr;
}

}  // namespace

bool read_table_records(std::string_view bytes, const table_record_sink& take, std::string& problem,
                        std::vector<table_value>* columns) {
    if (columns != nullptr) columns->clear();
    problem.clear();
    if (bytes.starts_with("PK\x03\x04")) return read_sheet_table(bytes, take, problem, columns);
    reader r;
    r.bytes = bytes;
    if (r.next_is("\xEF\xBB\xBF")) r.at = 3;
    if (const long line = first_line_not_utf8(bytes); line != 0) {
        problem = "line " + std::to_string(line) + ": bytes that are not UTF-8 (save the table as UTF-8)";
        return false;
    }
    const std::size_t first = bytes.find_first_not_of(" \t\r\n", r.at);
    if (first == std::string_view::npos) {
        problem = "the table is empty";
        return false;
    }
    if (const char* other = json_other_than_array(bytes.substr(first)); other != nullptr) {
        const auto before = bytes.substr(0, first);
        problem = "line " + std::to_string(1 + std::count(before.begin(), before.end(), '\n')) +
                  ": a JSON table is an array of records in [ ], not " + other;
        return false;
    }
    bool read = false;
    if (bytes[first] == '[') {
        skip_json_blanks(r);
        read = read_json_table(r, take);
    } else {
        read = read_csv_table(r, take, columns);
    }
    if (!read) problem = std::move(r.problem);
    return read;
}

bool read_table(std::string_view bytes, std::vector<table_record>& records, std::string& problem,
                std::vector<table_value>* columns) {
    records.clear();
    const auto keep = [&](table_record& record) {
        records.push_back(std::move(record));
        return true;
    };
    const bool read = read_table_records(bytes, keep, problem, columns);
    if (!read) records.clear();
    return read;
}
