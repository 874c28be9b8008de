// How tvsl's run ends before its last step: a step that cannot go on
// throws run_end, and tvsl_main, the one place that catches it, returns
// its status, so every run leaves through the program's main.
#pragma once

#include "console/tool_text.hpp"

struct run_end {
    int status;
};

// Ends the run with `status`.
[[noreturn]] void end_run(int status);
// A failure that ends the run: its red line, then status 255.
[[noreturn]] void fail(const tool_text& text);
// The same for a failure that names what failed between the two parts of
// its text.
[[noreturn]] void fail_naming(const tool_text& before, const tool_text& what, const tool_text& after);
