#include "info/options.hpp"

#include <cstring>

#include "console/shown_text.hpp"
#include "platform/host.hpp"

const char info_usage[] =
    "Usage: tvsl-info [OPTION]... FILE...\n"
    "Shows what the header of each Pic2 file holds. Reads the first 120 bytes\n"
    "of each file and changes nothing.\n"
    "\n"
    "  --json           one JSON array in UTF-8, an object per file\n"
    "  -r, --recursive  for a directory, every regular file below it whose name\n"
    "                   ends in .P2 (any case), in byte order of the names;\n"
    "                   links to directories are not followed\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "  --               the names after it are files, even when they start with -\n"
    "\n"
    "A name that does not exist is tried as tvsl tries it: with the extension\n"
    ".P2, then ignoring ASCII case.\n"
    "Exit status: 0 when every file was shown, 2 when any file was missing,\n"
    "unreadable, not a regular file or not Pic2, or a directory could not be\n"
    "read, 1 for a usage error.\n";

namespace {

bool is_option(const char* arg) { return arg[0] == '-' && arg[1] != '\0'; }

}  // namespace

const char* next_file_name(int argc, char** argv, file_name_walk& walk) {
    while (walk.next < argc) {
        const char* arg = argv[walk.next++];
        if (walk.names_only || !is_option(arg)) return arg;
        if (std::strcmp(arg, "--") == 0) walk.names_only = true;
    }
    return nullptr;
}

info_options parse_info_options(int argc, char** argv) {
    info_options options;
    bool any_file = false;
    for (int k = 1; k < argc; ++k) {
        const char* arg = argv[k];
        if (!is_option(arg)) {
            any_file = true;
        } else if (std::strcmp(arg, "--") == 0) {
            any_file = any_file || k + 1 < argc;
            break;
        } else if (std::strcmp(arg, "--json") == 0) {
            options.json = true;
        } else if (std::strcmp(arg, "-r") == 0 || std::strcmp(arg, "--recursive") == 0) {
            options.recursive = true;
        } else if (std::strcmp(arg, "--help") == 0) {
            if (options.action == info_action::show) options.action = info_action::help;
        } else if (std::strcmp(arg, "--version") == 0) {
            if (options.action == info_action::show) options.action = info_action::version;
        } else {
            options.action = info_action::usage_error;
            // The user's bytes, but no control byte that could steer the terminal.
            options.problem = "tvsl-info: unknown option ";
            append_shown_text(arg, host_console_character, options.problem);
            options.problem += " (tvsl-info --help lists them)";
            return options;
        }
    }
    if (options.action == info_action::show && !any_file) {
        options.action = info_action::usage_error;
        options.problem = "tvsl-info: no file named (usage: tvsl-info [--json] [-r] FILE...)";
    }
    return options;
}
