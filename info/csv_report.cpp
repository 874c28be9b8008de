#include "info/csv_report.hpp"

#include <iterator>

#include "batch/header_fields.hpp"
#include "console/shown_text.hpp"
#include "records/csv_write.hpp"
#include "records/decimal.hpp"
#include "timestamp/true_time.hpp"

namespace {

// Reused for every cell, so that a long table allocates nothing per row
// once it has grown.
std::string cell;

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

void append_name_field(const std::string& name, std::string& out) {
    cell.clear();
    append_cell_from_utf8(name, cell);
    append_csv_field(cell, out);
}

// The name's bytes when the file cell does not give them back whole (not
// UTF-8, or with a control character that the cell replaced), so that the
// file can still be found.
void append_name_hex_field(const std::string& name, std::string& out) {
    if (!is_cell_text(name)) append_hex(name, out);
}

}  // namespace

void append_csv_header_row(std::string& out) {
    out.append("file");
    for (const header_field* field : csv_fields) {
        out.push_back(',');
        out.append(field->key);
    }
    out.append(",file_hex,error\r\n");
}

void append_csv_row(const file_look& look, std::string& out) {
    append_name_field(look.name, out);
    const field_source source{look.block, look.mtime, look.held};
    for (const header_field* field : csv_fields) {
        out.push_back(',');
        cell.clear();
        append_cell(field_value(source, *field), cell);
        append_csv_field(cell, out);
    }
    out.push_back(',');
    append_name_hex_field(look.name, out);
    out.append(",\r\n");
}

void append_csv_error_row(const std::string& name, std::string_view error, std::string& out) {
    append_name_field(name, out);
    out.append(std::size(csv_fields), ',');
    out.push_back(',');
    append_name_hex_field(name, out);
    out.push_back(',');
    cell.clear();
    append_cell_from_utf8(error, cell);
    append_csv_field(cell, out);
    out.append("\r\n");
}
