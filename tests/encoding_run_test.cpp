// Whole runs in a UTF-8 locale, where the tool converts at its edges, and
// the DOS-style case-blind match of file names.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support.hpp"

namespace tvsl_test {
namespace {

class encoding_run_test : public tool_dir {};

const std::string utf8_locale = "LC_ALL=C.UTF-8";

// UTF-8 locales as users set them; ja_JP.UTF-8 and en_US.utf8 are not
// generated on most machines, and the tool needs them not to be.
const std::vector<std::vector<std::string>> utf8_locales = {
    {utf8_locale},
    {"LC_ALL", "LANG=ja_JP.UTF-8"},
    {"LC_ALL", "LC_CTYPE=en_US.utf8"},
};

void add(std::vector<std::string>& env, const std::vector<std::string>& more) {
    env.insert(env.end(), more.begin(), more.end());
}

TEST_F(encoding_run_test, the_usage_screen_is_converted_for_a_utf8_terminal) {
    for (const auto& locale : utf8_locales) {
        run_options options;
        options.env = locale;
        const run_result r = run(options);
        EXPECT_EQ(r.out, utf8_from_cp932(banner() + usage_screen())) << locale.back();
        EXPECT_EQ(r.status, 1) << locale.back();
    }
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
    for (const auto& locale : utf8_locales) {
        for (const row& r : rows) {
            const bytes file = make_pic2({});
            write("PIC.P2", file);
            run_options options = on_pic(r.args, r.env, r.input);
            add(options.env, locale);
            const run_result result = run(options);
            const std::string name = r.name + ", " + locale.back();
            EXPECT_EQ(result.status, 0) << name;
            EXPECT_EQ(result.out, utf8_from_cp932(banner() + file_line("PIC.P2") + cp932(r.notices) + run_end()))
                << name;
            const bytes after = read("PIC.P2");
            EXPECT_EQ(after.substr(r.offset, r.field.size()), r.field) << name;
        }
    }
}

TEST_F(encoding_run_test, the_locale_variables_decide_whether_text_is_converted) {
    struct row {
        std::vector<std::string> env;
        bool converted;
    };
    const std::vector<row> rows = {
        {{"LC_ALL", "LANG=C.UTF-8"}, true},
        {{"LC_ALL=", "LC_CTYPE=", "LANG=ja_JP.utf8"}, true},      // empty variables do not count
        {{"LC_ALL=de_DE.UTF-8@euro"}, true},                     // the modifier is not part of the codeset
        {{"LC_ALL=en_US.Utf8"}, true},
        {{"LC_ALL=C", "LANG=ja_JP.UTF-8"}, false},               // LC_ALL comes first
        {{"LC_ALL", "LC_CTYPE=POSIX", "LANG=ja_JP.UTF-8"}, false},
        {{"LC_ALL", "LANG"}, false},                             // no locale at all
        {{"LC_ALL=ja_JP.SJIS"}, false},
        {{"LC_ALL=ja_JP.Shift_JIS"}, false},
        {{"LC_ALL=ja_JP.CP932"}, false},
    };
    const std::string title = "タイトル";
    for (const row& r : rows) {
        write("PIC.P2", make_pic2({}));
        run_options options = on_pic({"1X", title}, r.env);
        const run_result result = run(options);
        const bytes printed = banner() + file_line("PIC.P2") + line("\033[36m特殊処理：タイトル") + run_end();
        const std::string name = r.env.back();
        EXPECT_EQ(result.status, 0) << name;
        EXPECT_EQ(result.out, r.converted ? utf8_from_cp932(printed) : printed) << name;
        EXPECT_EQ(read("PIC.P2").substr(32, 30),
                  (r.converted ? cp932(title) + std::string(22, ' ') : title + std::string(18, ' ')))
            << name;
    }
}

// An environment that names an encoding: a bare codeset is that codeset;
// one that the tool can neither convert itself nor load (a locale that is
// not installed, a name that is no locale) is never taken for Shift-JIS:
// text that needs converting fails before anything is written, ASCII still
// works, and the console gets the tool's texts as in the C locale.
TEST_F(encoding_run_test, an_encoding_the_tool_cannot_use_refuses_all_but_ascii) {
    struct locale_row {
        std::vector<std::string> env;
        bool utf8;  // a codeset the tool converts itself
    };
    std::vector<locale_row> rows = {
        {{"LC_ALL", "LC_CTYPE=UTF-8"}, true},
        {{"LC_ALL", "LANG=utf8"}, true},
        {{"LC_ALL", "LANG=ja_JP"}, false},
        {{"LC_ALL", "LANG=no such locale!"}, false},
        {{"LC_ALL", "LC_CTYPE=xx_YY.Unknown-Codeset"}, false},
    };
    // Only where that locale is not installed.
    if (std::system("locale -a 2>/dev/null | grep -qi '^ja_JP.euc'") != 0) rows.push_back({{"LC_ALL", "LANG=ja_JP.eucJP"}, false});
    struct text_row {
        std::string name;
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string input;
        std::string notices;  // UTF-8, before the failure or the end
        std::string what;     // in the failure
        std::size_t offset;
        std::string stored;   // UTF-8, when the run works
    };
    const std::string title_prompt = "\033[33m》タイトルを入力して下さい。(最大半角３０文字)\033[m\n>> \033[36m";
    const std::string env_notice = "\033[33m》作者名を環境変数 PIC_USER or USER に設定しました。\033[m\n";
    const std::vector<text_row> texts = {
        {"[3rd]", {"1", "タイトル"}, {}, "", "\033[36m特殊処理：タイトル\033[m\n", "[3rd]", 32, "タイトル"},
        {"PIC_USER", {"o"}, {"PIC_USER=山田"}, "", env_notice, "PIC_USER", 4, "山田"},
        {"a typed word", {"W"}, {}, "題名\n", title_prompt, "the typed title", 32, "題名"},
        {"ASCII [3rd]", {"1", "Title"}, {}, "", "\033[36m特殊処理：タイトル\033[m\n", "", 32, "Title"},
        {"ASCII PIC_USER", {"o"}, {"PIC_USER=yamada"}, "", env_notice, "", 4, "yamada"},
        {"an ASCII word", {"W"}, {}, "Word\n", title_prompt, "", 32, "Word"},
    };
    for (const locale_row& locale : rows) {
        for (const text_row& t : texts) {
            const bytes file = make_pic2({});
            write("PIC.P2", file);
            set_mtime("PIC.P2", 1000000000);
            run_options options = on_pic(t.args, t.env, t.input);
            add(options.env, locale.env);
            const run_result r = run(options);
            const std::string name = t.name + ", " + locale.env.back();
            const bool works = locale.utf8 || t.what.empty();
            // The line after a word that was taken.
            const std::string word_end = works && !t.input.empty() ? "\n\033[m\n" : "";
            const bytes printed = banner() + file_line("PIC.P2") + cp932(t.notices + word_end) +
                                  (works ? run_end() : line("\n\033[31mFail : Cannot convert " + t.what + " to Shift-JIS."));
            EXPECT_EQ(r.out, locale.utf8 ? utf8_from_cp932(printed) : printed) << name;
            EXPECT_EQ(r.status, works ? 0 : 255) << name;
            const bytes after = read("PIC.P2");
            if (works) {
                EXPECT_EQ(after.substr(t.offset, cp932(t.stored).size()), cp932(t.stored)) << name;
            } else {
                EXPECT_EQ(after, file) << name;
                EXPECT_EQ(mtime("PIC.P2"), 1000000000) << name;
            }
        }
    }
}

// The tool in a UTF-8 run needs none of the files that glibc's locales and
// converters live in: with empty directories mounted over them it still
// converts both ways, while glibc's own iconv no longer can.
TEST_F(encoding_run_test, a_utf8_run_converts_with_the_locale_and_converter_files_hidden) {
    if (std::system("unshare -m true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no mount namespace can be made here";
    write("PIC.P2", make_pic2({}));
    std::filesystem::create_directory(path("empty"));
    std::string hide;
    for (const char* directory : {"/usr/lib/locale", "/usr/share/locale", "/usr/share/i18n", "/usr/lib/x86_64-linux-gnu/gconv",
                                  "/usr/lib/i386-linux-gnu/gconv", "/usr/lib/aarch64-linux-gnu/gconv", "/usr/lib64/gconv",
                                  "/usr/lib/gconv"}) {
        if (std::filesystem::is_directory(directory)) hide += std::string("mount --bind empty ") + directory + " && ";
    }
    const std::string inside = hide +
                               "{ printf '\\202\\240' | iconv -f CP932 -t UTF-8 >/dev/null 2>&1; echo $? >iconv.txt; } && " +
                               "env -i LANG=ja_JP.UTF-8 TZ=UTC " + TVSL_BINARY +
                               " PIC 1X タイトル >run.txt </dev/null; echo $? >status.txt";
    const std::string command = "cd " + dir + " && unshare -m sh -c '" + inside + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_NE(read("iconv.txt"), "0\n") << "the converter files were not hidden";
    EXPECT_EQ(read("status.txt"), "0\n");
    EXPECT_EQ(read("run.txt"),
              utf8_from_cp932(banner() + file_line("PIC.P2") + line("\033[36m特殊処理：タイトル") + run_end()));
    EXPECT_EQ(read("PIC.P2").substr(32, 30), cp932("タイトル") + std::string(22, ' '));
}

// A shell loop `while ...; do tvsl $f w; done < words.txt` shares one open
// file: what one run's word leaves must be there for the next run.
TEST_F(encoding_run_test, a_character_that_does_not_fit_stays_in_a_file_for_the_next_run) {
    write("words.txt", "abcdefg" + std::string("あい") + "\n");
    const int input = open(path("words.txt").c_str(), O_RDONLY);
    ASSERT_GE(input, 0);
    const std::vector<bytes> subtitles = {"abcdefg ", cp932("あい") + "    ", std::string(8, ' ')};
    for (const bytes& subtitle : subtitles) {
        write("PIC.P2", make_pic2({}));
        run_options options = on_pic({"w"}, {utf8_locale});
        options.input_fd = input;
        const run_result result = run(options);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(read("PIC.P2").substr(22, 8), subtitle);
    }
    close(input);
}


// Where words are Shift-JIS as they stand (the C locale, a Shift-JIS
// locale), a double-byte character is read whole too: one that does not
// fit is not split into a lost lead byte and a trail byte that becomes a
// word ("{" from the 0x96 0x7B of 本).
const std::vector<std::string> shift_jis_locales = {"LC_ALL=C", "LC_ALL=ja_JP.SJIS"};

TEST_F(encoding_run_test, a_double_byte_character_that_does_not_fit_stays_in_a_file_for_the_next_run) {
    struct file_case {
        bytes words;
        std::vector<bytes> subtitles;  // of the runs, one after another
    };
    const std::vector<file_case> cases = {
        {"abcdefg" + cp932("本") + "\n", {"abcdefg ", cp932("本") + "      ", std::string(8, ' ')}},
        // A lead byte before a byte that cannot trail it is a character alone,
        // blanked at the field's end; the byte after it stays in the file.
        {"abcdefg\x96" "1\n", {"abcdefg ", "1       "}},
    };
    for (const std::string& locale : shift_jis_locales) {
        for (const file_case& c : cases) {
            write("words.txt", c.words);
            const int input = open(path("words.txt").c_str(), O_RDONLY);
            ASSERT_GE(input, 0);
            for (const bytes& subtitle : c.subtitles) {
                write("PIC.P2", make_pic2({}));
                run_options options = on_pic({"w"}, {locale});
                options.input_fd = input;
                const run_result result = run(options);
                EXPECT_EQ(result.status, 0) << locale;
                EXPECT_EQ(read("PIC.P2").substr(22, 8), subtitle) << locale;
            }
            close(input);
        }
    }
}

TEST_F(encoding_run_test, a_double_byte_character_that_does_not_fit_a_word_from_a_pipe_is_the_next_words) {
    for (const std::string& locale : shift_jis_locales) {
        write("PIC.P2", make_pic2({}));
        const run_result result = run(on_pic({"Ww"}, {locale}, std::string(29, 'x') + cp932("本") + "\n"));
        EXPECT_EQ(result.status, 0) << locale;
        const bytes after = read("PIC.P2");
        EXPECT_EQ(after.substr(32, 30), std::string(29, 'x') + " ") << locale;
        EXPECT_EQ(after.substr(22, 8), cp932("本") + "      ") << locale;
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

// A file name is outside input: its control characters must not drive the
// terminal (set its title, make it answer into the shell's command line,
// forge a line). They are shown as "\xNN", read as the console reads the
// name: as UTF-8 in a UTF-8 locale, as Shift-JIS in the C locale, where
// 0x80 to 0x9F begin double-byte characters.
TEST_F(encoding_run_test, control_characters_of_a_name_are_shown_escaped) {
    struct name_case {
        std::string locale;
        std::string name;   // of the file, without ".P2"
        std::string shown;  // in the file line, before ".P2"
    };
    const std::vector<name_case> cases = {
        {"C", "x\x1b]0;TITLE\x07", "x\\x1b]0;TITLE\\x07"},
        {"C", "q\x1b[6n", "q\\x1b[6n"},
        {"C", "two\nlines\rback\x7f", "two\\x0alines\\x0dback\\x7f"},
        // C2 is a half-width katakana in Shift-JIS; 9B leads no character here.
        {"C", "c1\xc2\x9b" "6n", "c1\xc2\\x9b6n"},
        {"C", cp932("絵と") + "\x80", cp932("絵と") + "\\x80"},
        {"C.UTF-8", "x\x1b]0;TITLE\x07", "x\\x1b]0;TITLE\\x07"},
        {"C.UTF-8", "q\x1b[6n", "q\\x1b[6n"},
        {"C.UTF-8", "two\nlines\rback\x7f", "two\\x0alines\\x0dback\\x7f"},
        // U+009B, the 8-bit CSI, and U+0085, the next-line control.
        {"C.UTF-8", "c1\xc2\x9b" "6n\xc2\x85", "c1\\xc2\\x9b6n\\xc2\\x85"},
        {"C.UTF-8", "絵と\xc2\xa0é", "絵と\xc2\xa0é"},
    };
    for (const name_case& c : cases) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        write(c.name + ".P2", make_pic2({}));
        run_options options;
        options.args = {c.name, "X"};
        options.env = {"LC_ALL=" + c.locale};
        const run_result r = run(options);
        const std::string label = c.locale + " " + c.shown;
        EXPECT_EQ(r.status, 0) << label;
        const bytes label_text = cp932("\033[32m処理ファイル：");
        if (c.locale == "C") {
            EXPECT_EQ(r.out, banner() + label_text + c.shown + ".P2\033[m\n\n" + run_end()) << label;
        } else {
            EXPECT_EQ(r.out, utf8_from_cp932(banner() + label_text) + c.shown + ".P2\033[m\n\n" +
                                 utf8_from_cp932(run_end()))
                << label;
        }
    }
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
