// tvsl-info: shows each file's header, one file after another, with one
// read of at most 120 bytes each and nothing written.
#include "info/info_run.hpp"

#include <cstring>
#include <string>

#include "header/p2_name.hpp"
#include "info/file_look.hpp"
#include "info/options.hpp"
#include "info/reports.hpp"
#include "console/shown_text.hpp"
#include "platform/host.hpp"
#include "tvsl_version.hpp"

namespace {

// Reused for every file, so that a long list allocates nothing per file
// once they have grown.
file_look look;
std::string text;

const char* failure_text(look_open result) {
    switch (result) {
        case look_open::missing: return "no such file";
        case look_open::not_regular: return "not a regular file";
        case look_open::denied: return "permission denied";
        default: return "cannot be opened";
    }
}

// A name that exists is used as given; otherwise tvsl's own rule.
look_open open_named(const char* given, int& fd) {
    look.name.assign(given);
    const look_open as_given = host_open_regular_read(given, fd, look.mtime);
    if (as_given != look_open::missing) return as_given;
    look.name = make_p2_name(given, "P2");
    const look_open with_extension = host_open_regular_read_any_case(look.name, fd, look.mtime);
    if (with_extension == look_open::missing) look.name.assign(given);
    return with_extension;
}

// Null when the look succeeded; else why it did not.
const char* take_look(const char* given) {
    int fd = -1;
    const look_open opened = open_named(given, fd);
    if (opened != look_open::opened) return failure_text(opened);
    look.block.fill(0);
    const long got = host_read(fd, look.block.data(), look.block.size());
    // Nothing was written and the bytes are in: a failed close loses nothing.
    host_close(fd);
    if (got < 0) return "cannot be read";
    look.held = static_cast<std::size_t>(got);
    if (!has_pic2_magic(look.block)) return "not a Pic2 file";
    return nullptr;
}

void report_failure(const char* why) {
    text.assign("tvsl-info: ");
    append_shown_text(look.name, host_console_character, text);
    text.append(": ");
    text.append(why);
    host_error_line(text.data(), text.size());
}

void print(const char* literal) { host_console_raw(literal, std::strlen(literal)); }

// Status 0 says that every file was shown: output that did not arrive
// (a full disk, a closed standard output) must not end with it.
int checked_output(int status) {
    std::string why;
    if (host_console_output_kept(why)) return status;
    text.assign("tvsl-info: standard output: ");
    text.append(why);
    host_error_line(text.data(), text.size());
    return 2;
}

void show_text(bool first) {
    text.clear();
    if (!first) text.push_back('\n');
    append_name_line(look.name, text);
    host_console_raw(text.data(), text.size());
    text.clear();
    append_field_lines(look, text);
    host_console_text(text.data(), text.size());
}

}  // namespace

int tvsl_info_main(int argc, char** argv) {
    host_start();
    const info_options options = parse_info_options(argc, argv);
    switch (options.action) {
        case info_action::usage_error:
            host_error_line(options.problem.data(), options.problem.size());
            return 1;
        case info_action::help:
            print(info_usage);
            return checked_output(0);
        case info_action::version:
            print("tvsl-info " TVSL_VERSION "\n");
            return checked_output(0);
        case info_action::show:
            break;
    }
    int status = 0;
    bool first_shown = true;
    bool first_object = true;
    if (options.json) print("[\n");
    file_name_walk walk;
    while (const char* given = next_file_name(argc, argv, walk)) {
        const char* why = take_look(given);
        if (why != nullptr) {
            report_failure(why);
            status = 2;
        }
        if (options.json) {
            text.assign(first_object ? "" : ",\n");
            first_object = false;
            if (why == nullptr) {
                append_json_object(look, text);
            } else {
                append_json_error(look.name, why, text);
            }
            host_console_utf8(text.data(), text.size());
        } else if (why == nullptr) {
            show_text(first_shown);
            first_shown = false;
        }
    }
    if (options.json) print("\n]\n");
    return checked_output(status);
}
