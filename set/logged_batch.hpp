// A batch that keeps an undo log: the files are taken in groups, each file
// opened, locked, read and planned; then the group's records are appended
// to the log and flushed to the disk with one flush, and only then are the
// group's headers and dates written. The first group holds 16 files open,
// each next one eight times the last, up to 1024 or half of the host's
// descriptors; a group never waits for a lock while it holds any: a file
// that another program holds, or the same file named twice, first ends it.
#pragma once

#include <string>
#include <string_view>

#include "batch/edit_report.hpp"
#include "platform/host.hpp"
#include "set/edit_plan.hpp"

// Creates the log and writes its first line. 0, or the exit status after
// the line that says why: 1 when the file exists (it is left as it is), 2
// when it cannot be created or written.
int start_undo_log(const std::string& name);
// Takes one file into the batch, at `place` and shown as `name`: `why`
// not empty for a name that failed before any open (a directory of the walk
// that cannot be read). The file is opened, locked, read and planned at
// once (`place` may not outlast the call); it is reported once its group
// is done, in the order given.
void log_and_edit(const file_place& place, std::string_view name, std::string_view why, const edit_plan& plan,
                  const report_style& style, bool sync, run_counts& counts);
// Ends the last group and closes the log. False when the log failed: the
// run stopped before the next file, after the line that says why.
bool end_undo_log(const report_style& style, bool sync, run_counts& counts);
// True once the log failed: no file is taken any more.
bool undo_log_failed();
