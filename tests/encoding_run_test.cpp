// Whole runs in a UTF-8 locale, where the tool converts at its edges, and
// the DOS-style case-blind match of file names.
#include <filesystem>

#include "tests/support.hpp"

namespace tvsl_test {
namespace {

class encoding_run_test : public tool_dir {};

const std::string utf8_locale = "LC_ALL=C.UTF-8";

TEST_F(encoding_run_test, the_usage_screen_is_converted_for_a_utf8_terminal) {
    run_options options;
    options.env = {utf8_locale};
    const run_result r = run(options);
    EXPECT_EQ(r.out, utf8_from_cp932(banner() + usage_screen()));
    EXPECT_EQ(r.status, 1);
}

TEST_F(encoding_run_test, header_text_from_a_utf8_host_is_stored_as_shift_jis) {
    struct row {
        std::string name;
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string input;
        std::size_t offset;
        bytes field;
        std::string notices;  // UTF-8
    };
    const std::string kana16 = "あいうえおかきくけこさしすせそた";
    const std::string title_prompt = "\033[33m》タイトルを入力して下さい。(最大半角３０文字)\033[m\n>> \033[36m\n\033[m\n";
    const std::string subtitle_prompt = "\033[33m》サブタイトルを入力して下さい。(最大半角８文字)\033[m\n>> \033[36m\n\033[m\n";
    const std::vector<row> rows = {
        {"title from [3rd]", {"1", "タイトル"}, {}, "", 32, cp932("タイトル") + std::string(22, ' '),
         "\033[36m特殊処理：タイトル\033[m\n"},
        {"author from PIC_USER", {"o"}, {"PIC_USER=山田太郎"}, "", 4, cp932("山田太郎") + std::string(10, ' '),
         "\033[33m》作者名を環境変数 PIC_USER or USER に設定しました。\033[m\n"},
        {"author from USER", {"o"}, {"PIC_USER", "USER=ゆーざ"}, "", 4, cp932("ゆーざ") + std::string(12, ' '),
         "\033[33m》作者名を環境変数 PIC_USER or USER に設定しました。\033[m\n"},
        {"half-width katakana", {"2", "ｶﾀｶﾅ"}, {}, "", 22, "\xb6\xc0\xb6\xc5    ", "\033[36m特殊処理：サブタイトル\033[m\n"},
        {"typed title of 32 bytes", {"Ww"}, {}, kana16 + "\n", 32, cp932(kana16.substr(0, 45)),
         title_prompt + subtitle_prompt},
        {"the rest goes to w", {"Ww"}, {}, kana16 + "\n", 22, cp932("た") + std::string(6, ' '),
         title_prompt + subtitle_prompt},
        {"typed title split at a character", {"W"}, {}, "x" + kana16, 32, "x" + cp932(kana16.substr(0, 42)) + " ",
         title_prompt},
    };
    for (const row& r : rows) {
        const bytes file = make_pic2({});
        write("PIC.P2", file);
        run_options options = on_pic(r.args, r.env, r.input);
        options.env.push_back(utf8_locale);
        const run_result result = run(options);
        EXPECT_EQ(result.status, 0) << r.name;
        EXPECT_EQ(result.out, utf8_from_cp932(banner() + file_line("PIC.P2") + cp932(r.notices) + run_end())) << r.name;
        const bytes after = read("PIC.P2");
        EXPECT_EQ(after.substr(r.offset, r.field.size()), r.field) << r.name;
    }
}

TEST_F(encoding_run_test, text_without_a_shift_jis_form_ends_the_run_before_any_write) {
    struct row {
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string input;
        std::string notices;  // UTF-8, before the failure
        std::string what;
    };
    const std::vector<row> rows = {
        {{"1", "絵😀"}, {}, "", "\033[36m特殊処理：タイトル\033[m\n", "[3rd]"},
        {{"3", "bad\xff"}, {}, "", "\033[36m特殊処理：作者名\033[m\n", "[3rd]"},
        {{"o"}, {"PIC_USER=\xe3\x81"}, "", "\033[33m》作者名を環境変数 PIC_USER or USER に設定しました。\033[m\n",
         "PIC_USER"},
        {{"o"}, {"PIC_USER", "USER=\xf0\x9f\x98\x80"}, "",
         "\033[33m》作者名を環境変数 PIC_USER or USER に設定しました。\033[m\n", "USER"},
        {{"W"}, {}, "ok\xf0\x9f\x98\x80\n",
         "\033[33m》タイトルを入力して下さい。(最大半角３０文字)\033[m\n>> \033[36m", "the typed title"},
        {{"w"}, {}, "\xc3\n", "\033[33m》サブタイトルを入力して下さい。(最大半角８文字)\033[m\n>> \033[36m",
         "the typed subtitle"},
    };
    for (const row& r : rows) {
        const bytes file = make_pic2({});
        write("PIC.P2", file);
        set_mtime("PIC.P2", 1000000000);
        run_options options = on_pic(r.args, r.env, r.input);
        options.env.push_back(utf8_locale);
        const run_result result = run(options);
        EXPECT_EQ(result.status, 255) << r.what;
        EXPECT_EQ(result.out, utf8_from_cp932(banner() + file_line("PIC.P2") + cp932(r.notices)) +
                                  "\n\033[31mFail : Cannot convert " + r.what + " to Shift-JIS.\033[m\n")
            << r.what;
        EXPECT_EQ(read("PIC.P2"), file) << r.what;
        EXPECT_EQ(mtime("PIC.P2"), 1000000000) << r.what;
    }
}

TEST_F(encoding_run_test, file_names_are_echoed_as_they_stand) {
    write("絵.P2", make_pic2({}));
    run_options options;
    options.args = {"絵", "X"};
    options.env = {utf8_locale};
    const run_result r = run(options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, utf8_from_cp932(banner() + cp932("\033[32m処理ファイル：")) + "絵.P2\033[m\n\n" +
                         utf8_from_cp932(run_end()));
}

TEST_F(encoding_run_test, the_c_locale_keeps_every_byte_as_it_is) {
    write("PIC.P2", make_pic2({}));
    const std::string utf8_title = "タイトル";
    const run_result r = run({"PIC", "1X", utf8_title});
    EXPECT_EQ(r.out, banner() + file_line("PIC.P2") + line("\033[36m特殊処理：タイトル") + run_end());
    EXPECT_EQ(read("PIC.P2").substr(32, 30), utf8_title + std::string(30 - utf8_title.size(), ' '));
}

TEST_F(encoding_run_test, a_name_that_does_not_exist_matches_one_file_ignoring_case) {
    struct row {
        std::string name;
        std::vector<std::string> present;
        std::string argument;
        std::string opened;  // empty: the usage screen
    };
    const std::vector<row> rows = {
        {"pic finds PIC.P2", {"PIC.P2"}, "pic", "PIC.P2"},
        {"PIC finds pic.p2", {"pic.p2"}, "PIC", "pic.p2"},
        {"the exact name wins", {"PIC.P2", "pic.P2"}, "pic", "pic.P2"},
        {"two matches are none", {"PIC.p2", "pic.P2"}, "Pic", ""},
        {"in a directory", {"sub/Pic.p2"}, "sub/PIC", "sub/Pic.p2"},
        {"only the last component", {"sub/pic.P2"}, "SUB/pic", ""},
    };
    for (const row& r : rows) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const bytes file = make_pic2({});
        for (const std::string& name : r.present) write(name, file);
        const run_result result = run({r.argument, "a"});
        if (r.opened.empty()) {
            EXPECT_EQ(result.out, banner() + usage_screen()) << r.name;
            EXPECT_EQ(result.status, 1) << r.name;
            continue;
        }
        EXPECT_EQ(result.out, banner() + file_line(r.opened) + line("\033[33m》アスペクト比を４：３に設定しました。") +
                                  run_end())
            << r.name;
        EXPECT_EQ(result.status, 0) << r.name;
        EXPECT_EQ(read(r.opened).substr(112, 4), std::string("\0\x04\0\x03", 4)) << r.name;
        for (const std::string& name : r.present) {
            if (name != r.opened) {
                EXPECT_EQ(read(name), file) << r.name;
            }
        }
    }
}

TEST_F(encoding_run_test, the_copy_source_is_found_ignoring_case_too) {
    header_fields source;
    source.title = "from the source";
    write("PIC.P2", make_pic2({}));
    write("Source.p2", make_pic2(source));
    const run_result r = run({"PIC", "C", "SOURCE"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read("PIC.P2").substr(32, 30), read("Source.p2").substr(32, 30));
}

}  // namespace
}  // namespace tvsl_test
