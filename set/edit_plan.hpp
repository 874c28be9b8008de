// The edit that every file of a run gets, prepared once before the first
// file is opened: texts converted to Shift-JIS and laid out as their
// fields, the copy source's header read. Applying it to a header is then
// only a matter of copying bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "batch/file_edit.hpp"
#include "batch/header_fields.hpp"
#include "header/block.hpp"
#include "header/fields.hpp"
#include "set/options.hpp"
#include "set/path_values.hpp"

// The texts that take parts of each file's path, filled in per file.
struct path_texts {
    bool author = false, title = false, subtitle = false;
    std::string author_template, title_template, subtitle_template;
    bool any() const { return author || title || subtitle; }
};

// Texts a table gives as text: a file that already shows one (as tvsl-info
// shows its field) keeps that field's bytes.
struct texts_unless_shown {
    unsigned parts = 0;  // changed_part bits of the text fields
    std::string author, subtitle, title;
};

struct edit_plan {
    bool copy = false;
    unsigned copy_fields = all_copy_fields;  // copy_field bits
    pic2_header source{};                    // the copy source's header
    stamp_choice stamp = stamp_choice::keep;
    std::uint32_t fixed_stamp = 0;
    file_date_choice file_date = file_date_choice::from_stamp;
    std::int64_t fixed_file_date = 0;  // for file_date_choice::fixed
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
    text_cuts cuts{};      // of the texts the plan sets
    path_texts from_path{};
    texts_unless_shown unless_shown{};
    text_encoding encoding = text_encoding::locale;
    long wait_seconds = default_wait_seconds;  // for a file another program holds locked
};

// Lays out Shift-JIS text as its field: padded with blanks, or cut at the
// end of a whole character. True when it was cut; `kept` then receives the
// bytes kept.
template <std::size_t width>
bool lay_out_text_field(const std::string& cp932, std::array<std::uint8_t, width>& field, std::size_t& kept) {
    fill_text_field(field.data(), width, cp932.c_str());
    const std::size_t size = cp932.find('\0') == std::string::npos ? cp932.size() : cp932.find('\0');
    if (size <= width) return false;
    // A lead byte whose second byte fell outside is blanked as well.
    kept = field[width - 1] == ' ' && cp932[width - 1] != ' ' ? width - 1 : width;
    return true;
}

// True when `text` is what tvsl-info shows for a text field's bytes: as
// its JSON reads back, or as its CSV cell holds it (controls as U+FFFD).
bool field_shows_text(std::string_view field, const std::string& text);

// The parts of the header that the plan writes: recounted after a change
// of what it sets.
unsigned parts_touched(const edit_plan& plan);

// Converts the texts, looks the author up in the environment when asked
// to, and reads the copy source under a shared lock. False, with the usage
// error's line in `problem`, when a text has no Shift-JIS form or the copy
// source is not a regular Pic2 file of 120 bytes or more, or another
// program still holds it locked after the wait.
bool prepare_edit_plan(const set_options& options, edit_plan& plan, std::string& problem);

// Fills in the texts made from the path of the file `name`; null, or why
// the file cannot have them (its parts have no Shift-JIS form, the current
// folder cannot be told).
const char* fill_path_texts(const char* name, edit_plan& plan);

// Applies the plan to one header: the copy first, then the time stamp
// rule, then the fields given, which win over the copy. `file_date` is the
// file's modification time, for the stamp rule that takes it. False when
// that date does not fit in the time stamp; the header is then unchanged.
bool apply_edit_plan(const edit_plan& plan, pic2_header& block, std::int64_t file_date);

// The parts among `touched` whose bytes differ.
unsigned header_changes(const pic2_header& before, const pic2_header& after, unsigned touched);
