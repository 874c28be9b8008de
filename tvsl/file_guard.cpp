#include "tvsl/file_guard.hpp"

#include "console/console.hpp"
#include "console/texts.hpp"
#include "tvsl/run_end.hpp"

void lock_or_end_run(int fd, lock_kind kind) {
    lock_result result = host_try_lock(fd, kind);
    if (result == lock_result::busy) {
        // A wait with nothing said would look like a hang.
        print_line(text_lock_wait);
        result = host_wait_lock(fd, kind) ? lock_result::taken : lock_result::failed;
    }
    if (result != lock_result::taken) fail(text_fail_lock);
}

bool same_file_as_kept(int opened, int kept) { return opened >= 0 && host_same_file(opened, kept); }

bool still_the_file_read(int opened, int kept, const pic2_header& as_read, long count_read) {
    if (!same_file_as_kept(opened, kept)) return false;
    pic2_header now{};
    const long count_now = host_read_at_start(kept, now.data(), now.size());
    return count_now == count_read && now == as_read;
}

void end_file_changed() { fail(text_fail_changed); }
