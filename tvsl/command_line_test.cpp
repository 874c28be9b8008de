/*
 * Checks parse_option_letters from three sides: a flag letter sets its own flag and no other, the
 * last special letter decides the mode, and bytes without a meaning leave the request as it began.
 */
#include "tvsl/command_line.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(parse_option_letters, sets_each_flag_from_its_letters) {
    struct row {
        const char* letters;
        // A pointer to member, so one loop can test whichever flag the row names.
        bool edit_request::*flag;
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
        // Summing the flags of all rows catches a letter that sets some other flag as well.
        int set = 0;
        for (const row& other : rows) set += request.*(other.flag);
        // Two spellings of one option share a flag, so it is counted twice.
        const int spellings = (std::string("SsDdXx").find(r.letters[0]) != std::string::npos) ? 2 : 1;
        EXPECT_EQ(set, spellings) << r.letters;
        EXPECT_EQ(request.special_mode, special_edit::none);
    }
}

TEST(parse_option_letters, the_last_special_letter_wins) {
    // 1N and N1 hold the same letters in both orders; 3aC2x goes from author to copy_header to
    // subtitle with plain letters between.
    const std::pair<const char*, special_edit> rows[] = {
        {"N", special_edit::work_number}, {"C", special_edit::copy_header}, {"c", special_edit::copy_header},
        {"1", special_edit::title},       {"2", special_edit::subtitle},    {"3", special_edit::author},
        {"1N", special_edit::work_number}, {"N1", special_edit::title},     {"3aC2x", special_edit::subtitle},
        {"Zq?0456789", special_edit::none}, {"", special_edit::none},
    };
    for (const auto& [letters, mode] : rows) EXPECT_EQ(parse_option_letters(letters).special_mode, mode) << letters;
}

TEST(parse_option_letters, passes_over_every_other_byte) {
    // The space after \xff ends the hex escape; without it B, E and F would be read as further hex
    // digits.
    const edit_request request = parse_option_letters("Zq?0456789\x80\xA5\xff BEFGHIJKLMPQRUVYbefghijklmpqruvyz");
    const edit_request none{};
    // Comparing raw bytes relies on the struct having no padding: twelve one-byte bools, then a
    // 16-bit mode at an even offset.
    EXPECT_EQ(std::memcmp(&request, &none, sizeof request), 0);
}

}  // namespace
