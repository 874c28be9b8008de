#include "set/file_edit.hpp"

#include <string>

#include "header/block.hpp"
#include "header/p2_walk.hpp"
#include "header/put_back.hpp"
#include "set/lock_wait.hpp"
#include "timestamp/dos_stamp.hpp"

namespace {

// What the edit of a file open for update came to: its result, and whether
// anything reached the file, which decides what a failed close means.
struct edit_outcome {
    file_result result;
    bool written = false;  // the header, or part of it, went to the file
};

// The file's date after the edit: from the header's stamp as tvsl sets it,
// or the date it had.
file_time date_after(const edit_plan& plan, const pic2_header& block, const file_time& dated) {
    if (plan.file_date == file_date_choice::keep) return dated;
    return file_time{mtime_set_from_stamp(get_u32(block, header_offset::time_stamp)), 0};
}

// The outcome of an edit that failed for `why`.
edit_outcome edit_failure(const char* why, bool written = false) {
    edit_outcome edit;
    edit.result.error = why;
    edit.written = written;
    return edit;
}

// After a header write that stopped part way: the old header goes back at
// once, and the reason says whether the file is left half new.
const char* write_failure_text(int fd, const pic2_header& old, const pic2_header& block, long written) {
    const new_header_bytes left = put_back_header(fd, old, block, written);
    if (!left.any) return "the header could not be written";
    // Lives until the next file's edit, by when its report is out.
    static std::string why;
    why = "the header could not be written, and the old one could not be put back: " + new_bytes_phrase(left);
    return why.c_str();
}

// The steps from the lock to the date, on a file open for reading and
// writing; the lock goes with the descriptor's close.
edit_outcome edit_open_file(int fd, const file_place& place, const char* name, const edit_plan& plan, bool dry_run) {
    const lock_result locked = take_lock(fd, dry_run ? lock_kind::shared : lock_kind::exclusive, name, plan.wait_seconds);
    if (const char* why = lock_failure_text(locked)) return edit_failure(why);
    pic2_header as_read;
    const long got = read_header(fd, as_read);
    if (got < 0) return edit_failure(with_failure_reason("cannot be read"));
    if (!has_pic2_magic(as_read)) return edit_failure("not a Pic2 file");
    if (got < static_cast<long>(header_block_size)) return edit_failure("shorter than the 120-byte header");
    // Under the lock: another run's edit is either all in or not begun, so
    // the date taken here is the one that goes with the header read.
    file_time dated;
    if (!host_date_if_name_leads_to(place, fd, dated)) return edit_failure("the file has changed");

    pic2_header block = as_read;
    if (!apply_edit_plan(plan, block, dated.seconds)) return edit_failure("its date does not fit in the time stamp");
    const file_time new_date = date_after(plan, block, dated);
    edit_outcome edit;
    const unsigned header_changed = header_changes(as_read, block, plan.touched);
    edit.result.changed = header_changed | (new_date == dated ? 0u : changed_file_date);
    edit.result.before = as_read;
    edit.result.after = block;
    edit.result.date_before = dated;
    edit.result.date_after = new_date;
    edit.result.cuts = plan.cuts;
    if (dry_run || edit.result.changed == 0) return edit;

    if (header_changed != 0) {
        // Programs that do not ask for the lock may have written meanwhile.
        pic2_header now;
        if (host_read_at_start(fd, now.data(), now.size()) != got || now != as_read) {
            return edit_failure("the file has changed");
        }
        const long written = host_write_at_start(fd, block.data(), block.size());
        if (written != static_cast<long>(header_block_size)) {
            return edit_failure(write_failure_text(fd, as_read, block, written), true);
        }
        edit.written = true;
    }
    // Through the descriptor that wrote: the date can only go to that file.
    if (!host_set_file_time(fd, new_date)) {
        return edit_failure(with_failure_reason(edit.written ? "the header is written, but the file's date could not be set"
                                                             : "the file's date could not be set"),
                            edit.written);
    }
    return edit;
}

}  // namespace

file_result edit_file(const file_place& place, const char* name, const edit_plan& run_plan, bool dry_run) {
    // Lives for the run, so that its texts' room is reused file after file.
    static edit_plan for_this_file;
    const edit_plan* chosen = &run_plan;
    if (run_plan.from_path.any()) {
        for_this_file = run_plan;
        if (const char* why = fill_path_texts(name, for_this_file)) return file_result{why};
        chosen = &for_this_file;
    }
    const edit_plan& plan = *chosen;
    int fd = -1;
    const look_open opened = host_open_regular_update(place, fd);
    if (opened != look_open::opened) return file_result{open_failure_text(opened)};
    const edit_outcome edit = edit_open_file(fd, place, name, plan, dry_run);
    // Once something is written, a failed close may have lost it; before,
    // the file is as it was and nothing is lost.
    if (!host_close(fd) && edit.written && edit.result.error == nullptr) {
        return file_result{"the file could not be closed after the write"};
    }
    return edit.result;
}
