/*
 * Checks make_p2_name on a table of names and on one long path, comparing strings only, so no file
 * is needed.
 */
#include "header/p2_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(make_p2_name, replaces_what_follows_the_last_dot_of_the_last_component) {
    // Both ".." and "dir/" leave the last component without a character other than a dot, so the
    // search for one finds nothing and the whole name is kept before ".P2" is added.
    const std::pair<const char*, const char*> rows[] = {
        {"PIC", "PIC.P2"},
        {"pic.p2", "pic.P2"},
        {"PIC.BMP", "PIC.P2"},
        {"A.B.C", "A.B.P2"},
        {"a.b.P2", "a.b.P2"},
        {"2024.01.01.P2", "2024.01.01.P2"},
        {"img.001", "img.P2"},
        {"pic.", "pic.P2"},
        {"../PIC", "../PIC.P2"},
        {"old.dir/pic", "old.dir/pic.P2"},
        {"a.b/c.d/e.f.g", "a.b/c.d/e.f.P2"},
        {"/abs/x", "/abs/x.P2"},
        // Dots that start the component begin no extension.
        {".hidden", ".hidden.P2"},
        {".hidden.P2", ".hidden.P2"},
        {"dir.d/.hidden", "dir.d/.hidden.P2"},
        {"..", "...P2"},
        {"dir/", "dir/.P2"},
        {"", ".P2"},
        // A backslash is an ordinary character of a POSIX name.
        {"old.dir\\pic", "old.P2"},
    };
    for (const auto& [src, expected] : rows) EXPECT_EQ(make_p2_name(src, "P2"), expected) << src;
}

// The expected name has 400 + 1 + 300 + 3 = 704 characters, and only ".x" is replaced.
TEST(make_p2_name, takes_names_of_any_length) {
    const std::string dir(400, 'd');
    const std::string base(300, 'b');
    EXPECT_EQ(make_p2_name(dir + "/" + base + ".x", "P2"), dir + "/" + base + ".P2");
}

}  // namespace
