#include "console/console.hpp"

#include <cstring>

#include "console/shown_text.hpp"
#include "platform/host.hpp"

namespace {

// A colour sequence: ESC "[", parameter bytes, and the final byte "m".
// No byte of a Shift-JIS double-byte character is ESC, so the texts can be
// read byte by byte. The length of the sequence at `at`, 0 when there is none.
std::size_t colour_sequence_at(const char* at) {
    if (at[0] != '\033' || at[1] != '[') return 0;
    std::size_t i = 2;
    while (at[i] >= 0x30 && at[i] <= 0x3F) ++i;
    return at[i] == 'm' ? i + 1 : 0;
}

// With NO_COLOR the colour sequences are left out and every other byte,
// the cursor's movements included, is written as it is.
void write_text(const char* text) {
    if (host_colour_wanted()) {
        host_console_text(text, std::strlen(text));
        return;
    }
    const char* run = text;
    for (const char* p = text; *p != '\0';) {
        const std::size_t sequence = colour_sequence_at(p);
        if (sequence == 0) {
            ++p;
            continue;
        }
        if (p > run) host_console_text(run, static_cast<std::size_t>(p - run));
        p += sequence;
        run = p;
    }
    const std::size_t rest = std::strlen(run);
    if (rest > 0) host_console_text(run, rest);
}

}  // namespace

void print_line(const char* text) {
    write_text(text);
    write_text("\033[m\n");
}

void print_name_line(const std::string& name) {
    std::string shown;
    append_shown_text(name, host_console_character, shown);
    host_console_raw(shown.data(), shown.size());
    write_text("\033[m\n");
}

void print_bare(const char* text) { write_text(text); }

int status_after_output(const char* program, int status) {
    std::string why;
    if (host_console_output_kept(why)) return status;
    const std::string line = std::string(program) + ": standard output: " + why;
    host_error_line(line.data(), line.size());
    return 2;
}
