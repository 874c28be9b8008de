// The lock tvsl-set takes on a file, waiting for it with one line said.
#pragma once

#include <string_view>

#include "platform/host.hpp"

// Takes the lock on the file `name` open as `fd`; while another program
// holds it, says so in one line on standard error and waits for it, at
// most `wait_seconds` (host_wait_forever: as long as it is held; 0: not
// at all, and nothing is said). `busy` when it is still held after that.
lock_result take_lock(int fd, lock_kind kind, std::string_view name, long wait_seconds);
// Why a file is left alone when take_lock did not take the lock.
const char* lock_failure_text(lock_result result);
