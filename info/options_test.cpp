/*
 * Feeds whole command lines to the parser and then to the file-name walk, and compares both
 * results with a table of expected outcomes. The helper builds an argv in the shape main receives,
 * so that each row lists only the arguments after the program's name.
 */
#include "info/options.hpp"

#include <gtest/gtest.h>

namespace {

struct parsed {
    info_options options;
    std::vector<std::string> files;
};

// The argv pointers lead into the strings of `args`, so the program's name is inserted before they
// are collected: an insertion may move the strings. The names found are copied into `files` before
// `args` goes away.
parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "tvsl-info");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // As for main, argv[argc] is null and argc leaves it out: {"a"} gives three pointers and an
    // argc of 2.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size() - 1);
    parsed p{parse_info_options(argc, argv.data()), {}};
    file_name_walk walk;
    while (const char* name = next_file_name(argc, argv.data(), walk)) p.files.push_back(name);
    return p;
}

TEST(info_options, options_anywhere_before_the_double_dash_and_files_in_order) {
    struct option_case {
        std::vector<std::string> args;
        info_action action;
        bool json;
        std::vector<std::string> files;
        // The defaults let a row leave out the flags it expects to be false.
        bool recursive = false;
        bool csv = false;
    };
    // Two rows fix how options meet: an unknown option after --help still makes a usage error,
    // while of --version and --help the first one stays.
    const std::vector<option_case> cases = {
        {{"a", "--json", "b"}, info_action::show, true, {"a", "b"}},
        {{"a", "--", "--json", "-"}, info_action::show, false, {"a", "--json", "-"}},
        {{"-", "a"}, info_action::show, false, {"-", "a"}},
        {{"a", "--help", "--bad"}, info_action::usage_error, false, {"a"}},
        {{"--version", "--help"}, info_action::version, false, {}},
        {{"--json"}, info_action::usage_error, true, {}},
        {{"--json", "--"}, info_action::usage_error, true, {}},
        {{"--", "--"}, info_action::show, false, {"--"}},
        {{}, info_action::usage_error, false, {}},
        {{"-r", "a"}, info_action::show, false, {"a"}, true},
        {{"a", "--recursive", "--json"}, info_action::show, true, {"a"}, true},
        {{"--", "-r"}, info_action::show, false, {"-r"}},
        {{"-r"}, info_action::usage_error, false, {}, true},
        {{"-R", "a"}, info_action::usage_error, false, {"a"}},
        {{"-rf", "a"}, info_action::usage_error, false, {"a"}},
        {{"a", "--csv", "-r"}, info_action::show, false, {"a"}, true, true},
        {{"--csv", "--json", "a"}, info_action::usage_error, true, {"a"}, false, true},
        {{"--json", "a", "--csv"}, info_action::usage_error, true, {"a"}, false, true},
        {{"--csv", "--json", "--help"}, info_action::help, true, {}, false, true},
        {{"--csv=x", "a"}, info_action::usage_error, false, {"a"}},
        {{"--", "--csv"}, info_action::show, false, {"--csv"}},
    };
    for (const option_case& c : cases) {
        const parsed p = parse(c.args);
        const info_options& o = p.options;
        EXPECT_EQ(o.action, c.action);
        EXPECT_EQ(o.json, c.json);
        EXPECT_EQ(o.recursive, c.recursive);
        EXPECT_EQ(o.csv, c.csv);
        // Names are compared for show alone; the lists in the other rows are not checked.
        if (o.action == info_action::show) {
            EXPECT_EQ(p.files, c.files);
        }
        // Holds both ways: a usage error has a message, and no other action does.
        EXPECT_EQ(o.problem.empty(), o.action != info_action::usage_error);
    }
}

}  // namespace
