#include "info/options.hpp"

#include <cstring>

const char info_usage[] =
    "Usage: tvsl-info [OPTION]... FILE...\n"
    "Shows what the header of each Pic2 file holds. Reads the first 120 bytes\n"
    "of each file and changes nothing.\n"
    "\n"
    "  --json     one JSON array in UTF-8, an object per file\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "  --         the names after it are files, even when they start with -\n"
    "\n"
    "A name that does not exist is tried as tvsl tries it: with the extension\n"
    ".P2, then ignoring ASCII case.\n"
    "Exit status: 0 when every file was shown, 2 when any file was missing,\n"
    "unreadable, not a regular file or not Pic2, 1 for a usage error.\n";

info_options parse_info_options(int argc, char** argv) {
    info_options options;
    bool names_only = false;
    for (int k = 1; k < argc; ++k) {
        const char* arg = argv[k];
        if (names_only || arg[0] != '-' || arg[1] == '\0') {
            options.files.push_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            names_only = true;
        } else if (std::strcmp(arg, "--json") == 0) {
            options.json = true;
        } else if (std::strcmp(arg, "--help") == 0) {
            if (options.action == info_action::show) options.action = info_action::help;
        } else if (std::strcmp(arg, "--version") == 0) {
            if (options.action == info_action::show) options.action = info_action::version;
        } else {
            options.action = info_action::usage_error;
            options.problem = std::string("tvsl-info: unknown option ") + arg + " (tvsl-info --help lists them)";
            return options;
        }
    }
    if (options.action == info_action::show && options.files.empty()) {
        options.action = info_action::usage_error;
        options.problem = "tvsl-info: no file named (usage: tvsl-info [--json] FILE...)";
    }
    return options;
}
