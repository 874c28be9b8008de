/*
 * Checks the copies, comparisons and names drawn from the field table against byte places and
 * names written out here by hand, so that a wrong offset or width in the table fails a test. The
 * copy tests fill a block with numbered bytes, copy by choice and read back which places were
 * written. The comparison test flips one byte at a time and asks which part it belongs to.
 */
#include "batch/header_fields.hpp"

#include <gtest/gtest.h>

#include <string>

#include "header/fields.hpp"
#include "set/copy_fields.hpp"

namespace {

// Every byte different, so that a byte taken from the wrong place shows.
pic2_header numbered_block(std::uint8_t first) {
    pic2_header block{};
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(first + i);
    return block;
}

// The places of the block a copy of `choices` writes into a blank block.
std::string copied_places(unsigned choices) {
    // Counting from 1 gives the 120 bytes the values 1 to 120, so a zero left in `to` can only be
    // a place the copy did not write.
    const pic2_header from = numbered_block(1);
    pic2_header to{};
    copy_field_bytes(from, to, choices);
    std::string places;
    for (std::size_t i = 0; i < to.size(); ++i) {
        if (to[i] == 0) continue;
        EXPECT_EQ(to[i], from[i]) << "byte " << i;
        if (!places.empty()) places += ' ';
        places += std::to_string(i);
    }
    return places;
}

// Both ends included, spelled as copied_places spells them: range(4, 6) is "4 5 6".
std::string range(std::size_t first, std::size_t last) {
    std::string places;
    for (std::size_t i = first; i <= last; ++i) {
        if (!places.empty()) places += ' ';
        places += std::to_string(i);
    }
    return places;
}

// The saver's row joins three stretches: the line end at 30, the one at 62 running on into the
// text at 64 to 93, and the one at 94.
TEST(copy_field_bytes, each_choice_takes_the_bytes_the_manual_gives_it) {
    const struct {
        const char* name;
        std::string places;
    } rows[] = {
        {"author", range(4, 21)},
        {"subtitle", range(22, 29)},
        {"title", range(32, 61)},
        {"saver", range(30, 31) + " " + range(62, 93) + " " + range(94, 95)},
        {"number", range(100, 101)},
        {"stamp", range(102, 105)},
    };
    for (const auto& row : rows) {
        const unsigned choice = copy_choice_named(row.name);
        ASSERT_NE(choice, 0u) << row.name;
        EXPECT_EQ(copied_places(choice), row.places) << row.name;
    }
    // A copy_name replaces the key, so work_number is found only as "number"; the line ends go
    // with the saver's choice and have none of their own.
    EXPECT_EQ(copy_choice_named("work_number"), 0u);
    EXPECT_EQ(copy_choice_named("line_ends"), 0u);
    EXPECT_EQ(copy_choice_named(""), 0u);
}

// Both targets start as the same block, and its bytes (200 + i, modulo 256) differ from the
// source's (1 + i) at every place, so a byte that only one of the copies takes shows.
TEST(copy_field_bytes, every_choice_together_is_tvsl_s_copy) {
    const pic2_header from = numbered_block(1);
    pic2_header by_choices = numbered_block(200);
    pic2_header by_tvsl = by_choices;
    copy_field_bytes(from, by_choices, all_copy_fields);
    copy_header_fields(from, by_tvsl);
    EXPECT_EQ(by_choices, by_tvsl);
}

TEST(parts_copied, the_saver_brings_its_line_ends) {
    EXPECT_EQ(parts_copied(copy_saver), unsigned{changed_saver | changed_line_ends});
    EXPECT_EQ(parts_copied(copy_author | copy_stamp), unsigned{changed_author | changed_time_stamp});
    EXPECT_EQ(parts_copied(0), 0u);
}

TEST(parts_that_differ, a_changed_byte_names_its_part_and_only_when_touched) {
    const struct {
        std::size_t offset;
        unsigned part;
    } rows[] = {
        {0, 0},  // the magic
        {4, changed_author},
        {21, changed_author},
        {22, changed_subtitle},
        {29, changed_subtitle},
        {30, changed_line_ends},
        {32, changed_title},
        {61, changed_title},
        {63, changed_line_ends},
        {64, changed_saver},
        {93, changed_saver},
        {95, changed_line_ends},
        {96, 0},
        {98, 0},  // the flags
        {100, changed_work_number},
        {101, changed_work_number},
        {102, changed_time_stamp},
        {105, changed_time_stamp},
        {106, 0},  // where the image starts
        {112, changed_aspect},
        {115, changed_aspect},
        {116, 0},  // the width
        {119, 0},  // the height
    };
    const unsigned every_part = ~0u;
    const pic2_header before = numbered_block(1);
    for (const auto& row : rows) {
        pic2_header after = before;
        // Flipping all eight bits changes the byte whatever it held.
        after[row.offset] ^= 0xFF;
        EXPECT_EQ(parts_that_differ(before, after, every_part), row.part) << "byte " << row.offset;
        EXPECT_EQ(parts_that_differ(before, after, every_part & ~row.part), 0u) << "byte " << row.offset;
    }
    EXPECT_EQ(parts_that_differ(before, before, every_part), 0u);
}

TEST(changed_part_names, name_every_part_once_in_the_order_reported) {
    std::string names;
    unsigned parts = 0;
    for (const changed_part_name& p : changed_part_names) {
        if (!names.empty()) names += ' ';
        names += p.name;
        // A part listed twice would find its bit already set here.
        EXPECT_EQ(parts & p.part, 0u) << p.name;
        parts |= p.part;
    }
    EXPECT_EQ(names, "author subtitle title saver line_ends work_number time_stamp aspect file_date");
    // The first field of this part has the key aspect_x, so the name has to come from part_name.
    EXPECT_EQ(std::string(name_of_part(changed_aspect)), "aspect");
}

}  // namespace
