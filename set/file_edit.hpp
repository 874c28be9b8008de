// One file of a batch, with every guarantee of tvsl's own run: only a
// regular Pic2 file of 120 bytes or more, locked from the first read to
// its date, checked just before the write to be the file read with the
// header read, written with one write of the 120 bytes, then dated.
#pragma once

#include "header/p2_walk.hpp"
#include "platform/host.hpp"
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
// written.
file_result edit_file(const file_place& place, const char* name, const edit_plan& plan, bool dry_run);

// Takes the lock on the file `name` open as `fd`; while another program
// holds it, says so in one line on standard error and waits for it, at
// most `wait_seconds` (host_wait_forever: as long as it is held; 0: not
// at all, and nothing is said). `busy` when it is still held after that.
lock_result take_lock(int fd, lock_kind kind, const char* name, long wait_seconds);
// Why a file is left alone after take_lock; null when the lock was taken.
const char* lock_failure_text(lock_result result);
