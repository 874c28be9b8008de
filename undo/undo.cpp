#include "undo/undo.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "batch/edit_report.hpp"
#include "batch/file_edit.hpp"
#include "batch/header_fields.hpp"
#include "batch/output.hpp"
#include "console/console.hpp"
#include "console/shown_text.hpp"
#include "header/p2_walk.hpp"
#include "platform/host_durable.hpp"
#include "platform/host_signals.hpp"
#include "undo/undo_log.hpp"

namespace {

// Where a record's line is in the log: the log is read twice, once whole to
// check it before anything is touched, then from its end in spans of a few
// records, so that a log of any length costs a few bytes a file.
struct line_place {
    std::uint64_t offset = 0;
    std::size_t size = 0;
};

// The most read back at once; a longer line is read alone.
constexpr std::uint64_t span_limit = 64 * 1024;

constexpr unsigned every_header_part = changed_author | changed_subtitle | changed_title | changed_saver |
                                       changed_line_ends | changed_work_number | changed_time_stamp | changed_aspect;

void say(const std::string& log, const std::string& what) { say_failure(failure_line("--undo ", log, what)); }

std::string line_number(std::size_t n) { return "line " + std::to_string(n); }

enum class log_check { log, not_log, unreadable };

// Reads the whole log: its first line, and the place of every record, each
// checked. A last line without its line end is left out: the run was
// stopped while it wrote it, before the write it describes. A line is
// held whole while it is checked, whatever its length: a walk goes deeper
// than the longest path the system takes, and its names come back here.
log_check index_log(int fd, std::string& directory, std::vector<line_place>& records, std::string& problem) {
    static char chunk[64 * 1024];
    std::string carried;       // the start of a line that the chunk before held
    std::uint64_t offset = 0;  // of the chunk's first byte
    std::uint64_t line_start = 0;
    std::size_t lines = 0;
    undo_record record;
    for (;;) {
        const long got = host_read(fd, chunk, sizeof chunk);
        if (got < 0) return log_check::unreadable;
        if (got == 0) break;
        const char* const end = chunk + got;
        for (const char* at = chunk; at != end;) {
            const auto* line_end = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
            if (line_end == nullptr) {
                carried.append(at, end);
                break;
            }
            std::string_view line(at, static_cast<std::size_t>(line_end - at));
            if (!carried.empty()) line = carried.append(line);
            ++lines;
            const bool read = lines == 1 ? parse_log_head(line, directory) : parse_log_record(line, record);
            if (!read) {
                problem = lines == 1 ? "no undo log of tvsl-set" : line_number(lines) + " is no record of the log";
                return log_check::not_log;
            }
            if (lines > 1) records.push_back(line_place{line_start, line.size()});
            line_start = offset + static_cast<std::uint64_t>(line_end - chunk) + 1;
            carried.clear();
            at = line_end + 1;
        }
        offset += static_cast<std::uint64_t>(got);
    }
    if (lines == 0) {
        problem = "no undo log of tvsl-set";
        return log_check::not_log;
    }
    return log_check::log;
}

// Still the file the run wrote: the same device and inode.
bool is_the_file_of_the_run(file_edit& edit, const undo_record& record) {
    if (edit.identity == record.identity) return true;
    fail_edit(edit, "replaced since the run: left alone");
    return false;
}

// The header the run wrote, or the one it found: a run stopped between
// its record and its write left the file as it was but for nothing.
bool holds_a_header_of_the_run(file_edit& edit, const undo_record& record) {
    const bool whole = edit.got == static_cast<long>(header_block_size);
    if (whole && (edit.as_read == record.after || edit.as_read == record.before)) return true;
    fail_edit(edit, "changed since the run: left alone");
    return false;
}

// An undo's plan: the header found before the run put back, with its date.
void plan_put_back(file_edit& edit, const undo_record& record) {
    const unsigned changed = parts_that_differ(edit.as_read, record.before, every_header_part) |
                             (edit.dated == record.date_before ? 0u : changed_file_date);
    edit.block = record.before;
    plan_change(edit, record.date_before, edit.as_read == record.before ? 0 : ~0u, changed);
}

// One record taken back, with the guarantees of an edit: the file opened
// without waiting, only a regular file, locked, its name checked, its
// header read again just before the one write.
const file_result& undo_file(const undo_record& record, const undo_request& request) {
    static file_edit edit;
    // The log's names lead to the files the run edited; a link put on the
    // way since leads elsewhere, and is never followed.
    const file_place place{host_working_directory, record.name.c_str(), true};
    if (!open_for_edit(place, record.name, edit)) return edit.result;
    const lock_kind kind = request.dry_run ? lock_kind::shared : lock_kind::exclusive;
    if (lock_for_edit(edit, kind, request.wait_seconds) && identify_for_edit(edit) &&
        is_the_file_of_the_run(edit, record) && read_for_edit(edit) && date_for_edit(edit, place) &&
        holds_a_header_of_the_run(edit, record)) {
        plan_put_back(edit, record);
        if (!request.dry_run && (edit.header_changed != 0 || edit.result.changed != 0))
            write_file_edit(edit, request.sync);
    }
    close_file_edit(edit);
    return edit.result;
}

// Takes the records back last first, a span of them read at a time; false
// when a span is no longer what was checked. A signal ends it between two
// files.
bool undo_records(int fd, const std::vector<line_place>& records, const undo_request& request,
                  const report_style& style, run_counts& counts) {
    static std::string span;
    undo_record record;
    for (std::size_t last = records.size(); last > 0 && host_ending_signal() == 0;) {
        const std::uint64_t span_end = records[last - 1].offset + records[last - 1].size;
        std::size_t first = last - 1;
        while (first > 0 && span_end - records[first - 1].offset <= span_limit) --first;
        const std::uint64_t span_start = records[first].offset;
        span.resize(static_cast<std::size_t>(span_end - span_start));
        if (host_read_at(fd, span_start, span.data(), span.size()) != static_cast<long>(span.size())) {
            say(request.log, "has changed or cannot be read since it was checked; the undo stops");
            return false;
        }
        for (std::size_t k = last; k-- > first && host_ending_signal() == 0;) {
            const std::string_view line = std::string_view(span).substr(
                static_cast<std::size_t>(records[k].offset - span_start), records[k].size);
            if (!parse_log_record(line, record)) {
                say(request.log, "has changed or cannot be read since it was checked; the undo stops");
                return false;
            }
            report_file(style, record.name, undo_file(record, request), counts);
        }
        last = first;
    }
    return true;
}

}  // namespace

int undo_run(const undo_request& request) {
    const std::string& log = request.log;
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
    const report_style style{request.json, request.dry_run, true};
    run_counts counts;
    begin_report(style);
    // As in a batch, a signal ends the undo between two files: each file
    // gets its header and its date back whole, or nothing.
    host_note_ending_signals();
    const bool log_kept = undo_records(fd, records, request, style, counts);
    host_close(fd);
    return finish_report(style, counts, log_kept);
}
