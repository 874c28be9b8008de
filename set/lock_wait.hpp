// The lock tvsl-set takes on a file, waiting for it with one line said.
#pragma once

#include "platform/host.hpp"

// Takes the lock on the file `name` open as `fd`; while another program
// holds it, says so in one line on standard error and waits. False when
// the lock cannot be had.
bool take_lock(int fd, lock_kind kind, const char* name);
