/*
 * Reports a run of edits: begin_report first, report_file once for each file, then finish_report,
 * which picks the normal or the interrupted ending and gives the exit status. report_file keeps
 * the counts that the endings print. The lines and records are built in one shared buffer, `text`,
 * so a function that fills it must have printed it before another one starts. In JSON mode
 * standard output holds nothing but the array, while failures and cuts still go to standard error.
 */
#include "batch/edit_report.hpp"

#include "batch/change_report.hpp"
#include "batch/header_fields.hpp"
#include "batch/output.hpp"
#include "console/console.hpp"
#include "console/shown_text.hpp"
#include "platform/host.hpp"
#include "records/decimal.hpp"
#include "records/json_write.hpp"

namespace {

// Reused for every file, so that a long run allocates nothing per file
// once it has grown.
std::string text;
// Tells whether a record needs a comma before it; begin_report sets it again for a new run.
bool first_record = true;

void append_files(unsigned long n, std::string& out) {
    append_number(n, out);
    out.append(n == 1 ? " file" : " files");
}

// The names come in the order of changed_part_names, whatever the order of the options was. With a
// quote of "\"" they form the inside of a JSON array, with an empty one a plain list.
void append_changes(unsigned changed, const char* between, const char* quote, std::string& out) {
    bool first = true;
    for (const changed_part_name& part : changed_part_names) {
        if ((changed & part.part) == 0) continue;
        if (!first) out.append(between);
        first = false;
        out.append(quote);
        out.append(part.name);
        out.append(quote);
    }
}

void print_json_record(const report_style& style, std::string_view name, const file_result& result) {
    // The comma goes before a record, as nobody knows yet whether another will follow. `text` is
    // overwritten here, so `name` must not be a view into it.
    text.assign(first_record ? "" : ",\n");
    first_record = false;
    append_json_name(name, text);
    if (style.dry_run) text.append(", \"dry_run\": true");
    // A failed file has nothing but its error to show: fail_edit clears the rest of the result, so
    // before and after would be empty headers.
    if (result.failed()) {
        text.append(", \"error\": \"");
        append_json_from_utf8(result.error, text);
        text.append("\"}");
    } else {
        text.append(", \"changed\": [");
        append_changes(result.changed, ", ", "\"", text);
        text.push_back(']');
        append_json_changes(result, text);
        text.push_back('}');
    }
    host_console_utf8(text.data(), text.size());
}

// "NAME: would change title, aspect", then a line for each of them with
// its value before and after.
void print_dry_run_lines(std::string_view name, const file_result& result) {
    // Kept apart from `text`, because print_change_lines needs the name again for each line after
    // the summary has gone out.
    static std::string shown_name;
    shown_name.clear();
    append_shown_text(name, host_console_character, shown_name);
    text = shown_name;
    if (result.changed == 0) {
        text.append(": nothing would change\n");
    } else {
        text.append(": would change ");
        append_changes(result.changed, ", ", "", text);
        text.push_back('\n');
    }
    host_console_raw(text.data(), text.size());
    // With nothing changed no bit is set, and this prints no line.
    print_change_lines(shown_name, result);
}

// The line of end_interrupted_report, without its line end.
std::string interrupted_line(const report_style& style, const run_counts& counts) {
    // Unlike closing_line this prints zeros too: "3 edited, 0 unchanged, 0 failed, the rest not
    // reached".
    std::string line = program_line("interrupted: ");
    append_number(counts.edited, line);
    const char* done = style.undo ? (style.dry_run ? " would be undone, " : " undone, ")
                                  : (style.dry_run ? " would be edited, " : " edited, ");
    line.append(done);
    append_number(counts.unchanged, line);
    line.append(" unchanged, ");
    append_number(counts.failed, line);
    line.append(" failed, the rest not reached");
    return line;
}

}  // namespace

void begin_report(const report_style& style) {
    first_record = true;
    if (style.json) print("[\n");
}

void report_file(const report_style& style, std::string_view name, const file_result& result, run_counts& counts) {
    if (result.failed()) {
        ++counts.failed;
        report_error(name, result.error);
    } else {
        // Cuts are told before the file is counted, and also for a file that ends up unchanged,
        // since a cut text can equal the one already there.
        report_cuts(name, result.cuts);
        // The choice yields the counter itself, so exactly one of the two goes up.
        ++(result.changed == 0 ? counts.unchanged : counts.edited);
    }
    // A failed file gets a JSON record as well, so the array accounts for each file reported; the
    // dry-run lines leave it out, its error line having said enough.
    if (style.json) {
        print_json_record(style, name, result);
    } else if (style.dry_run && !result.failed()) {
        print_dry_run_lines(name, result);
    }
}

// Two files edited and one unchanged read "2 files edited, 1 unchanged", or "would edit 2 files, 1
// unchanged" in a dry run. Counts of zero are left out, except the first.
std::string closing_line(const report_style& style, const run_counts& counts) {
    std::string line = program_line("");
    if (style.dry_run) {
        line.append(style.undo ? "would undo " : "would edit ");
        append_files(counts.edited, line);
    } else {
        append_files(counts.edited, line);
        line.append(style.undo ? " undone" : " edited");
    }
    if (counts.unchanged != 0) {
        line.append(", ");
        append_number(counts.unchanged, line);
        line.append(" unchanged");
    }
    if (counts.failed != 0) {
        line.append(", ");
        append_number(counts.failed, line);
        line.append(" failed");
    }
    return line;
}

void end_interrupted_report(const report_style& style, const run_counts& counts) {
    if (style.json) print("\n]\n");
    text = interrupted_line(style, counts);
    host_error_line(text.data(), text.size());
}

void end_report(const report_style& style, const run_counts& counts) {
    if (style.json) {
        // The first line end closes the last record's line, which was left open for a comma. With
        // no record at all the array is empty and still valid JSON.
        print("\n]\n");
        return;
    }
    text = closing_line(style, counts);
    text.push_back('\n');
    host_console_raw(text.data(), text.size());
}

int finish_report(const report_style& style, const run_counts& counts, bool all_kept) {
    // The signal is asked for once and kept, so the report and the status speak of the same one.
    // It outweighs failed files and an undo log that was not kept.
    if (const int signal = host_ending_signal(); signal != 0) {
        end_interrupted_report(style, counts);
        // Lost output is said too, but the status is the signal's.
        status_after_output(batch_program(), 0);
        return host_status_for_signal(signal);
    }
    end_report(style, counts);
    // Called after the last line has been printed, so that the loss of that line can still count.
    return status_after_output(batch_program(), counts.failed == 0 && all_kept ? 0 : 2);
}
