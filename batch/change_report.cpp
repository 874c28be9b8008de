/*
 * Puts one file's edit into words from its file_result: lines for the console, members for a JSON
 * record, and error lines for texts that were cut. The bits of result.changed lead both the
 * console lines and the before and after objects, the first through changed_part_names, the second
 * through header_fields. Each side of a change goes through the same code, given the header and
 * date from before and then those from after. Cuts have bits of their own in text_cuts and do not
 * depend on what changed.
 */
#include "batch/change_report.hpp"

#include <bit>

#include "batch/header_fields.hpp"
#include "batch/output.hpp"
#include "console/shown_text.hpp"
#include "header/block.hpp"
#include "header/fields.hpp"
#include "platform/host.hpp"
#include "records/decimal.hpp"
#include "timestamp/true_time.hpp"

namespace {

// A view into the block, not a copy: it has no closing zero and holds only as long as the block
// does.
std::string_view field_bytes(const pic2_header& block, std::size_t offset, std::size_t width) {
    return {reinterpret_cast<const char*>(block.data() + offset), width};
}

// The three line ends, each pair as it lies in the header.
void append_line_ends_hex(const pic2_header& block, const char* between, std::string& out) {
    const char* before = "";
    for (const std::size_t offset : line_end_offsets) {
        out.append(before);
        before = between;
        append_hex(field_bytes(block, offset, 2), out);
    }
}

// One side of a change on a line.
void append_shown_value(changed_part part, const pic2_header& block, const file_time& date, std::string& out) {
    // A part is a single bit, and the bit's position is its index in the table: a part of value 4
    // has two zeros below its bit and so takes entry 2. Parts that are no text have a null entry
    // and go on to the switch.
    if (const header_field* t =
            text_field_by_part[static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(part)))]) {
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
            // Two numbers of 16 bits make one value: 4 and 3 come out as 4:3.
            append_number(get_u16(block, header_offset::aspect_x), out);
            out.push_back(':');
            append_number(get_u16(block, header_offset::aspect_y), out);
            break;
        case changed_file_date: append_jst_time(true_time_in_jst(date.seconds), false, out); break;
        default: break;
    }
}

// The key goes out unescaped, so the keys in the table must hold no quote or backslash.
void append_key(const char* key, bool& first, std::string& out) {
    out.append(first ? "\"" : ", \"");
    first = false;
    out.append(key);
    out.append("\": ");
}

// Both sides test the same bits over the same table, so the before and after objects have the same
// keys in the same order. A part that several fields share brings in all of them.
void append_json_side(const file_result& result, bool after, std::string& out) {
    out.push_back('{');
    bool first = true;
    // The whole block, as tvsl-set edits only files that hold it.
    const field_source source{after ? result.after : result.before,
                              after ? result.date_after.seconds : result.date_before.seconds, header_block_size};
    for (const header_field& field : header_fields) {
        if ((result.changed & field.part) == 0) continue;
        append_key(field.key, first, out);
        append_json_field_value(source, field, out);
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
        sjis.assign(": ");
        sjis.append(part.name);
        sjis.push_back(' ');
        append_shown_value(part.part, result.before, result.date_before, sjis);
        sjis.append(" -> ");
        append_shown_value(part.part, result.after, result.date_after, sjis);
        sjis.push_back('\n');
        // The buffer starts with the colon, so the name must go out first; two calls make one line
        // because the name and the texts are in different encodings.
        host_console_raw(shown_name.data(), shown_name.size());
        host_console_text(sjis.data(), sjis.size());
    }
}

void append_json_changes(const file_result& result, std::string& out) {
    // This starts with a comma, so the record in `out` must already hold a member.
    out.append(", \"before\": ");
    append_json_side(result, false, out);
    out.append(", \"after\": ");
    append_json_side(result, true, out);
    out.append(", \"cut\": [");
    bool first = true;
    for (const header_field& f : header_fields) {
        // The test reads the cuts and not the changes, so a text may be listed here though its key
        // is missing from the two objects.
        if (f.kind != field_kind::text || (result.cuts.parts & f.part) == 0) continue;
        out.append(first ? "\"" : ", \"");
        first = false;
        out.append(f.key);
        out.push_back('"');
    }
    out.push_back(']');
}

void report_cuts(std::string_view name, const text_cuts& cuts) {
    const struct {
        changed_part part;
        std::size_t kept;
    } texts[] = {{changed_author, cuts.author}, {changed_subtitle, cuts.subtitle}, {changed_title, cuts.title}};
    for (const auto& t : texts) {
        if ((cuts.parts & t.part) == 0) continue;
        std::string cut = name_of_part(t.part);
        cut.append(" cut to ");
        append_number(t.kept, cut);
        cut.append(t.kept == 1 ? " byte" : " bytes");
        report_error(name, cut);
    }
}
