#include "info/options.hpp"

#include <gtest/gtest.h>

namespace {

info_options parse(std::vector<std::string> args) {
    args.insert(args.begin(), "tvsl-info");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    static std::vector<std::vector<std::string>> kept;  // the file pointers point into these
    kept.push_back(std::move(args));
    return parse_info_options(static_cast<int>(argv.size() - 1), argv.data());
}

TEST(info_options, options_anywhere_before_the_double_dash_and_files_in_order) {
    struct option_case {
        std::vector<std::string> args;
        info_action action;
        bool json;
        std::vector<std::string> files;
    };
    const std::vector<option_case> cases = {
        {{"a", "--json", "b"}, info_action::show, true, {"a", "b"}},
        {{"a", "--", "--json", "-"}, info_action::show, false, {"a", "--json", "-"}},
        {{"-", "a"}, info_action::show, false, {"-", "a"}},
        {{"a", "--help", "--bad"}, info_action::usage_error, false, {"a"}},
        {{"--version", "--help"}, info_action::version, false, {}},
        {{"--json"}, info_action::usage_error, true, {}},
        {{}, info_action::usage_error, false, {}},
    };
    for (const option_case& c : cases) {
        const info_options o = parse(c.args);
        EXPECT_EQ(o.action, c.action);
        EXPECT_EQ(o.json, c.json);
        EXPECT_EQ(std::vector<std::string>(o.files.begin(), o.files.end()), c.files);
        EXPECT_EQ(o.problem.empty(), o.action != info_action::usage_error);
    }
}

}  // namespace
