// One file's edit, in the steps every edit of tvsl-set takes (a file of the
// run, of a logged group, of an undo), with every guarantee of tvsl's own
// run: only a regular file, opened through one descriptor; locked from
// the first read to its date; its name checked under the lock to lead to
// the file read; checked just before the write to hold the header read;
// written with one write of the 120 bytes, the old header and date put
// back after a write that stopped part way; then dated, and the date read
// back. What the file is to get is the caller's to decide, between the
// read and the write.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "header/block.hpp"
#include "platform/host.hpp"
#include "platform/host_durable.hpp"

// A text cut to fit its field: which fields were, and the bytes each kept.
struct text_cuts {
    unsigned parts = 0;  // changed_part bits of the text fields
    std::size_t author = 0, subtitle = 0, title = 0;
};

struct file_result {
    std::string error;     // why the file failed; empty when it did not
    unsigned changed = 0;  // changed_part bits: what changed, or would
    // For a file that did not fail: its header and date before the edit
    // and after it (or as they would be), and the texts cut to fit.
    pic2_header before{};
    pic2_header after{};
    file_time date_before{};
    file_time date_after{};
    text_cuts cuts{};

    bool failed() const { return !error.empty(); }
};

// A file on its way through the steps. Between them it stays open, and
// locked once locked, until close_file_edit.
struct file_edit {
    std::string name;  // as shown and as logged
    int fd = -1;
    file_identity identity;
    file_result result;
    bool written = false;  // the header, or part of it, went to the file
    long got = 0;          // what the header's read gave
    pic2_header as_read{};
    pic2_header block{};  // the header to write
    file_time dated;      // the file's date under the lock
    file_time new_date;
    unsigned header_changed = 0;  // nonzero: the header is to be written
};

// The file failed: its result is only why.
void fail_edit(file_edit& edit, std::string why);

// Each step does its part, or fails the file with the reason its failure
// line gives and returns false; the file then stays open for the close.

// Opens the file at `place`, shown as `name`, for reading and writing; one
// that is no regular file is never opened. What the edit held of the file
// before is let go, but for the room of its texts.
bool open_for_edit(const file_place& place, std::string_view name, file_edit& edit);
// Takes the lock, saying so once while another program holds it and
// waiting for it at most `wait_seconds` (see take_lock).
bool lock_for_edit(file_edit& edit, lock_kind kind, long wait_seconds);
// The file's device and inode, as an undo log keeps them.
bool identify_for_edit(file_edit& edit);
// Reads the header, as far as the file holds it.
bool read_for_edit(file_edit& edit);
// A Pic2 header of 120 bytes or more was read.
bool check_pic2_header(file_edit& edit);
// Under the lock: the name still leads to the file open, whose date, taken
// here, goes with the header read.
bool date_for_edit(file_edit& edit, const file_place& place);

// What the file is to get: the header the caller put in `edit.block`
// (written when `header_changed` is nonzero) and the date `date`;
// `changed` says what the report shows as changed. The result says the
// file before and after.
void plan_change(file_edit& edit, const file_time& date, unsigned header_changed, unsigned changed);

// True when the planned edit is to be written: the file is still open.
bool waits_for_write(const file_edit& edit, bool dry_run);
// Writes the header (when it changes) and the date, and reads the date
// back; with `sync` both are on the disk, with one flush, before it returns.
void write_file_edit(file_edit& edit, bool sync);
// Closes the file, after a write or without one; a failed close after a
// write is the file's failure.
void close_file_edit(file_edit& edit);
