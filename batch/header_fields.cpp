/*
 * Reads, prints, copies and compares the fields of a header, led by the header_fields table rather
 * than by code for each field. field_value turns a field into a typed value and append_json_value
 * writes it; line ends lie in separate places, so each function that handles their bytes goes
 * through line_end_offsets instead of the field's own offset. Tables derived from header_fields
 * and json_fields, and a check on the copied bytes, are worked out at build time, so a change to
 * the fields carries through or stops the build.
 */
#include "batch/header_fields.hpp"

#include <cstring>

#include "console/shown_text.hpp"
#include "header/fields.hpp"
#include "records/json_write.hpp"
#include "timestamp/dos_stamp.hpp"
#include "timestamp/true_time.hpp"

namespace {

// The bytes the choices of --copy-fields take together are those tvsl's C
// copies, so that a copy of everything is the same in both programs.
constexpr bool copy_choices_take_what_tvsl_copies() {
    // One mark for each byte of the header on either side. The build stops when a choice misses a
    // byte that copied_spans has, and also when it takes one too many.
    std::array<bool, header_block_size> by_choices{};
    std::array<bool, header_block_size> by_tvsl{};
    for (const header_field& f : header_fields) {
        if (f.copy == 0) continue;
        if (f.kind == field_kind::line_ends) {
            for (const std::size_t offset : line_end_offsets) by_choices[offset] = by_choices[offset + 1] = true;
        }
        for (std::size_t i = f.offset; i < f.offset + f.width; ++i) by_choices[i] = true;
    }
    for (const header_span& span : copied_spans) {
        for (std::size_t i = span.begin; i < span.end; ++i) by_tvsl[i] = true;
    }
    return by_choices == by_tvsl;
}
static_assert(copy_choices_take_what_tvsl_copies());

std::string_view bytes_at(const pic2_header& block, std::size_t offset, std::size_t width) {
    return {reinterpret_cast<const char*>(block.data() + offset), width};
}

header_value number_value(std::uint64_t number) { return {value_kind::number, number, 0, {}}; }

// A boolean travels in the number member, as 1 or 0.
header_value boolean_value(bool yes) { return {value_kind::boolean, yes ? 1u : 0u, 0, {}}; }

header_value time_value(std::int64_t seconds) { return {value_kind::time, 0, seconds, {}}; }

// A width of 2 reads 16 bits and any other width reads 32, so a number field must be 2 or 4 bytes
// wide.
std::uint64_t number_at(const pic2_header& block, const header_field& f) {
    return f.width == 2 ? get_u16(block, f.offset) : get_u32(block, f.offset);
}

bool differs(const pic2_header& a, const pic2_header& b, std::size_t offset, std::size_t width) {
    return std::memcmp(a.data() + offset, b.data() + offset, width) != 0;
}

// The bytes of each part that an edit changes, each place once: what a
// look for the parts that differ compares.
struct part_place {
    unsigned part;
    std::size_t offset;
    std::size_t width;
};

// The kinds left out get their value from the file's date or from the count of bytes held, so
// comparing header bytes at their offset would say nothing about them.
constexpr bool in_block(field_kind kind) {
    return kind != field_kind::file_date && kind != field_kind::file_date_matches && kind != field_kind::held;
}

// Fields may show the same bytes in different forms; the first in the table with a given part and
// offset stands for them all. Line ends do not block another field, as their bytes are not found
// through their offset. `f` must be an element of header_fields itself, because it is recognised
// by its address.
constexpr bool first_on_its_bytes(const header_field& f) {
    for (const header_field& g : header_fields) {
        if (&g == &f) return true;
        if (g.part == f.part && g.offset == f.offset && g.kind != field_kind::line_ends) return false;
    }
    return true;
}

constexpr bool compared(const header_field& f) { return f.part != 0 && in_block(f.kind) && first_on_its_bytes(f); }

constexpr std::size_t part_place_count() {
    std::size_t count = 0;
    for (const header_field& f : header_fields) {
        if (compared(f)) count += f.kind == field_kind::line_ends ? std::size(line_end_offsets) : 1;
    }
    return count;
}

// Counting and filling use the same test, compared(), and must go on doing so: too small a count
// would stop the build, too large a one would leave empty places at the end.
constexpr auto part_places = [] {
    std::array<part_place, part_place_count()> places{};
    std::size_t i = 0;
    for (const header_field& f : header_fields) {
        if (!compared(f)) continue;
        if (f.kind != field_kind::line_ends) {
            places[i++] = {f.part, f.offset, f.width};
            continue;
        }
        for (const std::size_t offset : line_end_offsets) places[i++] = {f.part, offset, 2};
    }
    return places;
}();

// `, "KEY": ` of each field tvsl-info's JSON shows, written once at build
// time, end to end: a member starts with one append of a known length.
constexpr std::size_t member_start_length(const header_field& f) {
    // The punctuation takes 6 bytes, so a key of 5 letters takes 11.
    return std::char_traits<char>::length(f.key) + std::char_traits<char>::length(", \"\": ");
}

constexpr std::size_t member_starts_length() {
    std::size_t length = 0;
    for (const header_field* f : json_fields) length += member_start_length(*f);
    return length;
}

struct json_member_starts {
    std::array<char, member_starts_length()> text{};
    // Member i lies from ends[i] up to ends[i + 1], hence one entry more than there are fields;
    // the first stays 0. Keys of 5 and 3 letters give 0, 11 and 20.
    std::array<std::size_t, json_fields.size() + 1> ends{};
};

constexpr json_member_starts member_starts = [] {
    json_member_starts starts;
    std::size_t at = 0;
    for (std::size_t i = 0; i < json_fields.size(); ++i) {
        for (const char c : std::string_view(", \"")) starts.text[at++] = c;
        for (const char c : std::string_view(json_fields[i]->key)) starts.text[at++] = c;
        for (const char c : std::string_view("\": ")) starts.text[at++] = c;
        starts.ends[i + 1] = at;
    }
    return starts;
}();

// Inlined in the loop of tvsl-info's JSON, which runs for every key of every file.
[[gnu::always_inline]] inline void append_json_value(const header_value& value, std::string& out) {
    switch (value.kind) {
        // Nothing is written, so a caller that has already put the key down must not pass an
        // absent value.
        case value_kind::absent: return;
        case value_kind::number: append_number(value.number, out); return;
        case value_kind::boolean: out.append(value.number != 0 ? "true" : "false"); return;
        case value_kind::time:
            out.push_back('"');
            append_jst_time(true_time_in_jst(value.seconds), true, out);
            out.push_back('"');
            return;
        case value_kind::text:
            out.push_back('"');
            append_json_from_cp932(value.bytes, out);
            out.push_back('"');
            return;
        case value_kind::hex:
            out.push_back('"');
            append_hex(value.bytes, out);
            out.push_back('"');
            return;
    }
}

}  // namespace

bool file_date_matches_stamp(const pic2_header& block, std::int64_t file_date) {
    // Compared to the whole second; a fraction in the file's date plays no part.
    return file_date == mtime_set_from_stamp(get_u32(block, header_offset::time_stamp));
}

header_value field_value(const field_source& source, const header_field& f) {
    // Comes before any read, so a field that the file holds only in part counts as absent: 4 bytes
    // at offset 100 need 104 bytes held. Fields not read from the header pass through the same
    // test with their own offset and width.
    if (f.offset + f.width > source.held) return {};
    const pic2_header& block = source.block;
    switch (f.kind) {
        // Text and hex values are views into the source's block and must not outlive it.
        case field_kind::text: return {value_kind::text, 0, 0, trimmed_text_field(block, f.offset, f.width)};
        case field_kind::bytes: return {value_kind::hex, 0, 0, bytes_at(block, f.offset, f.width)};
        case field_kind::number: return number_value(number_at(block, f));
        case field_kind::time: return time_value(get_u32(block, f.offset));
        case field_kind::flag: return boolean_value((get_u16(block, f.offset) & header_flag_palette) != 0);
        // One view cannot cover pairs that lie apart, so append_json_field_value writes these
        // without coming here.
        case field_kind::line_ends: return {};
        case field_kind::file_date: return time_value(source.file_date);
        case field_kind::file_date_matches: return boolean_value(file_date_matches_stamp(block, source.file_date));
        case field_kind::held: return number_value(source.held);
    }
    return {};
}

// For a caller that has written the key already, so the source must hold the whole field. The
// line-end pairs run together in one string, with no separator added between them.
void append_json_field_value(const field_source& source, const header_field& field, std::string& out) {
    if (field.kind == field_kind::line_ends) {
        out.push_back('"');
        for (const std::size_t offset : line_end_offsets) append_hex(bytes_at(source.block, offset, 2), out);
        out.push_back('"');
        return;
    }
    append_json_value(field_value(source, field), out);
}

void append_json_fields(const field_source& source, std::string& out) {
    for (std::size_t i = 0; i < json_fields.size(); ++i) {
        const header_value value = field_value(source, *json_fields[i]);
        // The key is written only once there is a value, so a short header gives fewer members and
        // never a key alone. Each member starts with a comma, so the object must already hold one.
        if (value.kind == value_kind::absent) continue;
        const std::size_t start = member_starts.ends[i];
        out.append(member_starts.text.data() + start, member_starts.ends[i + 1] - start);
        append_json_value(value, out);
    }
}

unsigned parts_copied(unsigned choices) {
    unsigned parts = 0;
    for (const header_field& f : header_fields) {
        // One choice can bring several parts, as a field's copy bit need not be its own part bit.
        if ((f.copy & choices) != 0) parts |= f.part;
    }
    return parts;
}

unsigned copy_choice_named(std::string_view name) {
    for (const header_field& f : header_fields) {
        // A field copied along with another's choice has a copy bit unlike its part and gives no
        // name; the field whose two bits agree names the choice. An unknown name gives 0, which is
        // no choice.
        if (f.copy == 0 || f.copy != f.part) continue;
        if (name == (f.copy_name != nullptr ? f.copy_name : f.key)) return f.copy;
    }
    return 0;
}

// Bytes outside the choices stay as they are in `to`. The copies use memcpy, so `from` and `to`
// must be different blocks.
void copy_field_bytes(const pic2_header& from, pic2_header& to, unsigned choices) {
    for (const header_field& f : header_fields) {
        if ((f.copy & choices) == 0) continue;
        if (f.kind == field_kind::line_ends) {
            for (const std::size_t offset : line_end_offsets) std::memcpy(to.data() + offset, from.data() + offset, 2);
        } else {
            std::memcpy(to.data() + f.offset, from.data() + f.offset, f.width);
        }
    }
}

unsigned parts_that_differ(const pic2_header& before, const pic2_header& after, unsigned touched) {
    unsigned changed = 0;
    for (const part_place& p : part_places) {
        // A part set to the value it already had does not count as changed, and one pair that
        // differs is enough for the line ends. The file's date is not in the header, so its change
        // has to be found elsewhere.
        if ((touched & p.part) != 0 && differs(before, after, p.offset, p.width)) changed |= p.part;
    }
    return changed;
}
