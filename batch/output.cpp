#include "batch/output.hpp"

#include <cstring>

#include "console/shown_text.hpp"
#include "platform/host.hpp"

namespace {

// Reused for every file, so that a long run allocates nothing per file
// once it has grown.
std::string line;

}  // namespace

void print(const char* literal) { host_console_raw(literal, std::strlen(literal)); }

void report_error(const char* program, std::string_view name, const char* why) {
    line.assign(program);
    line.append(": ");
    append_shown_text(name, host_console_character, line);
    line.append(": ");
    line.append(why);
    host_error_line(line.data(), line.size());
}
