// The edits of the header's fields, each rule written once for tvsl and
// tvsl-set: text fields laid out from Shift-JIS, the work number, the
// aspect, the copy of one header's descriptive part into another. They
// print nothing and end nothing; the programs say what was done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "header/block.hpp"

// A byte that a cut takes for the start of a double-byte character: the
// DOS tool's ranges 0x80-0x9F and 0xE0-0xFF, wider than the exact CP932
// lead bytes of is_shift_jis_lead (codepage/), so that fields are cut as
// they always were.
bool is_cut_lead_byte(std::uint8_t b);

// Fills a text field from a zero-terminated Shift-JIS string: padded with
// blanks, cut after `width` bytes, and never ending in half a character.
void fill_text_field(std::uint8_t* field, std::size_t width, const char* source);

// Text from the command line, the environment or the keyboard is in the
// host's encoding; the header holds Shift-JIS. Fills the field from it;
// false, the field unchanged, when the text has no Shift-JIS form.
bool fill_text_field_from_host(std::uint8_t* field, std::size_t width, const std::string& host_text);

// A text field without the blanks that pad it. A blank is never the second
// byte of a Shift-JIS character, so cutting blanks never cuts a character.
std::string_view trimmed_text_field(const pic2_header& block, std::size_t offset, std::size_t width);
// The same for a field's bytes on their own.
std::string_view without_padding(std::string_view field);

// Blanks a text field.
void blank_text_field(pic2_header& block, std::size_t offset, std::size_t width);

// Decimal conversion of a work number; digits past the 32-bit range wrap.
std::int32_t parse_work_number(const char* text);

void set_aspect(pic2_header& block, std::uint16_t x, std::uint16_t y);

// Bytes of the block, `end` not included.
struct header_span {
    std::size_t begin, end;
};

// What a copy of one header into another takes: the texts and the line
// ends between them, then the work number and the time stamp.
inline constexpr header_span copied_spans[] = {
    {header_offset::author, header_offset::text_end},
    {header_offset::work_number, header_offset::time_stamp + 4},
};

// Copies the bytes of copied_spans; everything else of `target` stays.
void copy_header_fields(const pic2_header& source, pic2_header& target);

// The author's name the environment gives: PIC_USER, then USER; null when
// neither is set. `name` receives the variable's name.
const char* author_from_environment(const char*& name);
