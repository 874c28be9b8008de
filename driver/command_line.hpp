#pragma once

#include <cstdint>
#include <string>

enum special_edit : std::int16_t {
    SPECIAL_NONE = 0,
    SPECIAL_WORK_NUMBER = 1,
    SPECIAL_COPY_HEADER = 2,
    SPECIAL_TITLE = 3,
    SPECIAL_SUBTITLE = 4,
    SPECIAL_AUTHOR = 5,
};

// What the option letters ask for; every flag holds 0 or 1.
struct edit_request {
    std::int16_t aspect_13_9 = 0;
    std::int16_t aspect_4_3 = 0;
    std::int16_t aspect_1_1 = 0;
    std::int16_t blank_author = 0;
    std::int16_t blank_title = 0;
    std::int16_t blank_subtitle = 0;
    std::int16_t import_dos_stamp = 0;
    std::int16_t work_number_one = 0;
    std::int16_t author_from_env = 0;
    std::int16_t type_title = 0;
    std::int16_t type_subtitle = 0;
    std::int16_t keep_stamp = 0;
    std::int16_t special_mode = SPECIAL_NONE;
};

// Letters set their flags; any other byte is passed over. Among the special
// letters the last one wins.
edit_request parse_option_letters(const char* word);

// Gives `src` the extension `ext`: what follows the last dot of the last
// path component is its extension, and goes; then "." and `ext` are
// appended. Dots that start the component begin no extension, so ".hidden"
// becomes ".hidden.P2", and "a.b.c" becomes "a.b.P2". The directory part is
// kept whole, so "old.dir/pic" becomes "old.dir/pic.P2"; on a host that also
// separates directories with a backslash, "old.dir\pic" becomes "old.dir\pic.P2".
std::string make_p2_name(const std::string& src, const char* ext);
