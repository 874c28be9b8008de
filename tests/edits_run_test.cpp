// Whole runs that edit the header: each letter changes exactly its bytes
// and prints its notice; the rest of the file stays as it was.
#include <filesystem>
#include <functional>
#include <optional>

#include "tests/support.hpp"

namespace tvsl_test {
namespace {

class edits_run_test : public tool_dir {};

const std::string special = "\033[36m特殊処理：";

// The file after a run with no letters.
bytes noon(bytes file) { return with_stamp(file, noon_of(stamp_of(file))); }

// One run on a fresh file. The function in change builds the whole expected file from the bytes
// before the run, so a byte altered by mistake anywhere fails the row.
struct edit_row {
    std::string name;
    std::vector<std::string> args;       // after the file name
    std::vector<std::string> env;        // changes to the test environment
    std::string input;                   // typed at the keyboard
    std::string notices;                 // UTF-8, between the file line and the run's end
    std::function<bytes(bytes)> change;  // from the file before the run, time rule included
};

// The three fields start at bytes 32, 22 and 4 and are 30, 8 and 18 bytes long. The rows pass
// values already padded with blanks or cut to that length.
bytes title(bytes f, const bytes& t) { return with_field(f, 32, t); }
bytes subtitle(bytes f, const bytes& t) { return with_field(f, 22, t); }
bytes author(bytes f, const bytes& t) { return with_field(f, 4, t); }
std::string n(const std::string& notice) { return "\033[33m》" + notice + "\033[m\n"; }
std::string s(const std::string& label) { return special + label + "\033[m\n"; }
// The typed word is not part of the output, so the line end follows the colour code directly.
const std::string title_prompt = n("タイトルを入力して下さい。(最大半角３０文字)") + ">> \033[36m\n\033[m\n";
const std::string subtitle_prompt = n("サブタイトルを入力して下さい。(最大半角８文字)") + ">> \033[36m\n\033[m\n";
const std::string env_notice = n("作者名を環境変数 PIC_USER or USER に設定しました。");

// Several rows give two letters for one field to fix which wins. T blanks the title over the text
// of 1, n sets 1 over the 7 of N, and typed words beat the text of 1 and 2. For Aa both notices
// are printed and 4:3, the last of them, stands. In w2W1 the title is asked for first although w
// comes before W, so the letters' order does not set that of the prompts.
TEST_F(edits_run_test, each_letter_changes_its_bytes_and_prints_its_notice) {
    const std::string blanks30(30, ' ');
    // Many values sit at an edge. 4294967298 is 2^32 + 2 and is stored as 2, -1 as 0xFFFF, abc as
    // 0. A title is cut at 30 bytes but not inside a character: after 29 x the two-byte あ would
    // need byte 31, so a blank fills byte 30, while 28 x and を fit exactly. Thirty T fill the
    // title, the next prompt takes rest5678, and the X is dropped. For o, an empty PIC_USER blanks
    // the author even if USER has a value; with neither variable set the author stays as it was.
    const std::vector<edit_row> rows = {
        {"1T", {"1T", "Hello"}, {}, "", s("タイトル") + n("タイトルを空白にしました。"),
         [&](bytes f) { return title(noon(f), blanks30); }},
        {"Nn", {"Nn", "7"}, {}, "", s("作品番号") + n("作品番号を１に設定しました。"),
         [](bytes f) { return with_u16(noon(f), 100, 1); }},
        {"N -1", {"N", "-1"}, {}, "", s("作品番号"), [](bytes f) { return with_u16(noon(f), 100, 0xFFFF); }},
        {"N 300", {"N", "300"}, {}, "", s("作品番号"), [](bytes f) { return with_u16(noon(f), 100, 0x012C); }},
        {"N abc", {"N", "abc"}, {}, "", s("作品番号"), [](bytes f) { return with_u16(noon(f), 100, 0); }},
        {"N 2^32+2", {"N", "4294967298"}, {}, "", s("作品番号"), [](bytes f) { return with_u16(noon(f), 100, 2); }},
        {"Aa", {"Aa"}, {}, "", n("アスペクト比を１３：９に設定しました。") + n("アスペクト比を４：３に設定しました。"),
         [](bytes f) { return with_u16(with_u16(noon(f), 112, 4), 114, 3); }},
        {"A", {"A"}, {}, "", n("アスペクト比を１３：９に設定しました。"),
         [](bytes f) { return with_u16(with_u16(noon(f), 112, 13), 114, 9); }},
        {"sS", {"sS"}, {}, "", n("アスペクト比を１：１に設定しました。"),
         [](bytes f) { return with_u16(with_u16(noon(f), 112, 1), 114, 1); }},
        {"Ot", {"Ot"}, {}, "", n("作者名を空白にしました。") + n("サブタイトルを空白にしました。"),
         [](bytes f) { return subtitle(author(noon(f), std::string(18, ' ')), std::string(8, ' ')); }},
        {"31-byte title", {"1", std::string(31, 'L')}, {}, "", s("タイトル"),
         [](bytes f) { return title(noon(f), std::string(30, 'L')); }},
        {"3-byte title", {"1", "abc"}, {}, "", s("タイトル"),
         [](bytes f) { return title(noon(f), "abc" + std::string(27, ' ')); }},
        {"title split at its end", {"1", std::string(29, 'x') + cp932("あい")}, {}, "", s("タイトル"),
         [](bytes f) { return title(noon(f), std::string(29, 'x') + " "); }},
        {"title ending in a whole character", {"1", std::string(28, 'x') + cp932("を")}, {}, "", s("タイトル"),
         [](bytes f) { return title(noon(f), std::string(28, 'x') + cp932("を")); }},
        {"subtitle", {"2", cp932("サブ")}, {}, "", s("サブタイトル"),
         [](bytes f) { return subtitle(noon(f), cp932("サブ") + "    "); }},
        {"author", {"3", "someone with a long name"}, {}, "", s("作者名"),
         [](bytes f) { return author(noon(f), "someone with a lon"); }},
        {"plain edit wins", {"O3", "me"}, {}, "", s("作者名") + n("作者名を空白にしました。"),
         [](bytes f) { return author(noon(f), std::string(18, ' ')); }},
        {"o from PIC_USER", {"o"}, {"PIC_USER=picuser", "USER=login"}, "", env_notice,
         [](bytes f) { return author(noon(f), "picuser" + std::string(11, ' ')); }},
        {"o from USER", {"o"}, {"PIC_USER", "USER=a-login-name-longer-than-18"}, "", env_notice,
         [](bytes f) { return author(noon(f), "a-login-name-longe"); }},
        {"o with neither", {"o"}, {"PIC_USER", "USER"}, "", env_notice, [](bytes f) { return noon(f); }},
        {"o with empty PIC_USER", {"o"}, {"PIC_USER=", "USER=login"}, "", env_notice,
         [](bytes f) { return author(noon(f), std::string(18, ' ')); }},
        {"o with empty USER", {"o"}, {"PIC_USER", "USER="}, "", env_notice,
         [](bytes f) { return author(noon(f), std::string(18, ' ')); }},
        {"Ww two words on one line", {"Ww"}, {}, "  first second third\n", title_prompt + subtitle_prompt,
         [](bytes f) { return subtitle(title(noon(f), "first" + std::string(25, ' ')), "second  "); }},
        {"Ww fed nothing", {"Ww"}, {}, "", title_prompt + subtitle_prompt,
         [&](bytes f) { return subtitle(title(noon(f), blanks30), std::string(8, ' ')); }},
        {"W long word, rest to w", {"Ww"}, {}, std::string(30, 'T') + "rest5678X\n", title_prompt + subtitle_prompt,
         [](bytes f) { return subtitle(title(noon(f), std::string(30, 'T')), "rest5678"); }},
        {"W over 1 and w over 2", {"w2W1", "third"}, {}, "typed\nsub\n", s("タイトル") + title_prompt + subtitle_prompt,
         [](bytes f) { return subtitle(title(noon(f), "typed" + std::string(25, ' ')), "sub     "); }},
    };
    for (const edit_row& row : rows) {
        const bytes file = make_pic2({});
        write("PIC.P2", file);
        const run_result r = run(on_pic(row.args, row.env, row.input));
        EXPECT_EQ(r.out, banner() + file_line("PIC.P2") + cp932(row.notices) + run_end()) << row.name;
        EXPECT_EQ(r.status, 0) << row.name;
        EXPECT_EQ(read("PIC.P2"), row.change(file)) << row.name;
    }
}

TEST_F(edits_run_test, the_copy_takes_the_descriptive_part_of_another_pic2_file) {
    header_fields source_fields;
    source_fields.author = "source author";
    source_fields.subtitle = "srcsub";
    source_fields.title = "source title";
    source_fields.work_number = 42;
    source_fields.stamp = 0x31390B30 + 3333;
    source_fields.aspect_x = 13;
    source_fields.aspect_y = 9;
    bytes source = make_pic2(source_fields);
    // Each byte gets its own index as value, so one copied from outside the expected ranges, or to
    // a wrong place, can be told by its number. Bytes 100 to 105 keep the header values set above,
    // such as the work number at 100.
    for (std::size_t i = 62; i < 120; ++i) {
        if (i < 100 || i >= 106) source[i] = static_cast<char>(i);  // tell the other bytes apart
    }
    header_fields target_fields;
    target_fields.aspect_x = 4;
    target_fields.aspect_y = 3;
    const bytes target = make_pic2(target_fields, 300);
    write("PIC.P2", target);
    write("SRC.P2", source);

    // The extension given does not matter: SRC.P2 is the file read.
    const run_result r = run({"PIC", "C", "SRC.whatever"});
    EXPECT_EQ(r.out, banner() + file_line("PIC.P2") + line(special + "ヘッダ情報") + run_end());
    EXPECT_EQ(r.status, 0);
    bytes expected = target;
    // The copy covers bytes 4 to 95 and 100 to 105. Bytes 96 to 99 and those from 106 on stay the
    // target's, among them its 4:3 aspect ratio at 112.
    expected.replace(4, 92, source.substr(4, 92));
    expected.replace(100, 6, source.substr(100, 6));
    expected = with_stamp(expected, 0x31390B30);  // the copied stamp goes through the noon rule
    EXPECT_EQ(read("PIC.P2"), expected);
    EXPECT_EQ(read("SRC.P2"), source);
}

TEST_F(edits_run_test, a_copy_source_that_is_missing_or_not_pic2_ends_the_run_with_both_untouched) {
    const bytes target = make_pic2({});
    // The empty optional is the case with no source file, the other a file with the wrong
    // contents.
    for (const std::optional<bytes>& source : {std::optional<bytes>{}, std::optional<bytes>{"P2dt and so on"}}) {
        write("PIC.P2", target);
        // Removing a file that is not there is no error, so this also works on the first pass.
        std::filesystem::remove(path("SRC.P2"));
        if (source) write("SRC.P2", *source);
        // The letter a alone would change the aspect ratio. Neither its notice nor its bytes are
        // expected, so the source must be checked before that edit takes effect.
        const run_result r = run({"PIC", "aC", "SRC"});
        EXPECT_EQ(r.out, banner() + file_line("PIC.P2") + not_pic2());
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(read("PIC.P2"), target);
        // Without a source both sides are empty strings and read is not called.
        EXPECT_EQ(source ? read("SRC.P2") : "", source.value_or(""));
    }
}

TEST_F(edits_run_test, the_copy_source_is_tested_before_the_target) {
    // Both files are unfit, yet one message is expected, without the notice of C: the first failed
    // check ends the run.
    write("PIC.P2", "not a pic2 file");
    write("SRC.P2", "neither is this");
    const run_result r = run({"PIC", "C", "SRC"});
    EXPECT_EQ(r.out, banner() + file_line("PIC.P2") + not_pic2());
    EXPECT_EQ(r.status, 255);
}

}  // namespace
}  // namespace tvsl_test
