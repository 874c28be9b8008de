#include "info/csv_report.hpp"

#include <iterator>

#include "batch/header_fields.hpp"
#include "console/shown_text.hpp"
#include "records/csv_write.hpp"
#include "records/decimal.hpp"
#include "timestamp/true_time.hpp"

namespace {

// The columns around the header's fields.
constexpr std::size_t name_column = 0;
constexpr std::size_t name_hex_column = 1 + std::size(csv_fields);
constexpr std::size_t error_column = name_hex_column + 1;
constexpr std::size_t column_count = error_column + 1;

// Numbers, true and false, and hex are digits and letters alone: never a
// character that CSV quotes or that starts a formula.
constexpr bool is_plain_in_csv(value_kind kind) {
    return kind == value_kind::number || kind == value_kind::boolean || kind == value_kind::hex;
}

void append_cell(const header_value& value, std::string& out) {
    switch (value.kind) {
        case value_kind::absent: return;
        case value_kind::number: append_number(value.number, out); return;
        case value_kind::boolean: out.append(value.number != 0 ? "true" : "false"); return;
        case value_kind::time: append_jst_time(true_time_in_jst(value.seconds), true, out); return;
        case value_kind::text: append_cell_from_cp932(value.bytes, out); return;
        case value_kind::hex: append_hex(value.bytes, out); return;
    }
}

// A text as a cell holds it; a name that is already such a text, as most
// are, is taken as it is.
void append_cell_text(std::string_view text, std::string& out) {
    if (is_cell_text(text)) {
        out.append(text);
    } else {
        append_cell_from_utf8(text, out);
    }
}

// Where the cells of a row go, column by column: each cell's text is
// appended to the string that `begin_cell` gives, and `end_cell` says
// whether it can hold a character that CSV quotes.

// A workbook's row: a string a cell.
struct cell_strings {
    std::vector<std::string>& cells;
    std::string& begin_cell(std::size_t column) { return cells[column]; }
    void end_cell(bool) {}
};

// A CSV line: each cell written where it is made, and quoted there when
// it has to be.
struct csv_line {
    std::string& out;
    std::size_t start = 0;
    std::string& begin_cell(std::size_t column) {
        if (column != name_column) out.push_back(',');
        start = out.size();
        return out;
    }
    void end_cell(bool plain) {
        if (!plain) make_csv_field_at_end(out, start);
    }
};

// The name's cells: its text, and its bytes when the text does not give
// them back whole (not UTF-8, or with a control character that the cell
// replaced), so that the file can still be found. The file's fields, or
// none and why it could not be shown.
template <class Row>
void put_row(const std::string& name, const file_look* look, std::string_view error, Row& row) {
    const bool whole = is_cell_text(name);
    std::string& name_cell = row.begin_cell(name_column);
    if (whole) {
        name_cell.append(name);
    } else {
        append_cell_from_utf8(name, name_cell);
    }
    row.end_cell(false);
    std::size_t column = name_column + 1;
    if (look != nullptr) {
        const field_source source{look->block, look->mtime, look->held};
        for (const header_field* field : csv_fields) {
            const header_value value = field_value(source, *field);
            append_cell(value, row.begin_cell(column++));
            row.end_cell(is_plain_in_csv(value.kind));
        }
    } else {
        for (; column < name_hex_column; ++column) {
            row.begin_cell(column);
            row.end_cell(true);
        }
    }
    std::string& name_hex = row.begin_cell(name_hex_column);
    if (!whole) append_hex(name, name_hex);
    row.end_cell(true);
    append_cell_text(error, row.begin_cell(error_column));
    row.end_cell(error.empty());
}

void put_cell_strings(const std::string& name, const file_look* look, std::string_view error,
                      std::vector<std::string>& cells) {
    cells.resize(column_count);
    for (std::string& cell : cells) cell.clear();
    cell_strings row{cells};
    put_row(name, look, error, row);
}

void append_csv_line(const std::string& name, const file_look* look, std::string_view error, std::string& out) {
    csv_line line{out};
    put_row(name, look, error, line);
    out.append("\r\n");
}

}  // namespace

std::vector<std::string> table_column_names() {
    std::vector<std::string> names = {"file"};
    for (const header_field* field : csv_fields) names.emplace_back(field->key);
    names.emplace_back("file_hex");
    names.emplace_back("error");
    return names;
}

void table_row_cells(const file_look& look, std::vector<std::string>& cells) {
    put_cell_strings(look.name, &look, {}, cells);
}

void table_error_cells(const std::string& name, std::string_view error, std::vector<std::string>& cells) {
    put_cell_strings(name, nullptr, error, cells);
}

void append_csv_header_row(std::string& out) {
    const std::vector<std::string> names = table_column_names();
    for (std::size_t column = 0; column < names.size(); ++column) {
        if (column > 0) out.push_back(',');
        append_csv_field(names[column], out);
    }
    out.append("\r\n");
}

void append_csv_row(const file_look& look, std::string& out) { append_csv_line(look.name, &look, {}, out); }

void append_csv_error_row(const std::string& name, std::string_view error, std::string& out) {
    append_csv_line(name, nullptr, error, out);
}
