/*
 * Checks the two command-line functions with tables of input and expected result. The make_p2_name
 * tests cover directories, leading dots and long paths. The parse_option_letters tests look at
 * each letter alone, then at the order of special letters, and finally at bytes that must change
 * nothing.
 */
#include "driver/command_line.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(make_p2_name, replaces_what_follows_the_last_dot_of_the_last_component) {
    // The backslash row holds only where the host does not separate directories with it: the last
    // dot is then the one after "old", and all behind it goes.
    const std::pair<const char*, const char*> rows[] = {
        {"PIC", "PIC.P2"},
        {"pic.p2", "pic.P2"},
        {"PIC.BMP", "PIC.P2"},
        {"A.B.C", "A.B.P2"},
        {"a.b.P2", "a.b.P2"},
        {"2024.01.01.P2", "2024.01.01.P2"},
        {"img.001", "img.P2"},
        {"pic.", "pic.P2"},
        {"../PIC", "../PIC.P2"},
        {"old.dir/pic", "old.dir/pic.P2"},
        {"a.b/c.d/e.f.g", "a.b/c.d/e.f.P2"},
        {"/abs/x", "/abs/x.P2"},
        // Dots that start the component begin no extension.
        {".hidden", ".hidden.P2"},
        {".hidden.P2", ".hidden.P2"},
        {"dir.d/.hidden", "dir.d/.hidden.P2"},
        {"..", "...P2"},
        {"dir/", "dir/.P2"},
        {"", ".P2"},
        // A backslash is an ordinary character of a POSIX name.
        {"old.dir\\pic", "old.P2"},
    };
    for (const auto& [src, expected] : rows) EXPECT_EQ(make_p2_name(src, "P2"), expected) << src;
}

TEST(make_p2_name, takes_names_of_any_length) {
    // Long enough to overrun a fixed path buffer of a few hundred bytes: 703 characters go in and
    // 704 come out.
    const std::string dir(400, 'd');
    const std::string base(300, 'b');
    EXPECT_EQ(make_p2_name(dir + "/" + base + ".x", "P2"), dir + "/" + base + ".P2");
}

TEST(parse_option_letters, sets_each_flag_from_its_letters) {
    struct row {
        const char* letters;
        // A pointer to member, so that one loop can read a different flag for each row.
        std::int16_t edit_request::*flag;
    };
    const row rows[] = {
        {"A", &edit_request::aspect_13_9},    {"a", &edit_request::aspect_4_3},
        {"S", &edit_request::aspect_1_1},     {"s", &edit_request::aspect_1_1},
        {"O", &edit_request::blank_author},   {"T", &edit_request::blank_title},
        {"t", &edit_request::blank_subtitle}, {"D", &edit_request::import_dos_stamp},
        {"d", &edit_request::import_dos_stamp}, {"n", &edit_request::work_number_one},
        {"o", &edit_request::author_from_env}, {"W", &edit_request::type_title},
        {"w", &edit_request::type_subtitle},  {"X", &edit_request::keep_stamp},
        {"x", &edit_request::keep_stamp},
    };
    for (const row& r : rows) {
        const edit_request request = parse_option_letters(r.letters);
        EXPECT_EQ(request.*(r.flag), 1) << r.letters;
        int set = 0;
        // Summing over the whole table shows that no other flag was set: "A" gives 1, while "S"
        // gives 2 because the rows for "S" and "s" read the same field.
        for (const row& other : rows) set += request.*(other.flag);
        // Two spellings of one option share a flag, so it is counted twice.
        const int spellings = (std::string("SsDdXx").find(r.letters[0]) != std::string::npos) ? 2 : 1;
        EXPECT_EQ(set, spellings) << r.letters;
        EXPECT_EQ(request.special_mode, SPECIAL_NONE);
    }
}

TEST(parse_option_letters, the_last_special_letter_wins) {
    // In "3aC2x" the mode goes from author to header copy to subtitle, while a and x set flags of
    // their own and leave it alone.
    const std::pair<const char*, std::int16_t> rows[] = {
        {"N", SPECIAL_WORK_NUMBER}, {"C", SPECIAL_COPY_HEADER}, {"c", SPECIAL_COPY_HEADER},
        {"1", SPECIAL_TITLE},       {"2", SPECIAL_SUBTITLE},    {"3", SPECIAL_AUTHOR},
        {"1N", SPECIAL_WORK_NUMBER}, {"N1", SPECIAL_TITLE},     {"3aC2x", SPECIAL_SUBTITLE},
        {"Zq?0456789", SPECIAL_NONE}, {"", SPECIAL_NONE},
    };
    for (const auto& [letters, mode] : rows) EXPECT_EQ(parse_option_letters(letters).special_mode, mode) << letters;
}

TEST(parse_option_letters, passes_over_every_other_byte) {
    // The blank after \xff is needed: a hex escape takes every hex digit that follows, so B, E and
    // F would be drawn into it.
    const edit_request request = parse_option_letters("Zq?0456789\x80\xA5\xff BEFGHIJKLMPQRUVYbefghijklmpqruvyz");
    const edit_request none{};
    // Comparing raw bytes works because all 13 members are 16-bit integers, which leaves no
    // padding. A wider member could bring some in.
    EXPECT_EQ(std::memcmp(&request, &none, sizeof request), 0);
}

}  // namespace
