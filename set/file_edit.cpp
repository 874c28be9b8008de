#include "set/file_edit.hpp"

#include <string>

#include "header/block.hpp"
#include "header/p2_walk.hpp"
#include "header/put_back.hpp"
#include "set/lock_wait.hpp"
#include "timestamp/dos_stamp.hpp"
#include "timestamp/true_time.hpp"

namespace {

// The file's date after the edit: from the header's stamp as tvsl sets it,
// the date it had, or a table's second (which the date it had may fall in).
file_time date_after(const edit_plan& plan, const pic2_header& block, const file_time& dated) {
    switch (plan.file_date) {
        case file_date_choice::keep: return dated;
        case file_date_choice::fixed:
            return dated.seconds == plan.fixed_file_date ? dated : file_time{plan.fixed_file_date, 0};
        case file_date_choice::from_stamp: break;
    }
    return file_time{mtime_set_from_stamp(get_u32(block, header_offset::time_stamp)), 0};
}

void fail(open_file_edit& edit, const char* why) { edit.result = file_result{why, 0}; }

// Lives until the next file's edit, by when its report is out.
std::string kept_why;

// After a header write that stopped part way: the old header and the old
// date go back at once, and the reason says whether the file is left half new.
const char* write_failure_text(const open_file_edit& edit, long written) {
    const new_header_bytes left = put_back_header(edit.fd, edit.as_read, edit.block, written, edit.dated);
    kept_why = "the header could not be written";
    if (left.any) kept_why += ", and the old one could not be put back: " + new_bytes_phrase(left);
    if (!left.date_kept)
        kept_why += left.any ? "; nor could the file's date" : ", and the file's date could not be put back";
    return kept_why.c_str();
}

std::int64_t nanoseconds_between(const file_time& a, const file_time& b) {
    return (a.seconds - b.seconds) * 1000000000 + (a.nanoseconds - b.nanoseconds);
}

// A file system keeps a date to its own grain (two seconds on FAT), and
// past the dates it holds it keeps its last one (or its first) instead.
// Null when the date held is the one asked for, as near as the grain goes.
const char* date_held_failure(const file_time& asked, const file_time& held) {
    constexpr std::int64_t coarsest_grain = 2'000'000'000;
    const std::int64_t off = nanoseconds_between(held, asked);
    if (off > -coarsest_grain && off < coarsest_grain) return nullptr;
    std::string held_text;
    append_jst_time(true_time_in_jst(held.seconds), false, held_text);
    kept_why = off < 0 ? "the file system holds dates up to " : "the file system holds dates from ";
    kept_why += held_text + "; the date is now " + held_text;
    return kept_why.c_str();
}

// The date set, read back: the report and the undo log say the date the
// file holds, which a file system that cannot hold the one asked for
// makes another.
void check_date_held(open_file_edit& edit) {
    file_time held;
    if (!host_get_file_time(edit.fd, held)) {
        return fail(edit,
                    with_failure_reason(edit.written ? "the header is written and the file's date set, but the date "
                                                       "cannot be read back"
                                                     : "the file's date is set, but it cannot be read back"));
    }
    const char* why = date_held_failure(edit.new_date, held);
    edit.new_date = held;
    edit.result.date_after = held;
    if (why != nullptr) fail(edit, why);
}

}  // namespace

bool open_for_edit(const file_place& place, const char* name, open_file_edit& edit) {
    // The name's storage is kept from file to file.
    std::string storage = std::move(edit.name);
    edit = open_file_edit{};
    edit.name = std::move(storage);
    edit.name.assign(name);
    const look_open opened = host_open_regular_update(place, edit.fd);
    if (opened != look_open::opened) {
        edit.fd = -1;
        fail(edit, open_failure_text(opened));
        return false;
    }
    return true;
}

// The steps from the lock to the plan, on a file open for reading and
// writing; the lock goes with the descriptor's close.
const edit_plan* plan_for_file(const edit_plan& run_plan, const char* name, const char*& why) {
    // Lives for the run, so that its texts' room is reused file after file;
    // a file's plan is done with before the next file's is made.
    static edit_plan for_this_file;
    why = nullptr;
    if (!run_plan.from_path.any()) return &run_plan;
    for_this_file = run_plan;
    why = fill_path_texts(name, for_this_file);
    return why == nullptr ? &for_this_file : nullptr;
}

void plan_file_edit(open_file_edit& edit, const file_place& place, const edit_plan& plan, bool dry_run, bool locked) {
    const char* name = edit.name.c_str();
    if (!locked) {
        const lock_kind kind = dry_run ? lock_kind::shared : lock_kind::exclusive;
        if (const char* why = lock_failure_text(take_lock(edit.fd, kind, name, plan.wait_seconds)))
            return fail(edit, why);
    }
    edit.got = read_header(edit.fd, edit.as_read);
    if (edit.got < 0) return fail(edit, with_failure_reason("cannot be read"));
    if (!has_pic2_magic(edit.as_read)) return fail(edit, "not a Pic2 file");
    if (edit.got < static_cast<long>(header_block_size)) return fail(edit, "shorter than the 120-byte header");
    // Under the lock: another run's edit is either all in or not begun, so
    // the date taken here is the one that goes with the header read.
    if (!host_date_if_name_leads_to(place, edit.fd, edit.dated)) return fail(edit, "the file has changed");

    edit.block = edit.as_read;
    if (!apply_edit_plan(plan, edit.block, edit.dated.seconds))
        return fail(edit, "its date does not fit in the time stamp");
    edit.new_date = date_after(plan, edit.block, edit.dated);
    edit.header_changed = header_changes(edit.as_read, edit.block, plan.touched);
    edit.result.changed = edit.header_changed | (edit.new_date == edit.dated ? 0u : changed_file_date);
    edit.result.before = edit.as_read;
    edit.result.after = edit.block;
    edit.result.date_before = edit.dated;
    edit.result.date_after = edit.new_date;
    edit.result.cuts = plan.cuts;
}

bool waits_for_write(const open_file_edit& edit, bool dry_run) {
    return !dry_run && edit.fd >= 0 && edit.result.error == nullptr && edit.result.changed != 0;
}

void write_file_edit(open_file_edit& edit, bool sync) {
    const int fd = edit.fd;
    if (edit.header_changed != 0) {
        // Programs that do not ask for the lock may have written meanwhile.
        pic2_header now;
        if (host_read_at_start(fd, now.data(), now.size()) != edit.got || now != edit.as_read) {
            return fail(edit, "the file has changed");
        }
        const long written = host_write_at_start(fd, edit.block.data(), edit.block.size());
        if (written != static_cast<long>(header_block_size)) {
            edit.written = true;
            return fail(edit, write_failure_text(edit, written));
        }
        edit.written = true;
        // The header on the disk before the date: a power loss never leaves
        // the new date on the old header.
        if (sync && !host_flush_data(fd))
            return fail(edit, "the header is written, but it could not be flushed to the disk");
    }
    // Through the descriptor that wrote: the date can only go to that file.
    if (!host_set_file_time(fd, edit.new_date)) {
        return fail(edit,
                    with_failure_reason(edit.written ? "the header is written, but the file's date could not be set"
                                                     : "the file's date could not be set"));
    }
    check_date_held(edit);
    if (edit.result.error != nullptr) return;
    if (sync && !host_flush(fd)) return fail(edit, "the file's date is set, but it could not be flushed to the disk");
}

void close_file_edit(open_file_edit& edit) {
    if (edit.fd < 0) return;
    // Once something is written, a failed close may have lost it; before,
    // the file is as it was and nothing is lost.
    if (!host_close(edit.fd) && edit.written && edit.result.error == nullptr) {
        edit.result = file_result{"the file could not be closed after the write", 0};
    }
    edit.fd = -1;
}

file_result edit_file(const file_place& place, const char* name, const edit_plan& run_plan, bool dry_run, bool sync) {
    const char* why = nullptr;
    const edit_plan* plan = plan_for_file(run_plan, name, why);
    if (plan == nullptr) return file_result{why};
    static open_file_edit edit;
    if (!open_for_edit(place, name, edit)) return edit.result;
    plan_file_edit(edit, place, *plan, dry_run);
    if (waits_for_write(edit, dry_run)) write_file_edit(edit, sync);
    close_file_edit(edit);
    return edit.result;
}
