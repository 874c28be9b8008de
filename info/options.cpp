#include "info/options.hpp"

#include <cstring>

#include "batch/command_line.hpp"
#include "console/shown_text.hpp"
#include "platform/host.hpp"

const char info_program_name[] = "tvsl-info";

const char info_usage[] =
    "Usage: tvsl-info [OPTION]... FILE...\n"
    "Shows what the header of each Pic2 file holds. Reads the first 120 bytes\n"
    "of each file and changes nothing.\n"
    "\n"
    "  --json           one JSON array in UTF-8, an object per file\n"
    "  --csv            one CSV table (RFC 4180) in UTF-8, a header row and a row\n"
    "                   per file, its columns the keys of --json; not with --json\n"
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

// tvsl-info's own option beside the common ones.
enum : int { csv_option = 1 };

constexpr option_entry own_options[] = {
    {"--csv", csv_option, false},
};

}  // namespace

const char* next_file_name(int argc, char** argv, file_name_walk& walk) {
    return next_name(argc, argv, walk, own_options);
}

info_options parse_info_options(int argc, char** argv) {
    info_options options;
    const bool any_file = walk_options(argc, argv, [&](int& k) {
        const char* arg = argv[k];
        // No option of tvsl-info takes a value: "--json=x" is none of them.
        const option_entry* entry = find_option(own_options, arg);
        if (entry == nullptr || std::strchr(arg, '=') != nullptr) {
            options.action = info_action::usage_error;
            // The user's bytes, but no control byte that could steer the terminal.
            options.problem = "tvsl-info: unknown option ";
            append_shown_text(arg, host_console_character, options.problem);
            options.problem += " (tvsl-info --help lists them)";
            return false;
        }
        if (entry->id == csv_option) {
            options.csv = true;
        } else {
            take_common_option(entry->id, options, info_action::show);
        }
        return true;
    });
    if (options.action == info_action::show && options.json && options.csv) {
        options.action = info_action::usage_error;
        options.problem = "tvsl-info: --csv and --json cannot be given together";
    } else if (options.action == info_action::show && !any_file) {
        options.action = info_action::usage_error;
        options.problem = "tvsl-info: no file named (usage: tvsl-info [--json | --csv] [-r] FILE...)";
    }
    return options;
}
