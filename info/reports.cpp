#include "info/reports.hpp"

#include <cstdint>

#include "batch/output.hpp"
#include "console/shown_text.hpp"
#include "platform/host.hpp"
#include "timestamp/dos_stamp.hpp"
#include "timestamp/true_time.hpp"

namespace {

struct text_field {
    const char* label;  // padded to the width of the longest label
    const char* key;
    std::size_t offset;
    std::size_t width;
};

const text_field text_fields[] = {
    {"Author      : ", "author", header_offset::author, header_width::author},
    {"Title       : ", "title", header_offset::title, header_width::title},
    {"Subtitle    : ", "subtitle", header_offset::subtitle, header_width::subtitle},
    {"Saver       : ", "saver", header_offset::saver, header_width::saver},
};

// The JSON object keeps this order of the text fields.
const text_field* const json_text_order[] = {&text_fields[0], &text_fields[2], &text_fields[1], &text_fields[3]};

std::uint16_t u16_at(const file_look& look, std::size_t offset) { return get_u16(look.block, offset); }

bool holds_u16(const file_look& look, std::size_t offset) { return holds(look, offset, 2); }

bool stamp_held(const file_look& look) { return holds(look, header_offset::time_stamp, 4); }

std::uint32_t stamp_of(const file_look& look) { return get_u32(look.block, header_offset::time_stamp); }

bool file_date_matches(const file_look& look) { return look.mtime == mtime_set_from_stamp(stamp_of(look)); }

// ---- Lines -----------------------------------------------------------------

void append_u16_line(const file_look& look, const char* label, std::size_t offset, std::string& out) {
    if (!holds_u16(look, offset)) return;
    out.append(label);
    append_number(u16_at(look, offset), out);
    out.push_back('\n');
}

void append_pair_line(const file_look& look, const char* label, std::size_t first, const char* between,
                      std::size_t second, std::string& out) {
    if (!holds_u16(look, first) || !holds_u16(look, second)) return;
    out.append(label);
    append_number(u16_at(look, first), out);
    out.append(between);
    append_number(u16_at(look, second), out);
    out.push_back('\n');
}

// ---- JSON --------------------------------------------------------------------

void append_key(const char* key, std::string& out) {
    out.append(", \"");
    out.append(key);
    out.append("\": ");
}

void append_json_u16(const file_look& look, const char* key, std::size_t offset, std::string& out) {
    if (!holds_u16(look, offset)) return;
    append_key(key, out);
    append_number(u16_at(look, offset), out);
}

void append_json_text(const file_look& look, const text_field& field, std::string& out) {
    if (!holds(look, field.offset, field.width)) return;
    append_key(field.key, out);
    out.push_back('"');
    append_json_from_cp932(trimmed_field(look.block, field.offset, field.width), out);
    out.push_back('"');
    out.append(", \"");
    out.append(field.key);
    out.append("_hex\": \"");
    append_hex({reinterpret_cast<const char*>(look.block.data() + field.offset), field.width}, out);
    out.push_back('"');
}

}  // namespace

void append_name_line(const std::string& name, std::string& out) {
    out.append("File        : ");
    append_shown_text(name, host_console_character, out);
    out.push_back('\n');
}

void append_field_lines(const file_look& look, std::string& out) {
    for (const text_field& field : text_fields) {
        if (!holds(look, field.offset, field.width)) continue;
        out.append(field.label);
        append_shown_cp932(trimmed_field(look.block, field.offset, field.width), out);
        out.push_back('\n');
    }
    append_u16_line(look, "Work number : ", header_offset::work_number, out);
    if (stamp_held(look)) {
        out.append("Time stamp  : ");
        append_jst_time(true_time_in_jst(stamp_of(look)), false, out);
        out.append(" (stored ");
        append_number(stamp_of(look), out);
        out.append(")\n");
    }
    append_pair_line(look, "Aspect      : ", header_offset::aspect_x, ":", header_offset::aspect_y, out);
    if (holds_u16(look, header_offset::width) && holds_u16(look, header_offset::height) &&
        holds_u16(look, header_offset::depth)) {
        out.append("Image       : ");
        append_number(u16_at(look, header_offset::width), out);
        out.append(" x ");
        append_number(u16_at(look, header_offset::height), out);
        out.append(", ");
        append_number(u16_at(look, header_offset::depth), out);
        out.append(" bits\n");
    }
    if (holds(look, header_offset::image_start, 4)) {
        out.append("Header size : ");
        append_number(get_u32(look.block, header_offset::image_start), out);
        out.push_back('\n');
    }
    if (holds_u16(look, header_offset::flags)) {
        out.append((u16_at(look, header_offset::flags) & header_flag_palette) != 0 ? "Palette     : yes\n"
                                                                                  : "Palette     : no\n");
    }
    out.append("File date   : ");
    append_jst_time(true_time_in_jst(look.mtime), false, out);
    if (stamp_held(look)) out.append(file_date_matches(look) ? ", matches the time stamp" : ", differs from the time stamp");
    out.push_back('\n');
    if (look.held < header_block_size) {
        out.append("Header held : ");
        append_number(look.held, out);
        out.append(" of 120 bytes\n");
    }
}

void append_json_object(const file_look& look, std::string& out) {
    append_json_name(look.name, out);
    for (const text_field* field : json_text_order) append_json_text(look, *field, out);
    append_json_u16(look, "work_number", header_offset::work_number, out);
    if (stamp_held(look)) {
        append_key("time_stamp", out);
        out.push_back('"');
        append_jst_time(true_time_in_jst(stamp_of(look)), true, out);
        out.push_back('"');
        append_key("time_stamp_value", out);
        append_number(stamp_of(look), out);
    }
    append_json_u16(look, "aspect_x", header_offset::aspect_x, out);
    append_json_u16(look, "aspect_y", header_offset::aspect_y, out);
    append_json_u16(look, "width", header_offset::width, out);
    append_json_u16(look, "height", header_offset::height, out);
    append_json_u16(look, "depth", header_offset::depth, out);
    if (holds(look, header_offset::image_start, 4)) {
        append_key("header_size", out);
        append_number(get_u32(look.block, header_offset::image_start), out);
    }
    if (holds_u16(look, header_offset::flags)) {
        append_key("palette", out);
        out.append((u16_at(look, header_offset::flags) & header_flag_palette) != 0 ? "true" : "false");
    }
    append_key("file_date", out);
    out.push_back('"');
    append_jst_time(true_time_in_jst(look.mtime), true, out);
    out.push_back('"');
    if (stamp_held(look)) {
        append_key("file_date_matches", out);
        out.append(file_date_matches(look) ? "true" : "false");
    }
    append_key("header_bytes", out);
    append_number(look.held, out);
    out.push_back('}');
}

void append_json_error(const std::string& name, std::string_view error, std::string& out) {
    append_json_name(name, out);
    out.append(", \"error\": \"");
    append_json_from_utf8(error, out);
    out.append("\"}");
}
