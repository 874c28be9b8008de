// Keeps the file a run writes the file it read: the run holds a lock on it
// from before the read until its date is set, so other runs of the tool
// wait, and before each write it checks that nothing else (a program that
// saves a new file under the name, or writes into it) got in meanwhile.
#pragma once

#include <string>

#include "header/block.hpp"
#include "header/put_back.hpp"
#include "platform/host.hpp"

// Takes the lock; while another holds the file, says so in one line and
// waits for it. A failure ends the run.
void lock_or_end_run(int fd, lock_kind kind);

// True when `opened`, just opened by the file's name, is the file `kept`
// leads to, and its first bytes are still the `count_read` bytes of
// `as_read` that the run read from it.
bool still_the_file_read(int opened, int kept, const pic2_header& as_read, long count_read);
// True when `opened` is the file `kept` leads to.
bool same_file_as_kept(int opened, int kept);

// Ends the run: the name no longer leads to the file that was read, or its
// header changed, so nothing more is written.
[[noreturn]] void end_file_changed();

// Ends the run after a header write that failed: its red line, then, when
// the old header or its date could not be put back, one line on standard
// error that says which bytes of the file `name` are new, or that the date
// is.
[[noreturn]] void end_write_failed(const std::string& name, const new_header_bytes& left);
