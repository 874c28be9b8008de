#include "batch/output.hpp"

#include <charconv>
#include <cstring>

#include "console/shown_text.hpp"
#include "platform/host.hpp"

namespace {

// Reused for every file, so that a long run allocates nothing per file
// once it has grown.
std::string line;

}  // namespace

void print(const char* literal) { host_console_raw(literal, std::strlen(literal)); }

void append_number(std::uint64_t value, std::string& out) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void report_error(const char* program, std::string_view name, const char* why) {
    line.assign(program);
    line.append(": ");
    append_shown_text(name, host_console_character, line);
    line.append(": ");
    line.append(why);
    host_error_line(line.data(), line.size());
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
