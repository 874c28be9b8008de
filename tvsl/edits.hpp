// tvsl's edits of the header's descriptive fields, each with its notice:
// the special edit that takes its value from [3rd], and the plain edits
// chosen by the option letters.
#pragma once

#include <cstdint>
#include <string>

#include "header/block.hpp"
#include "header/fields.hpp"
#include "timestamp/stamp_rule.hpp"

// The edit that takes its value from [3rd]; all but the first need it.
enum class special_edit : std::int16_t {
    none = 0,
    work_number = 1,
    copy_header = 2,
    title = 3,
    subtitle = 4,
    author = 5,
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
    special_edit special_mode = special_edit::none;
};

// The part of the request that decides the header's time stamp.
inline stamp_rule stamp_rule_of(const edit_request& request) {
    return stamp_rule{request.import_dos_stamp, request.keep_stamp};
}

void apply_special_edit(const edit_request& request, const std::string& third, pic2_header& target_block,
                        const pic2_header& source_block);
void apply_plain_edits(const edit_request& request, pic2_header& target_block);
