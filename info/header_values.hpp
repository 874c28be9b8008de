// What a file's header holds, key by key, as the JSON object and the CSV
// table of tvsl-info both say it: one rule a key, so that the two outputs
// cannot drift apart. The file's name and an error are the writers' own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "header/block.hpp"
#include "info/file_look.hpp"

enum class value_kind { absent, number, boolean, time, text, hex };

// A key's value for one file; absent when the file does not hold the bytes
// it comes from.
struct header_value {
    value_kind kind = value_kind::absent;
    std::uint64_t number = 0;  // a number; a boolean as 0 or 1
    std::int64_t seconds = 0;  // a time, since the epoch, shown in UTC+9
    std::string_view bytes;    // a text (Shift-JIS, its blanks trimmed); the bytes of a hex
};

// Where a key's value comes from.
enum class value_source {
    text,         // a text field, trimmed
    field_bytes,  // the whole field, for its hex
    u16,
    u32,
    stamp_time,
    palette_flag,
    file_date,
    file_date_matches,
    header_bytes,
};

struct header_key {
    const char* name;
    value_source source;
    // The bytes the value needs: a file that does not hold them all has no
    // value for the key.
    std::size_t offset;
    std::size_t size;
};

// In the order of the JSON object.
inline constexpr header_key header_keys[] = {
    {"author", value_source::text, header_offset::author, header_width::author},
    {"author_hex", value_source::field_bytes, header_offset::author, header_width::author},
    {"subtitle", value_source::text, header_offset::subtitle, header_width::subtitle},
    {"subtitle_hex", value_source::field_bytes, header_offset::subtitle, header_width::subtitle},
    {"title", value_source::text, header_offset::title, header_width::title},
    {"title_hex", value_source::field_bytes, header_offset::title, header_width::title},
    {"saver", value_source::text, header_offset::saver, header_width::saver},
    {"saver_hex", value_source::field_bytes, header_offset::saver, header_width::saver},
    {"work_number", value_source::u16, header_offset::work_number, 2},
    {"time_stamp", value_source::stamp_time, header_offset::time_stamp, 4},
    {"time_stamp_value", value_source::u32, header_offset::time_stamp, 4},
    {"aspect_x", value_source::u16, header_offset::aspect_x, 2},
    {"aspect_y", value_source::u16, header_offset::aspect_y, 2},
    {"width", value_source::u16, header_offset::width, 2},
    {"height", value_source::u16, header_offset::height, 2},
    {"depth", value_source::u16, header_offset::depth, 2},
    {"header_size", value_source::u32, header_offset::image_start, 4},
    {"palette", value_source::palette_flag, header_offset::flags, 2},
    {"file_date", value_source::file_date, 0, 0},
    {"file_date_matches", value_source::file_date_matches, header_offset::time_stamp, 4},
    {"header_bytes", value_source::header_bytes, 0, 0},
};

// The key of that name; a name that is none stops the build where a
// constant is asked for.
constexpr const header_key& header_key_named(std::string_view name) {
    for (const header_key& key : header_keys) {
        if (name == key.name) return key;
    }
    throw "no such header key";
}

header_value value_of(const file_look& look, const header_key& key);

// The file's date is what tvsl sets from the header's stamp (the stamp
// rounded down to an even second); the file must hold the stamp.
bool file_date_matches(const file_look& look);
