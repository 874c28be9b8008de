// tvsl-set --undo LOG: the run that wrote the undo log LOG, taken back
// last file first. A file gets its header and date back only while it is
// still the file the run wrote (the same device and inode) and holds the
// header the run wrote, or still the one it found (the run stopped before
// its write): then only its date goes back. Anything else is left alone.
#pragma once

#include "set/options.hpp"

// Returns the exit status: 0 when every file is as before the run, 2 when
// any was left alone or failed, 1 for a log that is not one (nothing is
// touched).
int undo_run(const set_options& options);
