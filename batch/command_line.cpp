/*
 * Reads the command line in place: options are matched against the program's table and then the
 * common one, and file names are handed out one by one through a name_walk. The help, version and
 * usage error endings print their text and give the exit status.
 */
#include "batch/command_line.hpp"

#include <cstring>

#include "batch/output.hpp"
#include "console/console.hpp"
#include "platform/host.hpp"
#include "tvsl_version.hpp"

// The second character is read only after a dash, so an empty argument is fine. "--" counts as an
// option here, and callers test for it themselves.
bool is_option(const char* arg) { return arg[0] == '-' && arg[1] != '\0'; }

namespace {

const option_entry common_options[] = {
    {"--json", common_option::json, false},           {"-r", common_option::recursive, false},
    {"--recursive", common_option::recursive, false}, {"--help", common_option::help, false},
    {"--version", common_option::version, false},
};

const option_entry* find_in(std::span<const option_entry> table, std::string_view name) {
    for (const option_entry& entry : table) {
        if (name == entry.name) return &entry;
    }
    return nullptr;
}

}  // namespace

const option_entry* find_option(std::span<const option_entry> table, std::string_view arg) {
    // Without "=" the find gives npos and substr keeps the whole argument; "--title=x" is looked
    // up as "--title".
    const std::string_view name = arg.substr(0, arg.find('='));
    const option_entry* entry = find_in(table, name);
    return entry != nullptr ? entry : find_in(common_options, name);
}

const char* next_name(int argc, char** argv, name_walk& walk, std::span<const option_entry> table) {
    while (walk.next < argc) {
        const char* arg = argv[walk.next++];
        // Once names_only is set this comes before the test for "--", so a second "--" is a file
        // name.
        if (walk.names_only || !is_option(arg)) return arg;
        if (std::strcmp(arg, "--") == 0) {
            walk.names_only = true;
            continue;
        }
        const option_entry* entry = find_option(table, arg);
        // "--title x" steps over two arguments, "--title=x" over one. A value missing at the end
        // takes `next` past argc, which the loop's test also ends on.
        if (entry != nullptr && entry->takes_value && std::strchr(arg, '=') == nullptr) ++walk.next;
    }
    return nullptr;
}

int show_help(const char* program, const char* usage) {
    print(usage);
    return status_after_output(program, 0);
}

int show_version(const char* program) {
    const std::string line = std::string(program) + " " TVSL_VERSION "\n";
    host_console_raw(line.data(), line.size());
    return status_after_output(program, 0);
}

int show_usage_error(const std::string& problem) {
    host_error_line(problem.data(), problem.size());
    return 1;
}
