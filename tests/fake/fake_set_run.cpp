// tvsl-set over the in-memory host; apart from fake_host.cpp so that the
// fuzz target, which has no tvsl-set, does not need it.
#include "set/set_run.hpp"
#include "tests/fake/fake_host.hpp"

namespace fake_host {

int run_set(const std::vector<std::string>& args) {
    start_run();
    std::vector<std::string> storage = {"tvsl-set"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    return tvsl_set_main(static_cast<int>(storage.size()), argv.data());
}

}  // namespace fake_host
