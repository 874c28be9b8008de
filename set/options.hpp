// tvsl-set's command line: options anywhere before "--", each checked in
// full before any file is opened; the file names in the order given.
#pragma once

#include <cstdint>
#include <string>

#include "batch/command_line.hpp"
#include "platform/host.hpp"
#include "set/copy_fields.hpp"
#include "set/text_encoding.hpp"
#include "timestamp/stamp_date.hpp"

enum class set_action { edit, undo, help, version, usage_error };

// What becomes of the header's time stamp.
enum class stamp_choice {
    keep,       // as it is (or as the copy source had it)
    noon,       // the same date, 12:00:00 in UTC+9
    file_date,  // the file's own date and time, as tvsl's D takes it
    fixed,      // the date given on the command line
};

// What becomes of the file's date after the write.
enum class file_date_choice {
    from_stamp,  // the header's stamp, as tvsl sets it
    keep,        // the date the file had before the write
    fixed,       // a table's date, to the second: a file whose date falls in that second keeps it
};

enum class author_source { unchanged, text, environment };

// A batch waits this long for a file another program holds, then goes on.
constexpr long default_wait_seconds = 10;

// The options as given; texts still as given, templates of a path
// checked but not yet filled in.
struct set_options {
    set_action action = set_action::edit;
    std::string problem;  // for a usage error: the one line that says why

    bool dry_run = false;
    bool json = false;
    bool recursive = false;
    bool sync = false;  // every header and date on the disk before the next file
    bool write_undo_log = false;
    std::string undo_log;   // the log to write
    std::string undo_from;  // for set_action::undo: the log to take back
    bool from_table = false;
    std::string table;  // the table of --from: its records name the files; "-" is standard input

    bool set_aspect = false;
    std::uint16_t aspect_x = 0;
    std::uint16_t aspect_y = 0;
    author_source author = author_source::unchanged;
    std::string author_text;
    bool set_title = false;
    std::string title;
    bool set_subtitle = false;
    std::string subtitle;
    bool set_number = false;
    std::uint16_t number = 0;
    bool copy = false;
    std::string copy_from;
    unsigned copy_fields = all_copy_fields;  // copy_field bits
    bool copy_fields_given = false;
    text_encoding encoding = text_encoding::locale;  // of the texts given
    stamp_choice stamp = stamp_choice::keep;
    std::uint32_t fixed_stamp = 0;  // for stamp_choice::fixed
    file_date_choice file_date = file_date_choice::from_stamp;
    bool file_date_given = false;
    // How long a file, or the copy source, that another program holds
    // locked is waited for; host_wait_forever for as long as it is held.
    long wait_seconds = default_wait_seconds;
};

set_options parse_set_options(int argc, char** argv);

using set_name_walk = name_walk;
// The next file name, or null after the last.
const char* next_set_file_name(int argc, char** argv, set_name_walk& walk);

// The text of --help, made once from the table of options.
const char* set_usage();

// The program's name, as its lines on standard error begin.
extern const char set_program_name[];
