// What --copy-from takes from its source, field by field, as --copy-fields
// names them (the header's fields, batch/header_fields.hpp, say which
// choice takes which bytes). Together they are what tvsl's C copies: bytes
// 4 to 95 (the texts and the line ends between them) and 100 to 105 (the
// work number and the time stamp).
#pragma once

#include <string>
#include <string_view>

#include "batch/header_fields.hpp"
#include "header/block.hpp"

// Each choice is the part it changes.
enum copy_field : unsigned {
    copy_author = changed_author,      // bytes 4-21
    copy_subtitle = changed_subtitle,  // bytes 22-29
    copy_title = changed_title,        // bytes 32-61
    // The saver's bytes 64-93, and the line ends 30-31, 62-63 and 94-95
    // that lay the texts out as lines.
    copy_saver = changed_saver,
    copy_number = changed_work_number,  // bytes 100-101
    copy_stamp = changed_time_stamp,    // bytes 102-105
};
constexpr unsigned all_copy_fields = copy_author | copy_subtitle | copy_title | copy_saver | copy_number | copy_stamp;

// A comma list of author, subtitle, title, saver, number and stamp; false
// for an empty list, an empty entry or another name, which `bad` receives.
bool parse_copy_fields(std::string_view list, unsigned& fields, std::string& bad);

// Copies the chosen fields' bytes; the rest of `to` stays.
void copy_chosen_fields(const pic2_header& from, pic2_header& to, unsigned fields);
