#include "tvsl/run_end.hpp"

#include "console/console.hpp"

void end_run(int status) { throw run_end{status}; }

void fail(const char* text) {
    print_line(text);
    end_run(255);
}
