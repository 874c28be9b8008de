// How tvsl's run ends before its last step: a step that cannot go on
// throws run_end, and tvsl_main, the one place that catches it, returns
// its status, so every run leaves through the program's main.
#pragma once

struct run_end {
    int status;
};

// Ends the run with `status`.
[[noreturn]] void end_run(int status);
// A failure that ends the run: its red line, then status 255.
[[noreturn]] void fail(const char* text);
