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
