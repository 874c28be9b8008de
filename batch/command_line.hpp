// The command line as tvsl-info and tvsl-set take it: options anywhere
// before "--", looked up in the program's table; file names in the order
// given; --help, --version and a usage error handled before any file.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// An argument that starts with "-" and is more than "-".
bool is_option(const char* arg);

struct option_entry {
    const char* name;
    int id;  // the program's own number for the option
    bool takes_value;
};

// The options both programs take, with these ids: --json, -r and
// --recursive, --help, --version.
namespace common_option {
enum : int { json = 1000, recursive, help, version };
}

// The option an argument names ("--title" or "--title=..."), in the
// program's own `table` or among the common options; null when none.
const option_entry* find_option(std::span<const option_entry> table, std::string_view arg);

// Takes a common option into `options` (with members json, recursive and
// action); false when `id` is none of them. Of --help and --version the
// first one given counts; `none` is the action that runs on the files.
template <class Options, class Action>
bool take_common_option(int id, Options& options, Action none) {
    switch (id) {
        case common_option::json: options.json = true; return true;
        case common_option::recursive: options.recursive = true; return true;
        case common_option::help:
            if (options.action == none) options.action = Action::help;
            return true;
        case common_option::version:
            if (options.action == none) options.action = Action::version;
            return true;
        default: return false;
    }
}

// Calls `take(k)` for each option `argv[k]` before "--", in order; `take`
// may step `k` past a value it takes, and returns false to stop at a usage
// error. True when a file is named.
template <class Take>
bool walk_options(int argc, char** argv, Take&& take) {
    bool any_file = false;
    for (int k = 1; k < argc; ++k) {
        if (!is_option(argv[k])) {
            any_file = true;
        } else if (std::string_view(argv[k]) == "--") {
            return any_file || k + 1 < argc;
        } else if (!take(k)) {
            return any_file;
        }
    }
    return any_file;
}

// The file names, walked in order and never kept, so that a list of any
// length costs no memory of its own.
struct name_walk {
    int next = 1;
    bool names_only = false;  // after "--"
};
// The next file name, or null after the last; a value given as the
// argument after its option is no file name.
const char* next_name(int argc, char** argv, name_walk& walk, std::span<const option_entry> table);

// Prints the help text or the version, or the usage error's line on
// standard error; the status the program ends with.
int show_help(const char* program, const char* usage);
int show_version(const char* program);
int show_usage_error(const std::string& problem);

// When the options ask for help, the version, or are a usage error: what
// is asked, then the status to end with. `Options` has `action` (an enum
// with help, version and usage_error) and `problem`.
template <class Options>
std::optional<int> status_before_files(const char* program, const Options& options, const char* usage) {
    using action = decltype(options.action);
    if (options.action == action::usage_error) return show_usage_error(options.problem);
    if (options.action == action::help) return show_help(program, usage);
    if (options.action == action::version) return show_version(program);
    return std::nullopt;
}
