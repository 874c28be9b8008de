/*
 * Guards a run's file against other programs: takes the lock, compares the file behind the name
 * with the one that was read, and ends the run when that file changed or a write failed.
 */
#include "tvsl/file_guard.hpp"

#include "console/console.hpp"
#include "console/shown_text.hpp"
#include "console/texts.hpp"
#include "tvsl/run_end.hpp"

void lock_or_end_run(int fd, lock_kind kind) {
    lock_result result = host_try_lock(fd, kind);
    if (result == lock_result::busy) {
        // A wait with nothing said would look like a hang.
        print_line(text_lock_wait);
        // A person sees the line and may end the wait with Ctrl-C.
        result = host_wait_lock(fd, kind, host_wait_forever);
    }
    // Catches a first try that failed outright as well as a wait that did.
    if (result != lock_result::taken) fail(text_fail_lock);
}

bool same_file_as_kept(int opened, int kept) { return opened >= 0 && host_same_file(opened, kept); }

bool still_the_file_read(int opened, int kept, const pic2_header& as_read, long count_read) {
    if (!same_file_as_kept(opened, kept)) return false;
    pic2_header now{};
    const long count_now = host_read_at_start(kept, now.data(), now.size());
    // The count is compared too: `now` starts zeroed, so a file cut short could otherwise match
    // where the lost bytes were zero.
    return count_now == count_read && now == as_read;
}

void end_file_changed() { fail(text_fail_changed); }

void end_write_failed(const std::string& name, const new_header_bytes& left) {
    print_line(text_fail_writing);
    // Left out when the old header and the date are both back in place.
    if (left.any || !left.date_kept) {
        std::string line = "tvsl: ";
        append_shown_text(name, host_console_character, line);
        line += left.any ? ": the old header could not be put back: " + new_bytes_phrase(left)
                         : ": the file's date could not be put back";
        if (left.any && !left.date_kept) line += "; nor could the file's date";
        host_error_line(line.data(), line.size());
    }
    end_run(255);
}
