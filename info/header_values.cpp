/*
 * Works out one key's value from one look at a file. value_of gives an absent value when the file
 * did not hold the key's bytes, and otherwise reads by the key's source. The file date and byte
 * count come from the look, not its block.
 */
#include "info/header_values.hpp"

#include "header/fields.hpp"
#include "timestamp/dos_stamp.hpp"

namespace {

header_value number_value(std::uint64_t number) { return {value_kind::number, number, 0, {}}; }

header_value boolean_value(bool yes) { return {value_kind::boolean, yes ? 1u : 0u, 0, {}}; }

header_value time_value(std::int64_t seconds) { return {value_kind::time, 0, seconds, {}}; }

// A view into the look's block, not a copy: it changes once another file is read into the same
// look.
std::string_view field_bytes(const file_look& look, const header_key& key) {
    return {reinterpret_cast<const char*>(look.block.data() + key.offset), key.size};
}

std::uint32_t stamp_of(const file_look& look) { return get_u32(look.block, header_offset::time_stamp); }

}  // namespace

// Does not check that the stamp was held; value_of does so first, through the key's 4 bytes.
bool file_date_matches(const file_look& look) { return look.mtime == mtime_set_from_stamp(stamp_of(look)); }

header_value value_of(const file_look& look, const header_key& key) {
    // Keys of size 0 at offset 0 pass even for an empty file, as 0 + 0 <= 0.
    if (!holds(look, key.offset, key.size)) return {};
    switch (key.source) {
        case value_source::text: return {value_kind::text, 0, 0, trimmed_text_field(look.block, key.offset, key.size)};
        case value_source::field_bytes: return {value_kind::hex, 0, 0, field_bytes(look, key)};
        case value_source::u16: return number_value(get_u16(look.block, key.offset));
        case value_source::u32: return number_value(get_u32(look.block, key.offset));
        case value_source::stamp_time: return time_value(stamp_of(look));
        case value_source::palette_flag:
            return boolean_value((get_u16(look.block, key.offset) & header_flag_palette) != 0);
        case value_source::file_date: return time_value(look.mtime);
        case value_source::file_date_matches: return boolean_value(file_date_matches(look));
        case value_source::header_bytes: return number_value(look.held);
    }
    return {};
}
