#include "set/lock_wait.hpp"

#include "batch/output.hpp"

bool take_lock(int fd, lock_kind kind, const char* name) {
    const lock_result tried = host_try_lock(fd, kind);
    if (tried != lock_result::busy) return tried == lock_result::taken;
    // A wait with nothing said would look like a hang.
    report_error("tvsl-set", name, "another program is using the file; waiting until it is done");
    return host_wait_lock(fd, kind);
}
