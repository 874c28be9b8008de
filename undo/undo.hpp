// tvsl-set --undo LOG: the run that wrote the undo log LOG, taken back
// last file first. A file gets its header and date back only while it is
// still the file the run wrote (the same device and inode) and holds the
// header the run wrote, or still the one it found (the run stopped before
// its write): then only its date goes back. Anything else is left alone.
#pragma once

#include <string>

// What the undo is asked: the log, and how the run goes.
struct undo_request {
    std::string log;
    bool dry_run = false;
    bool json = false;
    bool sync = false;
    long wait_seconds = 0;  // for a file another program holds locked
};

// Returns the exit status: 0 when every file is as before the run, 2 when
// any was left alone or failed, 1 for a log that is not one (nothing is
// touched).
int undo_run(const undo_request& request);
