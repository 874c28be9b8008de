#include "batch/file_edit.hpp"

#include <string>

#include "batch/lock_wait.hpp"
#include "header/p2_walk.hpp"
#include "header/put_back.hpp"
#include "timestamp/true_time.hpp"

namespace {

// After a header write that stopped part way: the old header and the old
// date go back at once, and the reason says whether the file is left half new.
std::string write_failure_text(const file_edit& edit, long written) {
    const new_header_bytes left = put_back_header(edit.fd, edit.as_read, edit.block, written, edit.dated);
    std::string why = "the header could not be written";
    if (left.any) why += ", and the old one could not be put back: " + new_bytes_phrase(left);
    if (!left.date_kept)
        why += left.any ? "; nor could the file's date" : ", and the file's date could not be put back";
    return why;
}

std::int64_t nanoseconds_between(const file_time& a, const file_time& b) {
    return (a.seconds - b.seconds) * 1000000000 + (a.nanoseconds - b.nanoseconds);
}

// A file system keeps a date to its own grain (two seconds on FAT), and
// past the dates it holds it keeps its last one (or its first) instead.
// Empty when the date held is the one asked for, as near as the grain goes.
std::string date_held_failure(const file_time& asked, const file_time& held) {
    constexpr std::int64_t coarsest_grain = 2'000'000'000;
    const std::int64_t off = nanoseconds_between(held, asked);
    if (off > -coarsest_grain && off < coarsest_grain) return {};
    std::string held_text;
    append_jst_time(true_time_in_jst(held.seconds), false, held_text);
    std::string why = off < 0 ? "the file system holds dates up to " : "the file system holds dates from ";
    return why + held_text + "; the date is now " + held_text;
}

// The date set, read back: the report and the undo log say the date the
// file holds, which a file system that cannot hold the one asked for
// makes another.
void check_date_held(file_edit& edit) {
    file_time held;
    if (!host_get_file_time(edit.fd, held)) {
        return fail_edit(edit,
                         with_failure_reason(edit.written ? "the header is written and the file's date set, but "
                                                            "the date cannot be read back"
                                                          : "the file's date is set, but it cannot be read back"));
    }
    std::string why = date_held_failure(edit.new_date, held);
    edit.new_date = held;
    edit.result.date_after = held;
    if (!why.empty()) fail_edit(edit, std::move(why));
}

}  // namespace

void fail_edit(file_edit& edit, std::string why) {
    edit.result = file_result{};
    edit.result.error = std::move(why);
}

bool open_for_edit(const file_place& place, std::string_view name, file_edit& edit) {
    // Field by field, so that the texts' room is kept from file to file;
    // the headers are read or planned before they are used.
    edit.name.assign(name);
    edit.fd = -1;
    edit.identity = file_identity{};
    edit.result.error.clear();
    edit.result.changed = 0;
    edit.result.cuts = text_cuts{};
    edit.written = false;
    edit.got = 0;
    edit.dated = file_time{};
    edit.new_date = file_time{};
    edit.header_changed = 0;
    const look_open opened = host_open_regular_update(place, edit.fd);
    if (opened == look_open::opened) return true;
    edit.fd = -1;
    fail_edit(edit, open_failure_text(opened));
    return false;
}

bool lock_for_edit(file_edit& edit, lock_kind kind, long wait_seconds) {
    const lock_result locked = take_lock(edit.fd, kind, edit.name, wait_seconds);
    if (locked == lock_result::taken) return true;
    fail_edit(edit, lock_failure_text(locked));
    return false;
}

bool identify_for_edit(file_edit& edit) {
    if (host_file_identity(edit.fd, edit.identity)) return true;
    fail_edit(edit, "cannot be opened");
    return false;
}

bool read_for_edit(file_edit& edit) {
    edit.got = read_header(edit.fd, edit.as_read);
    if (edit.got >= 0) return true;
    fail_edit(edit, with_failure_reason("cannot be read"));
    return false;
}

bool check_pic2_header(file_edit& edit) {
    if (!has_pic2_magic(edit.as_read)) {
        fail_edit(edit, "not a Pic2 file");
        return false;
    }
    if (edit.got < static_cast<long>(header_block_size)) {
        fail_edit(edit, "shorter than the 120-byte header");
        return false;
    }
    return true;
}

bool date_for_edit(file_edit& edit, const file_place& place) {
    // Under the lock: another run's edit is either all in or not begun, so
    // the date taken here is the one that goes with the header read.
    if (host_date_if_name_leads_to(place, edit.fd, edit.dated)) return true;
    fail_edit(edit, "the file has changed");
    return false;
}

void plan_change(file_edit& edit, const file_time& date, unsigned header_changed, unsigned changed) {
    edit.new_date = date;
    edit.header_changed = header_changed;
    edit.result.changed = changed;
    edit.result.before = edit.as_read;
    edit.result.after = edit.block;
    edit.result.date_before = edit.dated;
    edit.result.date_after = edit.new_date;
}

bool waits_for_write(const file_edit& edit, bool dry_run) {
    return !dry_run && edit.fd >= 0 && !edit.result.failed() && edit.result.changed != 0;
}

void write_file_edit(file_edit& edit, bool sync) {
    const int fd = edit.fd;
    if (edit.header_changed != 0) {
        // Programs that do not ask for the lock may have written meanwhile.
        pic2_header now;
        if (host_read_at_start(fd, now.data(), now.size()) != edit.got || now != edit.as_read) {
            return fail_edit(edit, "the file has changed");
        }
        const long written = host_write_at_start(fd, edit.block.data(), edit.block.size());
        if (written != static_cast<long>(header_block_size)) {
            edit.written = true;
            return fail_edit(edit, write_failure_text(edit, written));
        }
        edit.written = true;
    }
    // Through the descriptor that wrote: the date can only go to that file.
    if (!host_set_file_time(fd, edit.new_date)) {
        return fail_edit(
            edit, with_failure_reason(edit.written ? "the header is written, but the file's date could not be set"
                                                   : "the file's date could not be set"));
    }
    check_date_held(edit);
    if (edit.result.failed()) return;
    // One flush takes the header and the date to the disk together, before
    // the next file is opened. Until it returns a power loss may keep either
    // of them new; the undo log, on the disk before the write, takes such a
    // file back like any other.
    if (sync && !host_flush(fd)) {
        return fail_edit(edit, edit.written
                                   ? "the header is written and the file's date set, but they could not be flushed "
                                     "to the disk"
                                   : "the file's date is set, but it could not be flushed to the disk");
    }
}

void close_file_edit(file_edit& edit) {
    if (edit.fd < 0) return;
    // Once something is written, a failed close may have lost it; before,
    // the file is as it was and nothing is lost.
    if (!host_close(edit.fd) && edit.written && !edit.result.failed()) {
        fail_edit(edit, "the file could not be closed after the write");
    }
    edit.fd = -1;
}
