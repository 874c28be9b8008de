/*
 * Checks how a file name is written as a JSON member, escaped, and with a second member in hex
 * when its bytes are not UTF-8.
 */
#include "records/json_write.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(json_write, a_name_with_its_hex_only_when_it_is_no_utf8) {
    struct name_case {
        std::string name;
        std::string json;
    };
    const name_case cases[] = {
        {"A.P2", R"("file": "A.P2")"},
        {"\xe3\x81\x82\"\\.P2", "\"file\": \"\xe3\x81\x82\\\"\\\\.P2\""},
        {"a\x1b\x7f.P2", R"("file": "a\u001b\u007f.P2")"},
        {"\x82\xa0.P2", "\"file\": \"\xef\xbf\xbd\xef\xbf\xbd.P2\", \"file_hex\": \"82a02e5032\""},
    };
    for (const name_case& c : cases) {
        // The brace is put here because append_json_name writes its own, so the two outputs can be
        // compared whole.
        std::string out = "{";
        append_json_name_member("file", c.name, out);
        EXPECT_EQ(out, "{" + c.json) << c.json;
        std::string object;
        append_json_name(c.name, object);
        EXPECT_EQ(object, out);
    }
}

// The hex covers the whole name, not just the bad byte: /d and ff give 2f64ff.
TEST(json_write, the_key_names_the_hex_too) {
    std::string out;
    append_json_name_member("directory", "/d\xff", out);
    EXPECT_EQ(out, "\"directory\": \"/d\xef\xbf\xbd\", \"directory_hex\": \"2f64ff\"");
}

}  // namespace
