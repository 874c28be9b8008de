#include "undo/undo.hpp"

#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/shown_text.hpp"
#include "platform/host_durable.hpp"
#include "platform/host_signals.hpp"
#include "set/file_edit.hpp"
#include "set/lock_wait.hpp"
#include "set/report.hpp"
#include "undo/undo_log.hpp"

namespace {

// Where a record's line is in the log: the log is read twice, once whole to
// check it before anything is touched, then a line at a time from its end,
// so that a log of any length costs a few bytes a file.
struct line_place {
    std::uint64_t offset = 0;
    std::size_t size = 0;
};

constexpr unsigned every_header_part = changed_author | changed_subtitle | changed_title | changed_saver |
                                       changed_line_ends | changed_work_number | changed_time_stamp | changed_aspect;

void say(const std::string& log, const std::string& what) {
    std::string line = "tvsl-set: --undo ";
    append_shown_text(log, host_console_character, line);
    line += ": ";
    line += what;
    host_error_line(line.data(), line.size());
}

std::string line_number(std::size_t n) { return "line " + std::to_string(n); }

enum class log_check { log, not_log, unreadable };

// Reads the whole log: its first line, and the place of every record, each
// checked. A last line without its line end is left out: the run was
// stopped while it wrote it, before the write it describes. A line is
// held whole while it is checked, whatever its length: a walk goes deeper
// than the longest path the system takes, and its names come back here.
log_check index_log(int fd, std::string& directory, std::vector<line_place>& records, std::string& problem) {
    static char chunk[64 * 1024];
    std::string line;
    std::uint64_t offset = 0;  // of the chunk's first byte
    std::uint64_t line_start = 0;
    std::size_t lines = 0;
    undo_record record;
    for (;;) {
        const long got = host_read(fd, chunk, sizeof chunk);
        if (got < 0) return log_check::unreadable;
        if (got == 0) break;
        for (long k = 0; k < got; ++k) {
            if (chunk[k] != '\n') {
                line.push_back(chunk[k]);
                continue;
            }
            ++lines;
            const bool read = lines == 1 ? parse_log_head(line, directory) : parse_log_record(line, record);
            if (!read) {
                problem = lines == 1 ? "no undo log of tvsl-set" : line_number(lines) + " is no record of the log";
                return log_check::not_log;
            }
            if (lines > 1) records.push_back(line_place{line_start, line.size()});
            line_start = offset + static_cast<std::uint64_t>(k) + 1;
            line.clear();
        }
        offset += static_cast<std::uint64_t>(got);
    }
    if (lines == 0) {
        problem = "no undo log of tvsl-set";
        return log_check::not_log;
    }
    return log_check::log;
}

file_result fail(open_file_edit& edit, const char* why) {
    edit.result = file_result{why, 0};
    close_file_edit(edit);
    return edit.result;
}

// One record taken back, with the guarantees of an edit: the file opened
// without waiting, only a regular file, locked, its name checked, its
// header read again just before the one write.
file_result undo_file(const undo_record& record, const set_options& options) {
    const bool dry_run = options.dry_run;
    static open_file_edit edit;
    const char* name = record.name.c_str();
    // The log's names lead to the files the run edited; a link put on the
    // way since leads elsewhere, and is never followed.
    const file_place place{host_working_directory, name, true};
    if (!open_for_edit(place, name, edit)) return edit.result;
    const lock_kind kind = dry_run ? lock_kind::shared : lock_kind::exclusive;
    if (const char* why = lock_failure_text(take_lock(edit.fd, kind, name, options.wait_seconds)))
        return fail(edit, why);
    if (!host_file_identity(edit.fd, edit.identity)) return fail(edit, "cannot be opened");
    if (!(edit.identity == record.identity)) return fail(edit, "replaced since the run: left alone");
    edit.got = read_header(edit.fd, edit.as_read);
    if (edit.got < 0) return fail(edit, with_failure_reason("cannot be read"));
    if (!host_date_if_name_leads_to(place, edit.fd, edit.dated)) return fail(edit, "the file has changed");
    const bool whole = edit.got == static_cast<long>(header_block_size);
    // The header the run wrote, or the one it found: a run stopped between
    // its record and its write left the file as it was but for nothing.
    if (!whole || (edit.as_read != record.after && edit.as_read != record.before)) {
        return fail(edit, "changed since the run: left alone");
    }
    edit.block = record.before;
    edit.new_date = record.date_before;
    edit.header_changed = edit.as_read == record.before ? 0 : ~0u;
    edit.result.changed = header_changes(edit.as_read, record.before, every_header_part) |
                          (edit.dated == record.date_before ? 0u : changed_file_date);
    edit.result.before = edit.as_read;
    edit.result.after = edit.block;
    edit.result.date_before = edit.dated;
    edit.result.date_after = edit.new_date;
    if (!dry_run && (edit.header_changed != 0 || edit.result.changed != 0)) write_file_edit(edit, options.sync);
    close_file_edit(edit);
    return edit.result;
}

}  // namespace

int undo_run(const set_options& options) {
    const std::string& log = options.undo_from;
    int fd = -1;
    std::int64_t unused_mtime = 0;
    const look_open opened = host_open_regular_read(log.c_str(), fd, unused_mtime);
    if (opened != look_open::opened) {
        say(log, open_failure_text(opened));
        return 1;
    }
    std::string directory;
    std::vector<line_place> records;
    std::string problem;
    const log_check checked = index_log(fd, directory, records, problem);
    if (checked != log_check::log) {
        host_close(fd);
        if (checked == log_check::unreadable) {
            say(log, "cannot be read; nothing is undone");
            return 2;
        }
        say(log, problem + "; nothing is undone");
        return 1;
    }
    // The names are the run's, as it used them from its working directory.
    if (!host_change_directory(directory)) {
        host_close(fd);
        std::string what = "the run's working directory ";
        append_shown_text(directory, host_console_character, what);
        say(log, what + " cannot be entered; nothing is undone");
        return 2;
    }
    const report_style style{options.json, options.dry_run, true};
    run_counts counts;
    begin_report(style);
    // As in a batch, a signal ends the undo between two files: each file
    // gets its header and its date back whole, or nothing.
    host_note_ending_signals();
    bool log_kept = true;
    std::string line;
    undo_record record;
    for (std::size_t k = records.size(); k-- > 0 && host_ending_signal() == 0;) {
        line.resize(records[k].size);
        if (host_read_at(fd, records[k].offset, line.data(), line.size()) != static_cast<long>(line.size()) ||
            !parse_log_record(line, record)) {
            say(log, "has changed or cannot be read since it was checked; the undo stops");
            log_kept = false;
            break;
        }
        report_file(style, record.name.c_str(), undo_file(record, options), counts);
    }
    host_close(fd);
    if (const int signal = host_ending_signal(); signal != 0) {
        end_interrupted_report(style, counts);
        status_after_output("tvsl-set", 0);
        return host_status_for_signal(signal);
    }
    end_report(style, counts);
    return status_after_output("tvsl-set", counts.failed == 0 && log_kept ? 0 : 2);
}
