// What the POSIX host's start takes from its console file.
#pragma once

// Opens the null device on each of standard input, output and error that
// the process was started without, so that no file the run opens later
// takes its place. False when that cannot be done.
bool open_null_on_closed_standard_descriptors();
