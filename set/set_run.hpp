#pragma once

// Edits every file named; returns the exit status (0, 1 or 2).
int tvsl_set_main(int argc, char** argv);
