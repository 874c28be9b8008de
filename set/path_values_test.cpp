#include "set/path_values.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/host.hpp"

namespace {

std::string current_path = "/home/someone/絵";
bool current_known = true;
int current_asked = 0;

std::string current(const char*& why) {
    ++current_asked;
    why = current_known ? nullptr : "unknown";
    return current_path;
}

TEST(path_template, fills_in_the_parts_and_single_braces) {
    const path_parts parts{"A.P2", "A", "絵"};
    struct fill_case {
        std::string text;
        std::string filled;
        bool uses_parts;
    };
    const std::vector<fill_case> cases = {
        {"plain", "plain", false},     {"", "", false},
        {"{name}", "A.P2", true},      {"{dir}/{stem}", "絵/A", true},
        {"{{name}}", "{name}", false}, {"{{{name}}}", "{A.P2}", true},
        {"}}{{", "}{", false},         {"{stem}{stem}", "AA", true},
    };
    for (const fill_case& c : cases) {
        std::string problem = "left from before";
        EXPECT_TRUE(check_path_template(c.text, problem)) << c.text;
        EXPECT_EQ(problem, "") << c.text;
        EXPECT_EQ(expand_path_template(c.text, parts), c.filled) << c.text;
        EXPECT_EQ(uses_path_parts(c.text), c.uses_parts) << c.text;
    }
    EXPECT_EQ(template_without_parts("x{name}{{y}}"), "x{y}");
}

TEST(path_template, splits_each_kind_of_name) {
    struct split_case {
        std::string file;
        path_parts parts;
        bool asks_current;
    };
    const std::vector<split_case> cases = {
        {"A.P2", {"A.P2", "A", "絵"}, true},
        {"top/sub/B.p2", {"B.p2", "B", "sub"}, false},
        {"top//sub//B.P2", {"B.P2", "B", "sub"}, false},
        {"./C.P2", {"C.P2", "C", "絵"}, true},
        {"x/./C.P2", {"C.P2", "C", "x"}, true},
        {"../C.P2", {"C.P2", "C", "someone"}, true},
        {"../../../../C.P2", {"C.P2", "C", ""}, true},
        {"../other/C.P2", {"C.P2", "C", "other"}, false},
        {"/C.P2", {"C.P2", "C", ""}, false},
        {"/pics/C.P2", {"C.P2", "C", "pics"}, false},
        {"name.tar.P2", {"name.tar.P2", "name.tar", "絵"}, true},
        {"noext", {"noext", "noext", "絵"}, true},
        {".P2", {".P2", ".P2", "絵"}, true},
    };
    for (const split_case& c : cases) {
        current_asked = 0;
        path_parts parts;
        const char* why = "left from before";
        ASSERT_TRUE(split_path(c.file, current, parts, why)) << c.file;
        EXPECT_EQ(parts.name, c.parts.name) << c.file;
        EXPECT_EQ(parts.stem, c.parts.stem) << c.file;
        EXPECT_EQ(parts.dir, c.parts.dir) << c.file;
        EXPECT_EQ(current_asked != 0, c.asks_current) << c.file;
    }
    // A folder the system cannot tell is asked for only where it is needed.
    current_known = false;
    path_parts parts;
    const char* why = nullptr;
    EXPECT_FALSE(split_path("A.P2", current, parts, why));
    EXPECT_STREQ(why, "unknown");
    EXPECT_TRUE(split_path("top/A.P2", current, parts, why));
    current_known = true;
}

}  // namespace
