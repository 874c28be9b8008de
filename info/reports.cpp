/*
 * Writes what was read of one file as aligned text lines or as a JSON object, appending to the
 * caller's string. Each line taken from the header is written only when its bytes are held, so a
 * short file gives fewer lines instead of values from bytes it does not have. The file date comes
 * from the look itself and is written in any case. The JSON functions leave the fields to
 * append_json_fields and only frame the object.
 */
#include "info/reports.hpp"

#include <cstdint>

#include "batch/header_fields.hpp"
#include "console/shown_text.hpp"
#include "header/fields.hpp"
#include "platform/host.hpp"
#include "records/json_write.hpp"
#include "timestamp/true_time.hpp"

namespace {

struct text_field {
    const char* label;  // padded to the width of the longest label
    std::size_t offset;
    std::size_t width;
};

// Lines come out in the order of this table. These labels and those written out below all take 14
// characters, so a longer one means padding them all again.
const text_field text_fields[] = {
    {"Author      : ", header_offset::author, header_width::author},
    {"Title       : ", header_offset::title, header_width::title},
    {"Subtitle    : ", header_offset::subtitle, header_width::subtitle},
    {"Saver       : ", header_offset::saver, header_width::saver},
};

// Checks nothing itself: holds_u16 has to be true for the same offset first.
std::uint16_t u16_at(const file_look& look, std::size_t offset) { return get_u16(look.block, offset); }

bool holds_u16(const file_look& look, std::size_t offset) { return holds(look, offset, 2); }

bool stamp_held(const file_look& look) { return holds(look, header_offset::time_stamp, 4); }

// Only to be called once stamp_held is true.
std::uint32_t stamp_of(const file_look& look) { return get_u32(look.block, header_offset::time_stamp); }

// ---- Lines -----------------------------------------------------------------

void append_u16_line(const file_look& look, const char* label, std::size_t offset, std::string& out) {
    if (!holds_u16(look, offset)) return;
    out.append(label);
    append_number(u16_at(look, offset), out);
    out.push_back('\n');
}

// Both values or no line at all: 4 and 3 with ":" between give "4:3", and a header that holds only
// the first gives nothing.
void append_pair_line(const file_look& look, const char* label, std::size_t first, const char* between,
                      std::size_t second, std::string& out) {
    if (!holds_u16(look, first) || !holds_u16(look, second)) return;
    out.append(label);
    append_number(u16_at(look, first), out);
    out.append(between);
    append_number(u16_at(look, second), out);
    out.push_back('\n');
}

}  // namespace

void append_name_line(const std::string& name, std::string& out) {
    out.append("File        : ");
    // A file name is decoded in the host's encoding, while the header's texts below are code page
    // 932.
    append_shown_text(name, host_console_character, out);
    out.push_back('\n');
}

void append_field_lines(const file_look& look, std::string& out) {
    for (const text_field& field : text_fields) {
        // A field counts only when its full width is held; one cut short is left out, and the
        // later fields are still tried.
        if (!holds(look, field.offset, field.width)) continue;
        out.append(field.label);
        append_shown_cp932(trimmed_text_field(look.block, field.offset, field.width), out);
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
    // One line needs all three values: 640, 400 and 8 give "640 x 400, 8 bits".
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
    // The header's size is shown as the offset at which the image starts, a 4-byte value unlike
    // the 2-byte ones above.
    if (holds(look, header_offset::image_start, 4)) {
        out.append("Header size : ");
        append_number(get_u32(look.block, header_offset::image_start), out);
        out.push_back('\n');
    }
    if (holds_u16(look, header_offset::flags)) {
        // Only the palette bit is looked at; other bits set in the flags change nothing here.
        out.append((u16_at(look, header_offset::flags) & header_flag_palette) != 0 ? "Palette     : yes\n"
                                                                                   : "Palette     : no\n");
    }
    out.append("File date   : ");
    append_jst_time(true_time_in_jst(look.mtime), false, out);
    // Without a full time stamp there is nothing to compare, so the line ends after the date.
    if (stamp_held(look))
        out.append(file_date_matches_stamp(look.block, look.mtime) ? ", matches the time stamp"
                                                                   : ", differs from the time stamp");
    out.push_back('\n');
    // Written for a short header only, such as "64 of 120 bytes". The 120 is part of the text and
    // has to be kept equal to header_block_size by hand.
    if (look.held < header_block_size) {
        out.append("Header held : ");
        append_number(look.held, out);
        out.append(" of 120 bytes\n");
    }
}

// Adds no comma or line break after the object; separating the objects of an array is left to the
// caller.
void append_json_object(const file_look& look, std::string& out) {
    append_json_name(look.name, out);
    append_json_fields({look.block, look.mtime, look.held}, out);
    out.push_back('}');
}

// Begins like a normal object, with the name, but has an "error" key in place of the fields. The
// quotes around the message are written here, and `error` has to be UTF-8.
void append_json_error(const std::string& name, std::string_view error, std::string& out) {
    append_json_name(name, out);
    out.append(", \"error\": \"");
    append_json_from_utf8(error, out);
    out.append("\"}");
}
