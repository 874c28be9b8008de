/*
 * Both failure functions print their line before end_run throws, so the message is out before the
 * stack unwinds.
 */
#include "tvsl/run_end.hpp"

#include <string>

#include "console/console.hpp"

void end_run(int status) { throw run_end{status}; }

void fail(const tool_text& text) {
    print_line(text);
    end_run(255);
}

void fail_naming(const tool_text& before, const tool_text& what, const tool_text& after) {
    // Each encoding is joined on its own, for print_line gets both.
    const std::string shift_jis = std::string(before.shift_jis).append(what.shift_jis).append(after.shift_jis);
    const std::string utf8 = std::string(before.utf8).append(what.utf8).append(after.utf8);
    fail(tool_text{shift_jis, utf8});
}
