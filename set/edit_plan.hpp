// The edit that every file of a run gets, prepared once before the first
// file is opened: texts converted to Shift-JIS and laid out as their
// fields, the copy source's header read. Applying it to a header is then
// only a matter of copying bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "header/block.hpp"
#include "set/options.hpp"

struct edit_plan {
    bool copy = false;
    pic2_header source{};  // the copy source's header
    stamp_choice stamp = stamp_choice::keep;
    std::uint32_t fixed_stamp = 0;
    file_date_choice file_date = file_date_choice::from_stamp;
    bool set_aspect = false;
    std::uint16_t aspect_x = 0;
    std::uint16_t aspect_y = 0;
    bool set_author = false;
    std::array<std::uint8_t, header_width::author> author{};
    bool set_title = false;
    std::array<std::uint8_t, header_width::title> title{};
    bool set_subtitle = false;
    std::array<std::uint8_t, header_width::subtitle> subtitle{};
    bool set_number = false;
    std::uint16_t number = 0;
    unsigned touched = 0;  // changed_part bits of the parts the plan writes
    long wait_seconds = default_wait_seconds;  // for a file another program holds locked
};

// Converts the texts, looks the author up in the environment when asked
// to, and reads the copy source under a shared lock. False, with the usage
// error's line in `problem`, when a text has no Shift-JIS form or the copy
// source is not a regular Pic2 file of 120 bytes or more, or another
// program still holds it locked after the wait.
bool prepare_edit_plan(const set_options& options, edit_plan& plan, std::string& problem);

// Applies the plan to one header: the copy first, then the time stamp
// rule, then the fields given, which win over the copy. `file_date` is the
// file's modification time, for the stamp rule that takes it. False when
// that date does not fit in the time stamp; the header is then unchanged.
bool apply_edit_plan(const edit_plan& plan, pic2_header& block, std::int64_t file_date);

// What an edit changed, a bit for each part of the header it can change,
// and one for the file's date.
enum changed_part : unsigned {
    changed_author = 1u << 0,
    changed_subtitle = 1u << 1,
    changed_title = 1u << 2,
    changed_saver = 1u << 3,
    changed_line_ends = 1u << 4,  // the line ends between and after the texts
    changed_work_number = 1u << 5,
    changed_time_stamp = 1u << 6,
    changed_aspect = 1u << 7,
    changed_file_date = 1u << 8,
};
// The parts among `touched` whose bytes differ.
unsigned header_changes(const pic2_header& before, const pic2_header& after, unsigned touched);

// The parts in the order they are reported, each with its name.
struct changed_part_name {
    changed_part part;
    const char* name;
};
extern const changed_part_name changed_part_names[9];
