// The three programs over the in-memory host, each from the same clean start.
#include "info/info_run.hpp"
#include "set/set_run.hpp"
#include "tests/fake/fake_host.hpp"
#include "tvsl/run.hpp"

namespace fake_host {

namespace {

using program_main = int (*)(int argc, char** argv);

int run_program(const char* program, program_main main, const std::vector<std::string>& args) {
    // The world's files stay, so a test can run one program on what another left.
    start_run();
    std::vector<std::string> storage = {program};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Taken once storage is complete: growing the vector could move the strings and leave these
    // pointers dangling.
    for (std::string& a : storage) argv.push_back(a.data());
    // The array ends in a null pointer, as the one given to a real main does; argc does not count
    // it.
    argv.push_back(nullptr);
    try {
        return main(static_cast<int>(storage.size()), argv.data());
    } catch (const run_ended& ended) {
        return ended.status;
    }
}

}  // namespace

int run(const std::vector<std::string>& args) { return run_program("tvsl", tvsl_main, args); }

int run_info(const std::vector<std::string>& args) { return run_program("tvsl-info", tvsl_info_main, args); }

int run_set(const std::vector<std::string>& args) { return run_program("tvsl-set", tvsl_set_main, args); }

}  // namespace fake_host
