/*
 * Prints the usage text a page at a time, then ends the run.
 */
#include "tvsl/usage.hpp"

#include "console/console.hpp"
#include "console/texts.hpp"
#include "platform/host.hpp"
#include "tvsl/run_end.hpp"

namespace {

constexpr int page_length = 14;

}  // namespace

void show_usage() {
    int count = 0;
    for (const tool_text* line = usage_lines; !line->shift_jis.empty(); ++line) {
        print_line(*line);
        // The prompt comes after the 14th line, even when no line follows it.
        if (++count > page_length - 1) {
            print_bare(text_pager_prompt);
            host_wait_key();
            count = 0;
        }
    }
    end_run(1);
}
