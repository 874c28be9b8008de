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

// The name's cells: its text, and its bytes when the text does not give
// them back whole (not UTF-8, or with a control character that the cell
// replaced), so that the file can still be found.
void put_name_cells(const std::string& name, std::vector<std::string>& cells) {
    cells.resize(column_count);
    for (std::string& cell : cells) cell.clear();
    append_cell_from_utf8(name, cells[name_column]);
    if (!is_cell_text(name)) append_hex(name, cells[name_hex_column]);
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
    put_name_cells(look.name, cells);
    const field_source source{look.block, look.mtime, look.held};
    std::size_t column = name_column + 1;
    for (const header_field* field : csv_fields) append_cell(field_value(source, *field), cells[column++]);
}

void table_error_cells(const std::string& name, std::string_view error, std::vector<std::string>& cells) {
    put_name_cells(name, cells);
    append_cell_from_utf8(error, cells[error_column]);
}

void append_csv_header_row(std::string& out) { append_csv_row(table_column_names(), out); }

void append_csv_row(const std::vector<std::string>& cells, std::string& out) {
    for (std::size_t column = 0; column < cells.size(); ++column) {
        if (column > 0) out.push_back(',');
        append_csv_field(cells[column], out);
    }
    out.append("\r\n");
}
