// What --copy-from takes from its source, field by field, as --copy-fields
// names them. Together they are what tvsl's C copies: bytes 4 to 95 (the
// texts and the line ends between them) and 100 to 105 (the work number
// and the time stamp).
#pragma once

#include <string>
#include <string_view>

#include "header/block.hpp"

enum copy_field : unsigned {
    copy_author = 1u << 0,    // bytes 4-21
    copy_subtitle = 1u << 1,  // bytes 22-29
    copy_title = 1u << 2,     // bytes 32-61
    // The saver's bytes 64-93, and the line ends 30-31, 62-63 and 94-95
    // that lay the texts out as lines.
    copy_saver = 1u << 3,
    copy_number = 1u << 4,  // bytes 100-101
    copy_stamp = 1u << 5,   // bytes 102-105
};
constexpr unsigned all_copy_fields = copy_author | copy_subtitle | copy_title | copy_saver | copy_number | copy_stamp;

// A comma list of author, subtitle, title, saver, number and stamp; false
// for an empty list, an empty entry or another name, which `bad` receives.
bool parse_copy_fields(std::string_view list, unsigned& fields, std::string& bad);

// Copies the chosen fields' bytes; the rest of `to` stays.
void copy_chosen_fields(const pic2_header& from, pic2_header& to, unsigned fields);
