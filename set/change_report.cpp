/*
 * Reports what was changed in one file: as console lines of the form old -> new, as members of a
 * JSON object, and as error lines for texts that were cut. The sets of parts are bit masks, and a
 * part is written only if its bit is set. Text parts are found through one table of keys, offsets
 * and widths, which the console and JSON forms share; the other parts have a switch in each form.
 * Both sides of a change go through the same function, called with the header block and file date
 * of before and then of after.
 */
#include "set/change_report.hpp"

#include "batch/output.hpp"
#include "console/shown_text.hpp"
#include "header/block.hpp"
#include "header/fields.hpp"
#include "platform/host.hpp"
#include "timestamp/true_time.hpp"

namespace {

// The key serves as the JSON name, as the stem of the name for the hex form, and as the entry in
// the list of cuts. Offset and width are in bytes within the header block.
struct text_part {
    changed_part part;
    const char* key;
    std::size_t offset;
    std::size_t width;
};

// The order here is the order of the cut list in JSON. A text part without a row would fall
// through to the switches below, which write nothing for it.
const text_part text_parts[] = {
    {changed_author, "author", header_offset::author, header_width::author},
    {changed_subtitle, "subtitle", header_offset::subtitle, header_width::subtitle},
    {changed_title, "title", header_offset::title, header_width::title},
    {changed_saver, "saver", header_offset::saver, header_width::saver},
};

// Null isn't an error: it tells the caller that the part is no text field and belongs to its
// switch.
const text_part* text_part_of(changed_part part) {
    for (const text_part& t : text_parts) {
        if (t.part == part) return &t;
    }
    return nullptr;
}

// The view covers the field's full width, untrimmed, and points into the block, so it must not
// outlive it. Nothing checks the range; offset and width have to lie within the block.
std::string_view field_bytes(const pic2_header& block, std::size_t offset, std::size_t width) {
    return {reinterpret_cast<const char*>(block.data() + offset), width};
}

// The three line ends, each pair as it lies in the header.
void append_line_ends_hex(const pic2_header& block, const char* between, std::string& out) {
    append_hex(field_bytes(block, header_offset::first_line_end, 2), out);
    out.append(between);
    append_hex(field_bytes(block, header_offset::second_line_end, 2), out);
    out.append(between);
    append_hex(field_bytes(block, header_offset::third_line_end, 2), out);
}

// One side of a change on a line.
void append_shown_value(changed_part part, const pic2_header& block, const file_time& date, std::string& out) {
    // Text parts are done here and return, so the switch only has to deal with the rest.
    if (const text_part* t = text_part_of(part)) {
        out.push_back('"');
        append_shown_cp932(trimmed_text_field(block, t->offset, t->width), out);
        out.push_back('"');
        return;
    }
    switch (part) {
        case changed_line_ends: append_line_ends_hex(block, " ", out); break;
        case changed_work_number: append_number(get_u16(block, header_offset::work_number), out); break;
        case changed_time_stamp:
            append_jst_time(true_time_in_jst(get_u32(block, header_offset::time_stamp)), false, out);
            break;
        case changed_aspect:
            append_number(get_u16(block, header_offset::aspect_x), out);
            out.push_back(':');
            append_number(get_u16(block, header_offset::aspect_y), out);
            break;
        // The file date isn't a header field, which is why it is passed beside the block.
        case changed_file_date: append_jst_time(true_time_in_jst(date.seconds), false, out); break;
        default: break;
    }
}

// The caller keeps first for as long as one object is open, so the comma goes before each key but
// the first. The key is written without escaping and must hold no quote or backslash, and its
// value has to follow directly.
void append_key(const char* key, bool& first, std::string& out) {
    out.append(first ? "\"" : ", \"");
    first = false;
    out.append(key);
    out.append("\": ");
}

// One side of a change in JSON: its keys and values.
void append_json_value(changed_part part, const pic2_header& block, const file_time& date, bool& first,
                       std::string& out) {
    if (const text_part* t = text_part_of(part)) {
        append_key(t->key, first, out);
        out.push_back('"');
        append_json_from_cp932(trimmed_text_field(block, t->offset, t->width), out);
        out.push_back('"');
        // The text is given twice: trimmed and converted from CP932 for reading, and as hex of the
        // whole field, so the exact bytes can still be told. For the title the keys are title and
        // title_hex.
        const std::string hex_key = std::string(t->key) + "_hex";
        append_key(hex_key.c_str(), first, out);
        out.push_back('"');
        append_hex(field_bytes(block, t->offset, t->width), out);
        out.push_back('"');
        return;
    }
    switch (part) {
        case changed_line_ends:
            append_key("line_ends_hex", first, out);
            out.push_back('"');
            append_line_ends_hex(block, "", out);
            out.push_back('"');
            break;
        case changed_work_number:
            append_key("work_number", first, out);
            append_number(get_u16(block, header_offset::work_number), out);
            break;
        case changed_time_stamp:
            append_key("time_stamp", first, out);
            out.push_back('"');
            append_jst_time(true_time_in_jst(get_u32(block, header_offset::time_stamp)), true, out);
            out.push_back('"');
            // The stored number follows the readable time, so the stamp can be compared without
            // parsing a date.
            append_key("time_stamp_value", first, out);
            append_number(get_u32(block, header_offset::time_stamp), out);
            break;
        // One bit covers both numbers, so a change of either writes both keys.
        case changed_aspect:
            append_key("aspect_x", first, out);
            append_number(get_u16(block, header_offset::aspect_x), out);
            append_key("aspect_y", first, out);
            append_number(get_u16(block, header_offset::aspect_y), out);
            break;
        case changed_file_date:
            append_key("file_date", first, out);
            out.push_back('"');
            append_jst_time(true_time_in_jst(date.seconds), true, out);
            out.push_back('"');
            break;
        default: break;
    }
}

void append_json_side(const file_result& result, bool after, std::string& out) {
    out.push_back('{');
    bool first = true;
    // Both sides are filtered by the same mask, so before and after have the same keys in the same
    // order.
    for (const changed_part_name& part : changed_part_names) {
        if ((result.changed & part.part) == 0) continue;
        append_json_value(part.part, after ? result.after : result.before,
                          after ? result.date_after : result.date_before, first, out);
    }
    out.push_back('}');
}

}  // namespace

void print_change_lines(const std::string& shown_name, const file_result& result) {
    // Reused for every file, so that a long run allocates nothing per file
    // once it has grown.
    static std::string sjis;
    for (const changed_part_name& part : changed_part_names) {
        if ((result.changed & part.part) == 0) continue;
        // Assigning drops the previous line but keeps the buffer's room. The buffer is shared by
        // all calls, so two of them must not run at the same time.
        sjis.assign(": ");
        sjis.append(part.name);
        sjis.push_back(' ');
        append_shown_value(part.part, result.before, result.date_before, sjis);
        sjis.append(" -> ");
        append_shown_value(part.part, result.after, result.date_after, sjis);
        sjis.push_back('\n');
        // The name goes out raw, so it must arrive ready for the console, while the rest is passed
        // as text. A changed work number from 3 to 4 gives the name, a colon, the part's name and
        // 3 -> 4.
        host_console_raw(shown_name.data(), shown_name.size());
        host_console_text(sjis.data(), sjis.size());
    }
}

// Starts with a comma and closes nothing, so out must hold an open object with at least one
// member, and the caller ends it. The cut list is written even when empty, as [].
void append_json_changes(const file_result& result, std::string& out) {
    out.append(", \"before\": ");
    append_json_side(result, false, out);
    out.append(", \"after\": ");
    append_json_side(result, true, out);
    out.append(", \"cut\": [");
    bool first = true;
    for (const text_part& t : text_parts) {
        if ((result.cuts.parts & t.part) == 0) continue;
        out.append(first ? "\"" : ", \"");
        first = false;
        out.append(t.key);
        out.push_back('"');
    }
    out.push_back(']');
}

void report_cuts(const char* name, const text_cuts& cuts) {
    // Pairs each bit with its own kept length, which text_cuts holds as separate members.
    const struct {
        changed_part part;
        const char* key;
        std::size_t kept;
    } texts[] = {{changed_author, "author", cuts.author},
                 {changed_subtitle, "subtitle", cuts.subtitle},
                 {changed_title, "title", cuts.title}};
    for (const auto& t : texts) {
        if ((cuts.parts & t.part) == 0) continue;
        std::string line = "tvsl-set: ";
        append_shown_text(name, host_console_character, line);
        line.append(": ");
        line.append(t.key);
        line.append(" cut to ");
        append_number(t.kept, line);
        // The length counts bytes, not characters; 0 takes the plural.
        line.append(t.kept == 1 ? " byte" : " bytes");
        host_error_line(line.data(), line.size());
    }
}
