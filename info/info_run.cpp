// tvsl-info: shows each file's header, one file after another, with one
// read of at most 120 bytes each and nothing written.
#include "info/info_run.hpp"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "batch/command_line.hpp"
#include "batch/output.hpp"
#include "console/console.hpp"
#include "header/p2_name.hpp"
#include "header/p2_walk.hpp"
#include "info/csv_report.hpp"
#include "info/file_look.hpp"
#include "info/options.hpp"
#include "info/reports.hpp"
#include "platform/host.hpp"
#include "workbook/workbook_write.hpp"

namespace {

// Reused for every file, so that a long list allocates nothing per file
// once they have grown.
file_look look;
std::string text;
std::vector<std::string> cells;

// A name that exists is used as given; otherwise tvsl's own rule.
look_open open_named(const char* given, int& fd) {
    look.name.assign(given);
    const look_open as_given = host_open_regular_read(given, fd, look.mtime);
    if (as_given != look_open::missing) return as_given;
    look.name = make_p2_name(given, "P2");
    const look_open with_extension = host_open_regular_read_any_case(look.name, fd, look.mtime);
    if (with_extension == look_open::missing) look.name.assign(given);
    return with_extension;
}

// A name the walk found is opened as it is, in the directory the walk
// holds: it was there a moment ago, and tvsl's rule could lead from it to
// another file that the walk visits too.
look_open open_found(const std::string& found, const file_place& place, int& fd) {
    look.name = found;
    return host_open_regular_read(place, fd, look.mtime);
}

// True when the look succeeded; else false, with why it did not in `why`.
bool take_look(const std::string& name, const file_place& place, std::string& why) {
    int fd = -1;
    const bool given = place.directory == host_working_directory;
    const look_open opened = given ? open_named(name.c_str(), fd) : open_found(name, place, fd);
    if (opened != look_open::opened) {
        why = open_failure_text(opened);
        return false;
    }
    look.block.fill(0);
    const long got = host_read(fd, look.block.data(), look.block.size());
    if (got < 0) why = with_failure_reason("cannot be read");
    // Nothing was written and the bytes are in: a failed close loses nothing.
    host_close(fd);
    if (got < 0) return false;
    look.held = static_cast<std::size_t>(got);
    if (has_pic2_magic(look.block)) return true;
    why = "not a Pic2 file";
    return false;
}

void show_text(bool first) {
    text.clear();
    if (!first) text.push_back('\n');
    append_name_line(look.name, text);
    host_console_raw(text.data(), text.size());
    text.clear();
    append_field_lines(look, text);
    host_console_text(text.data(), text.size());
}

enum class report_form { lines, json, csv, xlsx };

// What the run has shown so far.
struct run_state {
    report_form form = report_form::lines;
    // The rows of a workbook, which goes out whole at the end.
    std::optional<workbook_writer> workbook;
    bool first_shown = true;
    bool first_object = true;
    int status = 0;
    unsigned long shown = 0;
    unsigned long failed = 0;
};

// One name: shown, or failed with one line on standard error (and an
// object or a row saying why in JSON or CSV). `why` comes from the walk:
// a directory that could not be read.
void show_file(const std::string& name, const file_place& place, const char* walk_why, run_state& run) {
    std::string& why = look.failure;
    why.clear();
    if (walk_why == nullptr) {
        take_look(name, place, why);
    } else {
        look.name = name;
        why.assign(walk_why);
    }
    const bool failed = !why.empty();
    if (failed) {
        report_error(look.name, why);
        run.status = 2;
        ++run.failed;
    } else {
        ++run.shown;
    }
    switch (run.form) {
        case report_form::lines:
            if (failed) return;
            show_text(run.first_shown);
            run.first_shown = false;
            return;
        case report_form::json:
            text.assign(run.first_object ? "" : ",\n");
            run.first_object = false;
            if (!failed) {
                append_json_object(look, text);
            } else {
                append_json_error(look.name, why, text);
            }
            break;
        case report_form::csv:
            text.clear();
            if (!failed) {
                append_csv_row(look, text);
            } else {
                append_csv_error_row(look.name, why, text);
            }
            break;
        case report_form::xlsx:
            if (!failed) {
                table_row_cells(look, cells);
            } else {
                table_error_cells(look.name, why, cells);
            }
            run.workbook->add_row(cells);
            return;
    }
    host_console_utf8(text.data(), text.size());
}

// Made when asked: the program's name is the batch's.
std::string xlsx_on_terminal() {
    return program_line("--xlsx writes a workbook: send it to a file, not a terminal (usage: " +
                        std::string(batch_program()) + " --xlsx [-r] FILE... > TABLE.xlsx)");
}

// Its bytes as they are: on every host, output that is not a console takes
// UTF-8 unchanged, and a console was refused before the first file.
void write_workbook(workbook_writer& workbook) {
    const std::string bytes = workbook.finish();
    host_console_utf8(bytes.data(), bytes.size());
}

// What a run that a signal cut short got through; the files after it were
// not looked at.
void report_interrupted(const run_state& run) {
    text = program_line("interrupted: " + std::to_string(run.shown) + " shown, " + std::to_string(run.failed) +
                        " failed, the rest not reached");
    say_failure(text);
}

// Set once the first file is looked at: from then on, a run that cannot
// go on has shown part of what was asked, and fails with 2.
bool files_begun = false;

int run_info(int argc, char** argv) {
    const info_options options = parse_info_options(argc, argv);
    if (const auto status = status_before_files(batch_program(), options, info_usage)) return *status;
    run_state run;
    run.form = options.json   ? report_form::json
               : options.csv  ? report_form::csv
               : options.xlsx ? report_form::xlsx
                              : report_form::lines;
    // A workbook's bytes on a terminal would be noise, and could steer it.
    if (run.form == report_form::xlsx && host_output_is_terminal()) return show_usage_error(xlsx_on_terminal());
    if (run.form == report_form::json) print("[\n");
    // The header row even when no file is shown: the table is there, empty.
    if (run.form == report_form::csv) {
        text.assign(options.bom ? "\xef\xbb\xbf" : "");
        append_csv_header_row(text);
        host_console_utf8(text.data(), text.size());
    }
    if (run.form == report_form::xlsx) run.workbook.emplace(table_column_names());
    // From the first file on, a signal ends the run between two files.
    host_note_ending_signals();
    file_name_walk walk;
    std::string given_name;
    while (host_ending_signal() == 0) {
        const char* given = next_file_name(argc, argv, walk);
        if (given == nullptr) break;
        files_begun = true;
        given_name.assign(given);
        walk_p2_files(given_name, options.recursive,
                      [&](const std::string& name, const file_place& place, const char* why) {
                          show_file(name, place, why, run);
                      });
    }
    if (run.form == report_form::json) print("\n]\n");
    // After a signal too: the rows of the files done make a whole workbook.
    if (run.form == report_form::xlsx) write_workbook(*run.workbook);
    if (const int signal = host_ending_signal(); signal != 0) {
        report_interrupted(run);
        // Lost output is said too, but the status is the signal's.
        status_after_output(batch_program(), 0);
        return host_status_for_signal(signal);
    }
    return status_after_output(batch_program(), run.status);
}

}  // namespace

int tvsl_info_main(int argc, char** argv) {
    name_batch_program(info_program_name);
    host_start();
    try {
        return run_info(argc, argv);
    } catch (const std::bad_alloc&) {
        say_out_of_memory();
        return files_begun ? 2 : 1;
    }
}
