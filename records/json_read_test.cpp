/*
 * Checks the JSON reading steps that share a json_cursor: strings, numbers, words and blanks. The
 * string and number cases each start a fresh cursor at the first byte of their text, while the
 * last test runs one cursor through a single text, so its steps depend on their order.
 */
#include "records/json_read.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct string_case {
    std::string json;  // from the opening quote
    json_problem problem;
    std::string text;       // the decoded text, when read
    std::size_t after = 0;  // where the cursor stops, when read
};

TEST(json_read, strings_with_every_escape_and_surrogate_pair) {
    const string_case cases[] = {
        {R"("plain" ,)", json_problem::none, "plain", 7},
        {R"("\" \\ \/ \b \f \n \r \t")", json_problem::none, "\" \\ / \b \f \n \r \t", 25},
        {R"("\u0041\u00e9\u3042")", json_problem::none, "A\xc3\xa9\xe3\x81\x82", 20},
        {R"("\ud83d\ude00")", json_problem::none, "\xf0\x9f\x98\x80", 14},
        {R"("\uD83D\uDE00")", json_problem::none, "\xf0\x9f\x98\x80", 14},
        {R"("\ud83d")", json_problem::lone_surrogate, "", 0},
        {R"("\ud83dx")", json_problem::lone_surrogate, "", 0},
        {R"("\ud83d\u0041")", json_problem::lone_surrogate, "", 0},
        {R"("\ude00\ud83d")", json_problem::lone_surrogate, "", 0},
        {R"("\u12")", json_problem::short_unicode_escape, "", 0},
        {R"("\ud83d\u12")", json_problem::short_unicode_escape, "", 0},
        {R"("\x41")", json_problem::unknown_escape, "", 0},
        {"\"a\tb\"", json_problem::control_in_string, "", 0},
        {"\"a\nb\"", json_problem::control_in_string, "", 0},
        {R"("open)", json_problem::ends_in_string, "", 0},
        {R"("open\)", json_problem::ends_in_string, "", 0},
    };
    for (const string_case& c : cases) {
        json_cursor at;
        at.bytes = c.json;
        // Text already there shows that the reader appends to its output and does not clear it.
        std::string text = "kept:";
        EXPECT_EQ(read_json_string(at, text), c.problem) << c.json;
        // After a refusal neither the text nor the cursor is checked, so callers get no promise
        // about them here.
        if (c.problem != json_problem::none) continue;
        EXPECT_EQ(text, "kept:" + c.text) << c.json;
        EXPECT_EQ(at.at, c.after) << c.json;
    }
}

TEST(json_read, numbers_by_the_grammar_and_whole) {
    struct number_case {
        std::string json;
        std::string number;  // what is taken; empty for none
    };
    // A number is refused whole when what follows spoils it: 01 does not yield 0, nor 12ab yield
    // 12.
    const number_case cases[] = {
        {"0", "0"},         {"-0,", "-0"},    {"120}", "120"},     {"1.5 ", "1.5"},   {"-2.5e+10]", "-2.5e+10"},
        {"3E-2", "3E-2"},   {"01", ""},       {"1.", ""},          {".5", ""},        {"+1", ""},
        {"-", ""},          {"1e", ""},       {"1.5.2", ""},       {"12ab", ""},      {"1_000", ""},
    };
    for (const number_case& c : cases) {
        json_cursor at;
        at.bytes = c.json;
        EXPECT_EQ(take_json_number(at), c.number) << c.json;
        // For a refused number the size is 0, so this also requires that the cursor has not moved.
        EXPECT_EQ(at.at, c.number.size()) << c.json;
    }
}

TEST(json_read, words_whole_and_blanks_counted_as_lines) {
    json_cursor at;
    at.bytes = " \t\r\n\n true, truly null";
    skip_json_blanks(at);
    // The line starts at 1 and each line feed adds one; the carriage return before the first adds
    // nothing.
    EXPECT_EQ(at.line, 3);
    EXPECT_FALSE(take_json_word(at, "false"));
    EXPECT_TRUE(take_json_word(at, "true"));
    EXPECT_EQ(at.peek(), ',');
    // Steps over the comma and the blank to "truly", which parts from "true" at its fourth letter;
    // the failed take must leave the cursor on its t.
    at.at += 2;
    EXPECT_FALSE(take_json_word(at, "true"));
    EXPECT_EQ(at.peek(), 't');
}

}  // namespace
