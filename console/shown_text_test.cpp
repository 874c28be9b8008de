#include "console/shown_text.hpp"
#include "records/json_write.hpp"

#include <gtest/gtest.h>

#include <iconv.h>

#include "codepage/codepage.hpp"

namespace {

// The UTF-8 of `sjis` as glibc's iconv reads code page 932; empty when
// the host has no such converter.
std::string iconv_utf8_from_cp932(const std::string& sjis) {
    const iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string out(4 * sjis.size(), '\0');
    char* src = const_cast<char*>(sjis.data());
    std::size_t left = sjis.size();
    char* dst = out.data();
    std::size_t room = out.size();
    const bool whole = iconv(cd, &src, &left, &dst, &room) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    out.resize(whole ? out.size() - room : 0);
    return out;
}

// A JSON string's contents of UTF-8 text that holds no control.
std::string json_escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// Each printable ASCII byte, alone, in a run of ASCII and between two-byte
// characters: what a cell and a JSON string hold of it is what iconv reads.
TEST(shown_text, printable_ascii_comes_out_as_iconv_reads_it_in_a_run_or_alone) {
    std::string ascii;
    for (char c = 0x20; c < 0x7f; ++c) ascii.push_back(c);
    std::vector<std::string> texts = {ascii, "\x83\x65" + ascii + "\x83\x65", "\x1b" + ascii + "\x7f"};
    for (const char c : ascii) texts.push_back(std::string(1, c) + "\x83\x65" + c + c);
    for (const std::string& sjis : texts) {
        std::string readable = sjis;
        for (char& c : readable) {
            if (c == 0x1b || c == 0x7f) c = ' ';
        }
        const std::string utf8 = iconv_utf8_from_cp932(readable);
        if (utf8.empty()) GTEST_SKIP() << "this host's iconv has no CP932";
        const std::string r = "\xef\xbf\xbd";
        std::string cell_expected = utf8;
        std::string json_expected = json_escaped(utf8);
        if (sjis.front() == 0x1b) {
            cell_expected = r + utf8.substr(1, utf8.size() - 2) + r;
            json_expected = "\\u001b" + json_escaped(utf8.substr(1, utf8.size() - 2)) + "\\u007f";
        }
        std::string cell;
        append_cell_from_cp932(sjis, cell);
        EXPECT_EQ(cell, cell_expected) << sjis;
        std::string json;
        append_json_from_cp932(sjis, json);
        EXPECT_EQ(json, json_expected) << sjis;
    }
    std::string cell;
    append_cell_from_utf8(ascii, cell);
    EXPECT_EQ(cell, ascii);
    EXPECT_TRUE(is_cell_text(ascii));
    std::string json;
    append_json_from_utf8(ascii, json);
    EXPECT_EQ(json, json_escaped(ascii));
}

struct shown_case {
    std::string sjis;
    std::string console;  // as append_shown_cp932 gives it
    std::string json;     // as append_json_from_cp932 gives it
};

TEST(shown_text, shift_jis_is_kept_and_what_is_no_character_or_a_control_is_escaped) {
    const std::string replacement = "\xef\xbf\xbd";
    const std::vector<shown_case> cases = {
        {"plain", "plain", "plain"},
        {"\x83\x65\x83\x58", "\x83\x65\x83\x58", "テス"},
        {"\x81\x5c\x81\x60", "\x81\x5c\x81\x60", "―～"},  // the dash and the wave dash of code page 932
        {"a\x1b[31m", "a\\x1b[31m", "a\\u001b[31m"},
        {"\x7f\x80", "\\x7f\\x80", "\\u007f" + replacement},  // 0x80 is no character
        {"\x83", "\\x83", replacement},                 // cut lead byte
        {"\x83\x20", "\\x83 ", replacement + " "},      // lead byte before a blank
        {"\x9b" "1m", "\\x9b1m", replacement + "1m"},  // 8-bit CSI: a lead byte without its trail
        {"\"\\", "\"\\", "\\\"\\\\"},
        {std::string("\x00\n", 2), "\\x00\\x0a", "\\u0000\\u000a"},
    };
    for (const shown_case& c : cases) {
        std::string console, json;
        append_shown_cp932(c.sjis, console);
        append_json_from_cp932(c.sjis, json);
        EXPECT_EQ(console, c.console) << c.console;
        EXPECT_EQ(json, c.json) << c.console;
    }
}

TEST(shown_text, names_keep_their_characters_but_not_their_controls_in_either_encoding) {
    struct name_case {
        std::string name;
        character_decoder decode;
        std::string shown;
    };
    const std::vector<name_case> cases = {
        // UTF-8: U+009B (an 8-bit CSI) and U+0085 are C1 controls, U+00A0 and é are not.
        {"a\x1b]0;T\x07\x7f\xe3\x81\x82", utf8_decode, "a\\x1b]0;T\\x07\\x7f\xe3\x81\x82"},
        {"\xc2\x9b" "6n\xc2\x85\xc2\xa0\xc3\xa9", utf8_decode, "\\xc2\\x9b6n\\xc2\\x85\xc2\xa0\xc3\xa9"},
        {"\r\n\xff\xe3\x81", utf8_decode, "\\x0d\\x0a\\xff\\xe3\\x81"},
        // Shift-JIS: 0x80 to 0x9F lead double-byte characters; one that
        // leads none could be a C1 control to an 8-bit terminal.
        {"\x82\xa0\xb1\x9b" "6n\x80\x1b[2J", cp932_decode, "\x82\xa0\xb1\\x9b6n\\x80\\x1b[2J"},
        {"\x83\x5c\x83", cp932_decode, "\x83\x5c\\x83"},  // a whole character, then a cut one
    };
    for (const name_case& c : cases) {
        std::string shown;
        append_shown_text(c.name, c.decode, shown);
        EXPECT_EQ(shown, c.shown) << c.shown;
    }
}

TEST(shown_text, json_and_hex) {
    std::string json;
    append_json_from_utf8("a\x1b\xe3\x81\x82\xff\xe3\x81", json);
    EXPECT_EQ(json, "a\\u001b\xe3\x81\x82\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
    std::string hex;
    append_hex(std::string("\x00\x9f P", 4), hex);
    EXPECT_EQ(hex, "009f2050");
}

TEST(shown_text, a_cell_holds_the_characters_and_u_fffd_for_each_control_and_each_byte_that_is_none) {
    const std::string r = "\xef\xbf\xbd";
    struct cell_case {
        std::string text;
        std::string cell;
    };
    const std::vector<cell_case> from_cp932 = {
        {"a,\"b\"", "a,\"b\""},  // quoting is the table's business, not the cell's
        {"\x83\x65\x83\x58\xb1", "テスｱ"},
        {"a\x1b[31m", "a" + r + "[31m"},
        {"\x7f\x80", r + r},        // DEL, and 0x80, which is no character
        {"\x83\x20\x83", r + " " + r},  // lead bytes before a blank and at the end
        {"\x9b" "1m", r + "1m"},     // an 8-bit CSI, a lead byte without its trail
        {std::string("\r\n\t\x00", 4), r + r + r + r},
    };
    for (const cell_case& c : from_cp932) {
        std::string cell;
        append_cell_from_cp932(c.text, cell);
        EXPECT_EQ(cell, c.cell) << c.cell;
    }
    const std::vector<cell_case> from_utf8 = {
        {"", ""},
        {"PIC.P2", "PIC.P2"},
        {"a,\"b\".P2", "a,\"b\".P2"},
        {"\xe7\xb5\xb5.P2\xc2\xa0\xc3\xa9\xf0\x9f\x98\x80", "\xe7\xb5\xb5.P2\xc2\xa0\xc3\xa9\xf0\x9f\x98\x80"},
        {r, r},
        {"t\x1b]0;T\x07\x7f", "t" + r + "]0;T" + r + r},
        {"\xc2\x9b" "6n\xc2\x85", r + "6n" + r},  // C1 controls: one U+FFFD a character
        {"a\xff.P2", "a" + r + ".P2"},
        {"\xe7\xb5", r + r},              // a cut character
        {"\xc0\xaf\xed\xa0\x80", r + r + r + r + r},  // an overlong form, a surrogate
        {"\r\n", r + r},
    };
    for (const cell_case& c : from_utf8) {
        std::string cell;
        append_cell_from_utf8(c.text, cell);
        EXPECT_EQ(cell, c.cell) << c.cell;
        EXPECT_EQ(is_cell_text(c.text), c.cell == c.text) << c.cell;
    }
}

TEST(shown_text, tells_whole_utf8_from_bytes_that_are_not) {
    for (const char* text : {"", "PIC.P2", "\xe7\xb5\xb5.P2", "a\x1b\x7f", "\xf0\x9f\x98\x80"}) EXPECT_TRUE(is_utf8(text)) << text;
    for (const char* text : {"a\xff.P2", "a\xfe.P2", "\xe7\xb5", "\xc0\xaf", "\xed\xa0\x80", "\x80"})
        EXPECT_FALSE(is_utf8(text)) << text;
}

}  // namespace

namespace {

// A name whose characters show nothing of themselves looks like another
// one: each of their bytes is escaped, the visible characters are kept.
TEST(shown_text, what_shows_nothing_is_escaped_where_a_name_must_be_told_apart) {
    struct visible_case {
        std::string utf8;
        std::string shown;
    };
    const std::vector<visible_case> cases = {
        {"title", "title"},
        {"\xef\xbb\xbftitle", "\\xef\\xbb\\xbftitle"},              // a byte-order mark
        {"ti\xe2\x80\x8btle", "ti\\xe2\\x80\\x8btle"},              // a zero-width space
        {"\xe2\x80\xae" "eltit", "\\xe2\\x80\\xae" "eltit"},        // right-to-left override
        {"a\xe2\x80\xa8" "b", "a\\xe2\\x80\\xa8" "b"},              // line separator
        {"soft\xc2\xad", "soft\\xc2\\xad"},                          // soft hyphen
        {"\xf3\xa0\x80\x81", "\\xf3\\xa0\\x80\\x81"},               // language tag
        {"a\x1b", "a\\x1b"},                                        // a control, as ever
        {"夕焼け\xe3\x80\x80", "夕焼け\xe3\x80\x80"},                // an ideographic space shows
    };
    for (const visible_case& c : cases) {
        std::string out;
        append_shown_visibly(c.utf8, utf8_decode, out);
        EXPECT_EQ(out, c.shown) << c.shown;
    }
    std::string escaped;
    append_escaped_bytes(std::string("\x96{\0", 3), escaped);
    EXPECT_EQ(escaped, "\\x96\\x7b\\x00");
}

}  // namespace
