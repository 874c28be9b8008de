// What tvsl-set prints of the files it edits, and of those its undo gives
// back: plain English, no colours. A failing file gets one
// line on standard error, and so does each text cut to fit; standard
// output gets, without --json, with --dry-run a line a file and one for
// each part that would change, and a closing count, and with --json one
// UTF-8 JSON array, a record per file with its changes before and after.
#pragma once

#include <string>
#include <string_view>

#include "batch/file_edit.hpp"

struct report_style {
    bool json = false;
    bool dry_run = false;
    bool undo = false;  // the files of an undo log, given back
};

struct run_counts {
    unsigned long edited = 0;     // changed, or would be
    unsigned long unchanged = 0;  // already as asked
    unsigned long failed = 0;
};

void begin_report(const report_style& style);
// One file's outcome; counts it.
void report_file(const report_style& style, std::string_view name, const file_result& result, run_counts& counts);
void end_report(const report_style& style, const run_counts& counts);
// The end of a run that a signal cut short between two files: the JSON
// array closed, and on standard error the counts and that the rest was
// not reached (no closing line on standard output).
void end_interrupted_report(const report_style& style, const run_counts& counts);
// Ends the report of a run over its files and gives the status it ends
// with: after a signal, the interrupted report and the signal's status;
// else the closing line, and 0, or 2 when a file failed or `all_kept` is
// false (the undo log). Output that did not arrive is said either way.
int finish_report(const report_style& style, const run_counts& counts, bool all_kept);

// The closing line, without its line end.
std::string closing_line(const report_style& style, const run_counts& counts);
