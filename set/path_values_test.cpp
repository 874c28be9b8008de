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
    for (const text_encoding encoding : {text_encoding::utf8, text_encoding::shift_jis}) {
        for (const fill_case& c : cases) {
            std::string problem = "left from before";
            EXPECT_TRUE(check_path_template(c.text, encoding, problem)) << c.text;
            EXPECT_EQ(problem, "") << c.text;
            EXPECT_EQ(expand_path_template(c.text, encoding, parts), c.filled) << c.text;
            EXPECT_EQ(uses_path_parts(c.text, encoding), c.uses_parts) << c.text;
        }
        EXPECT_EQ(template_without_parts("x{name}{{y}}", encoding), "x{y}");
    }
}

// In Shift-JIS the second byte of a character may be 0x7B or 0x7D, a brace
// in ASCII: 本 is 96 7B, ボ 83 7B, ± 81 7D. Whatever the pair stands for,
// even nothing, the byte after a lead byte is part of it.
TEST(path_template, reads_a_shift_jis_text_in_its_characters) {
    const path_parts parts{"A.P2", "A", "d"};
    struct sjis_case {
        std::string text;
        std::string filled;  // empty: the same as the text
    };
    const std::vector<sjis_case> cases = {
        {"\x96\x7b", ""},                          // 本
        {"\x83\x7b", ""},                          // ボ
        {"\x81\x7d", ""},                          // a pair whose second byte is 0x7D
        {"\x96\x7b\x83\x7b\x81\x7d", ""},
        {"\x85\x7b", ""},                          // a pair code page 932 leaves unassigned
        {"\xfc\x7b", ""},                          // the last lead byte
        {"\x96\x7b{stem}", "\x96\x7b" "A"},     // a part right after it
        {"\x83\x7b{{\x83\x7b}}", "\x83\x7b{\x83\x7b}"},
        {"{dir}\x83\x7b", "d\x83\x7b"},
    };
    for (const sjis_case& c : cases) {
        std::string problem;
        EXPECT_TRUE(check_path_template(c.text, text_encoding::shift_jis, problem)) << c.text << " " << problem;
        const std::string filled = c.filled.empty() ? c.text : c.filled;
        EXPECT_EQ(expand_path_template(c.text, text_encoding::shift_jis, parts), filled) << c.text;
    }
    // Read as UTF-8 the same bytes hold a brace.
    for (const std::string text : {"\x96\x7b", "\x83\x7b", "\x81\x7d"}) {
        std::string problem;
        EXPECT_FALSE(check_path_template(text, text_encoding::utf8, problem)) << text;
    }
    // A brace that is its own character still needs its pair, and what the
    // message quotes of the text is escaped byte by byte past ASCII.
    struct bad_case {
        std::string text;
        std::string problem;
    };
    const std::vector<bad_case> bad = {
        {"\x96\x7b{", "a { without its } (write {{ for a brace)"},
        {"\x96\x7b}", "a } without its { (write }} for a brace)"},
        {"{\x96\x7b}", "{\\x96\\x7b} is none of {name}, {stem} and {dir} (write {{ for a brace)"},
        {"{\x83\x7d}x}", "{\\x83\\x7d} is none of {name}, {stem} and {dir} (write {{ for a brace)"},
        {"{\x96}", "a { without its } (write {{ for a brace)"},
        {"{\x1b[2J\x96\x7b}", "{\\x1b[2J\\x96\\x7b} is none of {name}, {stem} and {dir} (write {{ for a brace)"},
    };
    for (const bad_case& c : bad) {
        std::string problem;
        EXPECT_FALSE(check_path_template(c.text, text_encoding::shift_jis, problem)) << c.text;
        EXPECT_EQ(problem, c.problem) << c.text;
    }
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
