// One file of a batch, with every guarantee of tvsl's own run: only a
// regular Pic2 file of 120 bytes or more, locked from the first read to
// its date, checked just before the write to be the file read with the
// header read, written with one write of the 120 bytes, then dated.
#pragma once

#include <string>

#include "header/p2_walk.hpp"
#include "platform/host.hpp"
#include "platform/host_durable.hpp"
#include "set/edit_plan.hpp"

struct file_result {
    const char* error = nullptr;  // why the file failed; null when it did not
    unsigned changed = 0;         // changed_part bits: what changed, or would
    // For a file that did not fail: its header and date before the edit
    // and after it (or as they would be), and the texts cut to fit.
    pic2_header before{};
    pic2_header after{};
    file_time date_before{};
    file_time date_after{};
    text_cuts cuts{};
};

// Edits the file at `place`, shown as `name`, as the plan says, the texts
// made from its path filled in first from `name`; with `dry_run` finds out
// what would change and writes nothing. A file that needs no change is not
// written. With `sync` the header and the date are
// on the disk before it returns.
file_result edit_file(const file_place& place, const char* name, const edit_plan& plan, bool dry_run, bool sync);

// The same in steps, for a batch that records each file before it writes
// it: the file opened, then read and its edit planned under the lock, then
// written and closed. Between the steps the file stays open and locked.
struct open_file_edit {
    std::string name;
    int fd = -1;
    file_identity identity;
    file_result result;
    bool written = false;  // the header, or part of it, went to the file
    long got = 0;          // what the header's read gave
    pic2_header as_read{};
    pic2_header block{};  // the header to write
    file_time dated;      // the file's date under the lock
    file_time new_date;
    unsigned header_changed = 0;
};
// The plan for the file shown as `name`: the run's, or a copy with the
// texts made from its path, which lasts until the next file's. Null, with
// the reason in `why`, when those texts cannot be made.
const edit_plan* plan_for_file(const edit_plan& run_plan, const char* name, const char*& why);
// Opens the file at `place`, shown as `name`; false, with the reason in
// `edit.result`, when it cannot be opened as a regular file.
bool open_for_edit(const file_place& place, const char* name, open_file_edit& edit);
// Locks (shared for a dry run; unless `locked` says that the caller has)
// and reads the file and plans its edit; `place` is where it was opened.
void plan_file_edit(open_file_edit& edit, const file_place& place, const edit_plan& plan, bool dry_run,
                    bool locked = false);
// True when the planned edit is to be written: the file is still open.
bool waits_for_write(const open_file_edit& edit, bool dry_run);
// Writes the header (when it changes) and the date, then closes the file.
void write_file_edit(open_file_edit& edit, bool sync);
// Closes the file, after a write or without one; a failed close after a
// write is the file's failure.
void close_file_edit(open_file_edit& edit);
