// A file of tvsl-set's run: the run's edit plan applied to it through the
// steps of batch/file_edit.hpp, at once or (in a logged group) step by
// step, with its record written between its plan and its write.
#pragma once

#include <string>
#include <string_view>

#include "batch/file_edit.hpp"
#include "set/edit_plan.hpp"

// Edits the file at `place`, shown as `name`, as the plan says, the texts
// made from its path filled in first from `name`; with `dry_run` finds out
// what would change and writes nothing. A file that needs no change is not
// written. With `sync` the header and the date are on the disk before it
// returns. The result lasts until the next file's.
const file_result& edit_file(const file_place& place, std::string_view name, const edit_plan& plan, bool dry_run,
                             bool sync);

// The plan for the file shown as `name`: the run's, or a copy with the
// texts made from its path, which lasts until the next file's. Null, with
// the reason in `why`, when those texts cannot be made.
const edit_plan* plan_for_file(const edit_plan& run_plan, std::string_view name, std::string& why);
// On a file open_for_edit opened at `place`: locks it (shared for a dry
// run; unless `locked` says that the caller has), reads it and plans its
// edit.
void plan_file_edit(file_edit& edit, const file_place& place, const edit_plan& plan, bool dry_run, bool locked = false);
