/*
 * Runs one table of texts through both ways of making a CSV field, appending a text and reworking
 * one already at the end of a row, and expects the same field from each.
 */
#include "records/csv_write.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(csv_write, a_field_in_quotes_only_when_it_has_to_be_and_never_a_formula) {
    struct field_case {
        std::string text;
        std::string field;
    };
    const field_case cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"lf\nonly", "\"lf\nonly\""},
        {"cr\ronly", "\"cr\ronly\""},
        {"=1+1", "'=1+1"},
        {"+1", "'+1"},
        {"-1", "'-1"},
        {"@SUM(1)", "'@SUM(1)"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},
        {"'quoted", "''quoted"},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"a=b", "a=b"},
        {"\"", "\"\"\"\""},
        {"'\"", "\"''\"\"\""},
        {"-,\"\"x", "\"'-,\"\"\"\"x\""},
        {"\n", "\"\n\""},
        {"x\"", "\"x\"\"\""},
    };
    for (const field_case& c : cases) {
        // The row already holds another cell, so a change to anything before the field would show;
        // the 2 below is the length of that `x,`.
        std::string out = "x,";
        append_csv_field(c.text, out);
        EXPECT_EQ(out, "x," + c.field) << c.text;
        std::string at_end = "x," + c.text;
        make_csv_field_at_end(at_end, 2);
        EXPECT_EQ(at_end, "x," + c.field) << c.text;
    }
}

}  // namespace
