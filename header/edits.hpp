// The edits of the header's descriptive fields: the special edit that takes
// its value from [3rd], and the plain edits chosen by the option letters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/command_line.hpp"
#include "header/block.hpp"

// A byte that begins a double-byte Shift-JIS character.
bool is_split_lead_byte(std::uint8_t b);

// Fills a text field from a zero-terminated Shift-JIS string: padded with
// blanks, cut after `width` bytes, and never ending in half a character.
void fill_text_field(std::uint8_t* field, std::size_t width, const char* source);

// Decimal conversion of [3rd]; digits past the 32-bit range wrap.
std::int32_t parse_work_number(const char* text);

// Reads the header of the file [3rd] with the extension P2 for the copy
// edit, under a shared lock; ends the run when it is not a Pic2 file.
// `target` is the run's descriptor of its target, not yet locked (or
// negative when there is none).
void load_source_header(const std::string& third, pic2_header& source_block, int target);

void apply_special_edit(const edit_request& request, const std::string& third,
                        pic2_header& target_block, const pic2_header& source_block);
void apply_plain_edits(const edit_request& request, pic2_header& target_block);
