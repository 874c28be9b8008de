#include "console/console.hpp"

#include <string_view>

#include "console/shown_text.hpp"
#include "platform/host.hpp"

namespace {

// A colour sequence: ESC "[", parameter bytes, and the final byte "m".
// No byte of a Shift-JIS double-byte character or of a UTF-8 one is ESC, so
// the texts can be read byte by byte. The length of the sequence at `at`
// of `text`, 0 when there is none.
std::size_t colour_sequence_at(std::string_view text, std::size_t at) {
    if (text.compare(at, 2, "\033[") != 0) return 0;
    std::size_t i = at + 2;
    while (i < text.size() && text[i] >= 0x30 && text[i] <= 0x3F) ++i;
    return i < text.size() && text[i] == 'm' ? i + 1 - at : 0;
}

// The next colour sequence at or after `from`: its place, and its length
// in `length`; the text's size and 0 when there is none.
std::size_t next_colour_sequence(std::string_view text, std::size_t from, std::size_t& length) {
    for (std::size_t at = text.find('\033', from); at != std::string_view::npos; at = text.find('\033', at + 1)) {
        length = colour_sequence_at(text, at);
        if (length > 0) return at;
    }
    length = 0;
    return text.size();
}

void write_part(std::string_view shift_jis, std::string_view utf8) {
    if (!shift_jis.empty()) host_console_own_text(shift_jis.data(), shift_jis.size(), utf8.data(), utf8.size());
}

// With NO_COLOR the colour sequences are left out and every other byte,
// the cursor's movements included, is written as it is. Both forms hold
// the same sequences in the same order, so they are cut at once, and the
// parts between them are each other's forms.
void write_text(const tool_text& text) {
    if (host_colour_wanted()) {
        write_part(text.shift_jis, text.utf8);
        return;
    }
    std::size_t sjis_at = 0;
    std::size_t utf8_at = 0;
    for (;;) {
        std::size_t sjis_length = 0;
        std::size_t utf8_length = 0;
        const std::size_t sjis_sequence = next_colour_sequence(text.shift_jis, sjis_at, sjis_length);
        const std::size_t utf8_sequence = next_colour_sequence(text.utf8, utf8_at, utf8_length);
        write_part(text.shift_jis.substr(sjis_at, sjis_sequence - sjis_at),
                   text.utf8.substr(utf8_at, utf8_sequence - utf8_at));
        if (sjis_length == 0) return;
        sjis_at = sjis_sequence + sjis_length;
        utf8_at = utf8_sequence + utf8_length;
    }
}

const tool_text line_end = ascii_tool_text("\033[m\n");

}  // namespace

void print_line(const tool_text& text) {
    write_text(text);
    write_text(line_end);
}

void print_name_line(const std::string& name) {
    std::string shown;
    append_shown_text(name, host_console_character, shown);
    host_console_raw(shown.data(), shown.size());
    write_text(line_end);
}

void print_bare(const tool_text& text) { write_text(text); }

int status_after_output(const char* program, int status) {
    std::string why;
    if (host_console_output_kept(why)) return status;
    const std::string line = std::string(program) + ": standard output: " + why;
    host_error_line(line.data(), line.size());
    return 2;
}
