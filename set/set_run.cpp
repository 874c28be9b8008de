// tvsl-set: every option checked, every text converted and the copy source
// read before the first file is opened; then each file in turn, a failing
// one reported and passed over, until the last or a signal.
#include "set/set_run.hpp"

#include <new>
#include <string>
#include <vector>

#include "batch/command_line.hpp"
#include "batch/edit_report.hpp"
#include "batch/output.hpp"
#include "header/p2_walk.hpp"
#include "platform/host.hpp"
#include "set/edit_plan.hpp"
#include "set/logged_batch.hpp"
#include "set/options.hpp"
#include "set/planned_edit.hpp"
#include "set/table_edits.hpp"
#include "undo/undo.hpp"

namespace {

// Every record of a table, read before the first file.
table_edits table;
// Set from the moment the run can write (the undo log, then the files),
// unless it is a dry run: from then on, a run that cannot go on fails
// with 2, for something may have been written.
bool may_have_written = false;

int run_set(int argc, char** argv) {
    const set_options options = parse_set_options(argc, argv);
    if (const auto status = status_before_files(batch_program(), options, set_usage())) return *status;
    if (options.action == set_action::undo) {
        may_have_written = !options.dry_run;
        return undo_run(
            undo_request{options.undo_from, options.dry_run, options.json, options.sync, options.wait_seconds});
    }
    static edit_plan plan;
    std::string problem;
    if (!prepare_edit_plan(options, plan, problem)) {
        host_error_line(problem.data(), problem.size());
        return 1;
    }
    // Every record of a table is read and checked before anything is
    // written, the undo log included.
    if (options.from_table) {
        std::string bytes;
        if (!load_table(options.table, bytes, problem)) {
            host_error_line(problem.data(), problem.size());
            return 1;
        }
        std::vector<std::string> problems;
        if (!read_table_edits(bytes, options.table, table, problems)) {
            for (const std::string& line : problems) host_error_line(line.data(), line.size());
            return 1;
        }
    }
    // A dry run writes nothing, its log neither.
    const bool logged = options.write_undo_log && !options.dry_run;
    may_have_written = !options.dry_run;
    if (logged) {
        if (const int status = start_undo_log(options.undo_log); status != 0) return status;
    }
    const report_style style{options.json, options.dry_run};
    run_counts counts;
    begin_report(style);
    static file_result unreached;  // a name that failed before any open
    const auto take = [&](const file_place& place, std::string_view name, const char* why, const edit_plan& file_plan) {
        const std::string_view reason = why != nullptr ? why : "";
        if (logged) return log_and_edit(place, name, reason, file_plan, style, options.sync, counts);
        if (!reason.empty()) unreached.error.assign(reason);
        const file_result& result =
            reason.empty() ? edit_file(place, name, file_plan, options.dry_run, options.sync) : unreached;
        report_file(style, name, result, counts);
    };
    // From the first file on, a signal ends the run between two files,
    // with the report of the files done whole.
    host_note_ending_signals();
    // A signal, or a log that could not be written, ends the run between two files.
    const auto stopped = [&] { return host_ending_signal() != 0 || (logged && undo_log_failed()); };
    if (options.from_table) {
        // A table was written before the run, so a link put on a record's
        // way since must not lead it to another file: no link is followed.
        static edit_plan record_plan;
        for (std::size_t i = 0; i < table.size() && !stopped(); ++i) {
            plan_with_table_edit(plan, table, table[i], record_plan);
            const char* name = table.text_at(table[i].name_at);
            take(file_place{host_working_directory, name, true}, name, nullptr, record_plan);
        }
    } else {
        set_name_walk walk;
        std::string given_name;
        while (!stopped()) {
            const char* given = next_set_file_name(argc, argv, walk);
            if (given == nullptr) break;
            if (!options.recursive) {
                take(file_place{host_working_directory, given}, given, nullptr, plan);
                continue;
            }
            // A directory named stands for the Pic2 files below it; each is
            // opened from its directory as the walk holds it, and checked as a
            // name given would be. One that could not be read is a failure
            // beside them.
            given_name.assign(given);
            walk_p2_files(given_name, true, [&](const std::string& name, const file_place& place, const char* why) {
                take(place, name, why, plan);
            });
        }
    }
    // A logged group opened and planned when a signal came is written
    // whole, as its records say, before the run ends.
    const bool log_kept = !logged || end_undo_log(style, options.sync, counts);
    return finish_report(style, counts, log_kept);
}

}  // namespace

int tvsl_set_main(int argc, char** argv) {
    name_batch_program(set_program_name);
    host_start();
    try {
        return run_set(argc, argv);
    } catch (const std::bad_alloc&) {
        // Nothing allocates between a file's header write and its date, so
        // the run stops between two files, each written whole or not at
        // all. What the table held is given back for the line to be said.
        table.release();
        say_out_of_memory();
        return may_have_written ? 2 : 1;
    }
}
