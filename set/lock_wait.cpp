/*
 * Tries a file's lock without waiting, waits with a notice only while it is busy, and words the
 * outcome as a reason.
 */
#include "set/lock_wait.hpp"

#include "batch/output.hpp"

lock_result take_lock(int fd, lock_kind kind, const char* name, long wait_seconds) {
    const lock_result tried = host_try_lock(fd, kind);
    // A lock that fails for another cause is returned at once, since waiting helps only against a
    // holder.
    if (tried != lock_result::busy || wait_seconds == 0) return tried;
    // A wait with nothing said would look like a hang.
    report_error("tvsl-set", name, "another program is using the file; waiting until it is done");
    return host_wait_lock(fd, kind, wait_seconds);
}

const char* lock_failure_text(lock_result result) {
    switch (result) {
        case lock_result::taken: return nullptr;
        case lock_result::busy: return "busy: another program holds its lock";
        default: return "cannot be locked";
    }
}
