/*
 * Locks a file or fails the run, and tells whether a file opened again is still the one read
 * before.
 */
#include "header/file_guard.hpp"

#include "console/console.hpp"
#include "console/texts.hpp"

void lock_or_end_run(int fd, lock_kind kind) {
    if (!host_lock(fd, kind)) fail(text_fail_lock);
}

bool same_file_as_kept(int opened, int kept) { return opened >= 0 && host_same_file(opened, kept); }

bool still_the_file_read(int opened, int kept, const pic2_header& as_read, long count_read) {
    if (!same_file_as_kept(opened, kept)) return false;
    pic2_header now{};
    const long count_now = host_read_at_start(kept, now.data(), now.size());
    // The counts are compared too, since a shortened file's missing bytes are zeros in now and
    // could match real zeros.
    return count_now == count_read && now == as_read;
}

void end_file_changed() { fail(text_fail_changed); }
