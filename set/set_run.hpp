#pragma once

// Edits every file named; returns the exit status (0, 1 or 2, or the
// status of a signal that ended the run between two files).
int tvsl_set_main(int argc, char** argv);
