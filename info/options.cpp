/*
 * Turns the command line into one info_options value and, in a separate pass, hands out the file
 * names on it. Both passes read arguments against the same option table, so they agree on what is
 * an option and what is a name. The parser only records flags while it walks; the rules that need
 * the whole line, such as clashing outputs or no file named, are checked after the walk, and only
 * while the action is still to show files. An error is returned as an action with its message, and
 * nothing is printed here.
 */
#include "info/options.hpp"

#include <cstring>

#include "batch/command_line.hpp"
#include "console/shown_text.hpp"
#include "platform/host.hpp"

const char info_short_usage[] = "tvsl-info [--json | --csv [--bom] | --xlsx] [-r] FILE...";
const char info_program_name[] = "tvsl-info";

const char info_usage[] =
    "Usage: tvsl-info [OPTION]... FILE...\n"
    "Shows what the header of each Pic2 file holds. Reads the first 120 bytes\n"
    "of each file and changes nothing.\n"
    "\n"
    "  --json           one JSON array in UTF-8, an object per file\n"
    "  --csv            one CSV table (RFC 4180) in UTF-8, a header row and a row\n"
    "                   per file, its columns the keys of --json; not with --json.\n"
    "                   A cell that starts with = + - @ or ' gets a ' first, so\n"
    "                   that a spreadsheet takes no cell for a formula\n"
    "  --bom            with --csv: start with the UTF-8 byte-order mark, without\n"
    "                   which Excel reads the table in the system's code page\n"
    "  --xlsx           one workbook (.xlsx) of the same table, every cell a text\n"
    "                   that a spreadsheet shows as it is; to a file or a pipe,\n"
    "                   never a terminal; not with --json or --csv\n"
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

// tvsl-info's own options beside the common ones.
enum : int { csv_option = 1, bom_option, xlsx_option };

// Both passes use this table. An entry added here also needs its own branch in parse_info_options,
// or its id falls through to take_common_option.
constexpr option_entry own_options[] = {
    {"--csv", csv_option, false},
    {"--bom", bom_option, false},
    {"--xlsx", xlsx_option, false},
};

// Null when the options ask for one output at most; else why not.
const char* conflict_of_outputs(const info_options& options) {
    // The first match wins: with --json, --csv and --xlsx all given, this is the message returned.
    if (options.json && options.csv) return "tvsl-info: --csv and --json cannot be given together";
    if (options.xlsx && options.json) return "tvsl-info: --xlsx and --json cannot be given together";
    if (options.xlsx && options.csv) return "tvsl-info: --xlsx and --csv cannot be given together";
    // A byte-order mark belongs to the CSV alone: JSON is sent without one
    // (RFC 8259), and Python's json module refuses it; a workbook has none.
    if (options.bom && !options.csv) return "tvsl-info: --bom is given with --csv only";
    return nullptr;
}

}  // namespace

// The place reached is kept in `walk`, so one object has to serve the whole run of calls.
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
            // Stops at the first unknown option, so the message names just that one. What
            // walk_options then returns does not matter, because the action is no longer show.
            return false;
        }
        if (entry->id == csv_option) {
            options.csv = true;
        } else if (entry->id == bom_option) {
            options.bom = true;
        } else if (entry->id == xlsx_option) {
            options.xlsx = true;
        } else {
            // The options without an id of their own above come here: --json, -r, --help and
            // --version.
            take_common_option(entry->id, options, info_action::show);
        }
        return true;
    });
    // Help and version need neither a file nor outputs that go together: "--csv --json --help" is
    // still help.
    if (options.action != info_action::show) return options;
    // Checked before the missing file, so "--csv --json" without a name reports the clash. The
    // flags stay set in the result beside the error.
    if (const char* conflict = conflict_of_outputs(options)) {
        options.action = info_action::usage_error;
        options.problem = conflict;
    } else if (!any_file) {
        options.action = info_action::usage_error;
        options.problem = "tvsl-info: no file named (usage: " + std::string(info_short_usage) + ")";
    }
    return options;
}
