/*
 * Builds the program's failure lines and hands them, without a line end, to the host's error
 * output.
 */
#include "batch/output.hpp"

#include <algorithm>
#include <cstring>

#include "console/shown_text.hpp"
#include "platform/host.hpp"

namespace {

// Reused for every file, so that a long run allocates nothing per file
// once it has grown.
std::string line;

// Replaces what `out` held but keeps its storage, which is what lets report_error reuse one
// string. Only `name` goes through append_shown_text; `subject` and `why` are added as they stand.
void append_failure(std::string_view subject, std::string_view name, std::string_view why, std::string& out) {
    out.assign(batch_program());
    out.append(": ");
    out.append(subject);
    append_shown_text(name, host_console_character, out);
    out.append(": ");
    out.append(why);
}

}  // namespace

void print(const char* literal) { host_console_raw(literal, std::strlen(literal)); }

std::string program_line(std::string_view what) {
    std::string out(batch_program());
    out.append(": ");
    out.append(what);
    return out;
}

std::string failure_line(std::string_view subject, std::string_view name, std::string_view why) {
    std::string out;
    append_failure(subject, name, why, out);
    return out;
}

void say_failure(std::string_view text) { host_error_line(text.data(), text.size()); }

void say_out_of_memory() {
    constexpr std::string_view what = ": out of memory";
    char text[64 + what.size()];
    const char* name = batch_program();
    // Cuts a long name to the 64 bytes left beside the 15 of the message, so the copies stay
    // inside `text`.
    const std::size_t name_size = std::min(std::strlen(name), sizeof text - what.size());
    std::memcpy(text, name, name_size);
    std::memcpy(text + name_size, what.data(), what.size());
    host_error_line(text, name_size + what.size());
}

void report_error(std::string_view name, std::string_view why) {
    // `line` is shared by all calls, so two threads must not report at once.
    append_failure("", name, why, line);
    say_failure(line);
}
