/*
 * Tries the lock once, and only when that is busy and a wait is allowed says so and waits; any
 * other result, a failure included, goes straight back to the caller.
 */
#include "batch/lock_wait.hpp"

#include "batch/output.hpp"

lock_result take_lock(int fd, lock_kind kind, std::string_view name, long wait_seconds) {
    const lock_result tried = host_try_lock(fd, kind);
    if (tried != lock_result::busy || wait_seconds == 0) return tried;
    // A wait with nothing said would look like a hang.
    report_error(name, "another program is using the file; waiting until it is done");
    return host_wait_lock(fd, kind, wait_seconds);
}

const char* lock_failure_text(lock_result result) {
    return result == lock_result::busy ? "busy: another program holds its lock" : "cannot be locked";
}
