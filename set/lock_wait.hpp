// The lock tvsl-set takes on a file, waiting for it with one line said.
#pragma once

#include "platform/host.hpp"

// Takes the lock on the file `name` open as `fd`; while another program
// holds it, says so in one line on standard error and waits for it, at
// most `wait_seconds` (host_wait_forever: as long as it is held; 0: not
// at all, and nothing is said). `busy` when it is still held after that.
lock_result take_lock(int fd, lock_kind kind, const char* name, long wait_seconds);
// Why a file is left alone after take_lock; null when the lock was taken.
const char* lock_failure_text(lock_result result);
