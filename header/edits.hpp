// The edits of the header's descriptive fields: the special edit that takes
// its value from [3rd], and the plain edits chosen by the option letters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "header/block.hpp"
#include "timestamp/stamp_rule.hpp"

// The edit that takes its value from [3rd]; all but the first need it.
enum class special_edit : std::int16_t {
    SPECIAL_NONE = 0,
    SPECIAL_WORK_NUMBER = 1,
    SPECIAL_COPY_HEADER = 2,
    SPECIAL_TITLE = 3,
    SPECIAL_SUBTITLE = 4,
    SPECIAL_AUTHOR = 5,
};

// What a run is asked to do to the header.
struct edit_request {
    bool aspect_13_9 = false;
    bool aspect_4_3 = false;
    bool aspect_1_1 = false;
    bool blank_author = false;
    bool blank_title = false;
    bool blank_subtitle = false;
    bool import_dos_stamp = false;
    bool work_number_one = false;
    bool author_from_env = false;
    bool type_title = false;
    bool type_subtitle = false;
    bool keep_stamp = false;
    special_edit special_mode = special_edit::SPECIAL_NONE;
};

// The part of the request that decides the header's time stamp.
inline stamp_rule stamp_rule_of(const edit_request& request) {
    return stamp_rule{request.import_dos_stamp, request.keep_stamp};
}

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
