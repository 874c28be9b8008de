// The header's fields, one entry each, for every program that lists them:
// tvsl-info's JSON keys and CSV columns, tvsl-set's table columns, what
// --copy-from takes, what an edit changes and how tvsl-set reports it. A
// new field is a new entry; a new output loops over the entries, as the
// others do, rather than naming the fields again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "header/block.hpp"

// What an edit changed, a bit for each part of the header it can change,
// and one for the file's date.
enum changed_part : unsigned {
    changed_author = 1u << 0,
    changed_subtitle = 1u << 1,
    changed_title = 1u << 2,
    changed_saver = 1u << 3,
    changed_line_ends = 1u << 4,  // the line ends between and after the texts
    changed_work_number = 1u << 5,
    changed_time_stamp = 1u << 6,
    changed_aspect = 1u << 7,
    changed_file_date = 1u << 8,
};

enum class field_kind : std::uint8_t {
    text,       // Shift-JIS padded with blanks, shown without them
    bytes,      // a field's bytes, shown in hex
    number,     // big-endian, of 2 or 4 bytes
    time,       // the time stamp, shown as its time in UTC+9
    flag,       // the palette's bit of the flags word
    line_ends,  // the three line ends between and after the texts, in hex
    // Not bytes of the block: the file's modification time, whether it is
    // the one tvsl sets from the stamp, and how many of the 120 bytes the
    // file holds.
    file_date,
    file_date_matches,
    held,
};

struct header_field {
    const char* key;  // tvsl-info's JSON key and CSV column; tvsl-set's table column
    field_kind kind;
    // The bytes the value comes from: a file that does not hold them all
    // has no value for the key.
    std::size_t offset;
    std::size_t width;
    unsigned part;  // the changed_part an edit of these bytes changes; 0 for none
    // The part's name in tvsl-set's reports, on the first field of the
    // part, when it is not that field's key.
    const char* part_name;
    // The --copy-fields choice (its changed_part) whose copy takes these
    // bytes; 0 when a copy never takes them or another field already does.
    unsigned copy;
    // The choice's name, on the field of its own part, when it is not
    // that field's key.
    const char* copy_name;
    int csv_column;  // its column in tvsl-info's CSV, from 1 after "file"; 0 for none
    bool shown;      // tvsl-info shows it, in the order of its JSON object
};

// In the order of tvsl-info's JSON object, and of tvsl-set's parts.
inline constexpr header_field header_fields[] = {
    // key, kind, offset, width, part, part_name, copy, copy_name, csv_column, shown
    {"author", field_kind::text, header_offset::author, header_width::author, changed_author, nullptr, changed_author,
     nullptr, 1, true},
    {"author_hex", field_kind::bytes, header_offset::author, header_width::author, changed_author, nullptr, 0, nullptr,
     18, true},
    {"subtitle", field_kind::text, header_offset::subtitle, header_width::subtitle, changed_subtitle, nullptr,
     changed_subtitle, nullptr, 3, true},
    {"subtitle_hex", field_kind::bytes, header_offset::subtitle, header_width::subtitle, changed_subtitle, nullptr, 0,
     nullptr, 20, true},
    {"title", field_kind::text, header_offset::title, header_width::title, changed_title, nullptr, changed_title,
     nullptr, 2, true},
    {"title_hex", field_kind::bytes, header_offset::title, header_width::title, changed_title, nullptr, 0, nullptr, 19,
     true},
    {"saver", field_kind::text, header_offset::saver, header_width::saver, changed_saver, nullptr, changed_saver,
     nullptr, 4, true},
    {"saver_hex", field_kind::bytes, header_offset::saver, header_width::saver, changed_saver, nullptr, 0, nullptr, 21,
     true},
    // A copy of the saver takes the line ends that lay the texts out.
    {"line_ends_hex", field_kind::line_ends, 0, 0, changed_line_ends, "line_ends", changed_saver, nullptr, 0, false},
    {"work_number", field_kind::number, header_offset::work_number, 2, changed_work_number, nullptr,
     changed_work_number, "number", 5, true},
    {"time_stamp", field_kind::time, header_offset::time_stamp, 4, changed_time_stamp, nullptr, changed_time_stamp,
     "stamp", 6, true},
    {"time_stamp_value", field_kind::number, header_offset::time_stamp, 4, changed_time_stamp, nullptr, 0, nullptr, 7,
     true},
    {"aspect_x", field_kind::number, header_offset::aspect_x, 2, changed_aspect, "aspect", 0, nullptr, 8, true},
    {"aspect_y", field_kind::number, header_offset::aspect_y, 2, changed_aspect, nullptr, 0, nullptr, 9, true},
    {"width", field_kind::number, header_offset::width, 2, 0, nullptr, 0, nullptr, 10, true},
    {"height", field_kind::number, header_offset::height, 2, 0, nullptr, 0, nullptr, 11, true},
    {"depth", field_kind::number, header_offset::depth, 2, 0, nullptr, 0, nullptr, 12, true},
    {"header_size", field_kind::number, header_offset::image_start, 4, 0, nullptr, 0, nullptr, 13, true},
    {"palette", field_kind::flag, header_offset::flags, 2, 0, nullptr, 0, nullptr, 14, true},
    {"file_date", field_kind::file_date, 0, 0, changed_file_date, nullptr, 0, nullptr, 15, true},
    {"file_date_matches", field_kind::file_date_matches, header_offset::time_stamp, 4, 0, nullptr, 0, nullptr, 16,
     true},
    {"header_bytes", field_kind::held, 0, 0, 0, nullptr, 0, nullptr, 17, true},
};

// Where the line ends lie, two bytes each.
inline constexpr std::size_t line_end_offsets[] = {header_offset::first_line_end, header_offset::second_line_end,
                                                   header_offset::third_line_end};

// ---- Orders and names drawn from the table, at build time ------------------

namespace header_fields_detail {

constexpr std::size_t csv_column_count() {
    std::size_t count = 0;
    for (const header_field& f : header_fields) count += f.csv_column > 0 ? 1 : 0;
    return count;
}

constexpr auto csv_order() {
    std::array<const header_field*, csv_column_count()> order{};
    for (const header_field& f : header_fields) {
        if (f.csv_column > 0) order[static_cast<std::size_t>(f.csv_column - 1)] = &f;
    }
    return order;
}

// The first field of each part names it.
constexpr bool starts_part(const header_field& f) {
    if (f.part == 0) return false;
    for (const header_field& g : header_fields) {
        if (&g == &f) return true;
        if (g.part == f.part) return false;
    }
    return false;
}

constexpr std::size_t shown_count() {
    std::size_t count = 0;
    for (const header_field& f : header_fields) count += f.shown ? 1 : 0;
    return count;
}

constexpr auto shown_fields() {
    std::array<const header_field*, shown_count()> fields{};
    std::size_t i = 0;
    for (const header_field& f : header_fields) {
        if (f.shown) fields[i++] = &f;
    }
    return fields;
}

constexpr std::size_t part_count() {
    std::size_t count = 0;
    for (const header_field& f : header_fields) count += starts_part(f) ? 1 : 0;
    return count;
}

}  // namespace header_fields_detail

// What tvsl-info shows, in the order of its JSON object.
inline constexpr auto json_fields = header_fields_detail::shown_fields();

// tvsl-info's CSV columns between "file" and "file_hex, error": the texts
// first, to read, and their hex after the numbers, to look up.
inline constexpr auto csv_fields = header_fields_detail::csv_order();

// Columns numbered 1 to their count, each once: no place left empty.
// (Counted by number: a sanitizing build takes no comparison of the
// table's addresses as a constant.)
static_assert([] {
    for (int column = 1; column <= static_cast<int>(csv_fields.size()); ++column) {
        int taken = 0;
        for (const header_field& f : header_fields) taken += f.csv_column == column ? 1 : 0;
        if (taken != 1) return false;
    }
    return true;
}());

struct changed_part_name {
    changed_part part;
    const char* name;
};

// The parts in the order they are reported, each with its name.
inline constexpr auto changed_part_names = [] {
    std::array<changed_part_name, header_fields_detail::part_count()> names{};
    std::size_t i = 0;
    for (const header_field& f : header_fields) {
        if (!header_fields_detail::starts_part(f)) continue;
        names[i++] = {static_cast<changed_part>(f.part), f.part_name != nullptr ? f.part_name : f.key};
    }
    return names;
}();

// The part's name as tvsl-set reports it.
constexpr const char* name_of_part(unsigned part) {
    for (const changed_part_name& p : changed_part_names) {
        if (p.part == part) return p.name;
    }
    return "";
}

// The text field of a part, null for a part that is no text.
inline constexpr auto text_field_by_part = [] {
    std::array<const header_field*, 32> fields{};
    for (const header_field& f : header_fields) {
        if (f.kind != field_kind::text) continue;
        std::size_t bit = 0;
        while ((f.part >> bit) != 1u) ++bit;
        fields[bit] = &f;
    }
    return fields;
}();

// ---- Values ------------------------------------------------------------------

enum class value_kind { absent, number, boolean, time, text, hex };

// A field's value for one file; absent when the file does not hold the
// bytes it comes from.
struct header_value {
    value_kind kind = value_kind::absent;
    std::uint64_t number = 0;  // a number; a boolean as 0 or 1
    std::int64_t seconds = 0;  // a time, since the epoch, shown in UTC+9
    std::string_view bytes;    // a text (Shift-JIS, its blanks trimmed); the bytes of a hex
};

// What a file showed: its block as far as it held it (`held` bytes) and
// its modification time.
struct field_source {
    const pic2_header& block;
    std::int64_t file_date;
    std::size_t held;
};

// The file's date is what tvsl sets from the header's stamp (the stamp
// rounded down to an even second).
bool file_date_matches_stamp(const pic2_header& block, std::int64_t file_date);

// The value of any field but the line ends, which are no one value.
header_value field_value(const field_source& source, const header_field& field);

// `, "KEY": VALUE` for each field tvsl-info shows that the file holds.
void append_json_fields(const field_source& source, std::string& out);

// The value of any field in JSON, the line ends too; nothing when it is
// absent.
void append_json_field_value(const field_source& source, const header_field& field, std::string& out);

// ---- Edits -------------------------------------------------------------------

// The parts whose bytes a copy of these --copy-fields choices takes.
unsigned parts_copied(unsigned choices);

// The --copy-fields choice of this name; 0 for none.
unsigned copy_choice_named(std::string_view name);

// Copies the bytes of the chosen fields; the rest of `to` stays.
void copy_field_bytes(const pic2_header& from, pic2_header& to, unsigned choices);

// The parts among `touched` whose bytes differ.
unsigned parts_that_differ(const pic2_header& before, const pic2_header& after, unsigned touched);
