#include "batch/output.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "console/shown_text.hpp"
#include "platform/host.hpp"

namespace {

// Reused for every file, so that a long run allocates nothing per file
// once it has grown.
std::string line;

const char* program_name = "";

void append_failure(std::string_view subject, std::string_view name, std::string_view why, std::string& out) {
    out.assign(program_name);
    out.append(": ");
    out.append(subject);
    append_shown_text(name, host_console_character, out);
    out.append(": ");
    out.append(why);
}

}  // namespace

void print(const char* literal) { host_console_raw(literal, std::strlen(literal)); }

void append_number(std::uint64_t value, std::string& out) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void name_batch_program(const char* name) { program_name = name; }

const char* batch_program() { return program_name; }

std::string program_line(std::string_view what) {
    std::string out(program_name);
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
    const std::size_t name_size = std::min(std::strlen(program_name), sizeof text - what.size());
    std::memcpy(text, program_name, name_size);
    std::memcpy(text + name_size, what.data(), what.size());
    host_error_line(text, name_size + what.size());
}

void report_error(std::string_view name, std::string_view why) {
    append_failure("", name, why, line);
    say_failure(line);
}

void append_json_name(std::string_view name, std::string& out) {
    out.append("{\"file\": \"");
    append_json_from_utf8(name, out);
    out.push_back('"');
    if (is_utf8(name)) return;
    out.append(", \"file_hex\": \"");
    append_hex(name, out);
    out.push_back('"');
}
