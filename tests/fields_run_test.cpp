// tvsl-set's texts from each file's path, the fields a copy takes, each
// change said before and after, texts cut to fit, and the encoding of the
// texts given: end to end on files in a temporary directory, Shift-JIS
// checked against iconv, JSON parsed by python3's json module.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support.hpp"

namespace tvsl_test {
namespace {

const std::string utf8_locale = "LC_ALL=C.UTF-8";

class fields_test : public tool_dir {
protected:
    void put(const std::string& name, const bytes& content) const { tool_dir::put(name, content, 1000000000); }
};

// A file's header with these texts, each already Shift-JIS, padded or as
// cut to fit.
bytes with_texts(bytes f, const bytes& author, const bytes& subtitle, const bytes& title) {
    f = with_field(f, 4, padded(author, 18));
    f = with_field(f, 22, padded(subtitle, 8));
    return with_field(f, 32, padded(title, 30));
}

// Eighteen kana: 36 bytes of Shift-JIS, more than the title's 30.
const std::string long_folder = "いろはにほへとちりぬるをわかよたれそ";

TEST_F(fields_test, texts_from_the_path_of_each_file_of_a_walk) {
    const bytes file = make_pic2({});
    put("作品集/山田太郎/夕焼け.P2", file);
    put("作品集/" + long_folder + "/A.P2", file);
    put("作品集/top.P2", file);
    const run_result r =
        set({"-r", "作品集", "--title", "{dir}", "--subtitle", "{stem}", "--author", "{name}"}, {utf8_locale});
    EXPECT_EQ(r.err, "tvsl-set: 作品集/" + long_folder + "/A.P2: title cut to 30 bytes\n");
    EXPECT_EQ(r.out, "tvsl-set: 3 files edited\n");
    EXPECT_EQ(r.status, 0);
    // The cut keeps whole characters: fifteen of the eighteen.
    EXPECT_EQ(cp932(long_folder).substr(0, 30), cp932("いろはにほへとちりぬるをわかよ"));
    EXPECT_EQ(read("作品集/山田太郎/夕焼け.P2"),
              with_texts(file, cp932("夕焼け.P2"), cp932("夕焼け"), cp932("山田太郎")))
        << "bytes checked against iconv";
    EXPECT_EQ(read("作品集/" + long_folder + "/A.P2"),
              with_texts(file, "A.P2", "A", cp932("いろはにほへとちりぬるをわかよ")));
    EXPECT_EQ(read("作品集/top.P2"), with_texts(file, "top.P2", "top", cp932("作品集")));
}

TEST_F(fields_test, texts_from_names_given_from_the_current_folder) {
    const bytes file = make_pic2({});
    put("作品集/山田太郎/夕焼け.P2", file);
    put("作品集/朝.P2", file);
    put("作品集/山田太郎/" + long_folder + "/x.tar.P2", file);
    struct given_case {
        std::string name;  // from 作品集/山田太郎
        std::string file;  // from the temporary directory
        bytes title;       // from "[{dir}] {{{stem}}}"
        std::string cut;   // the warning after "tvsl-set: NAME: "
    };
    const std::vector<given_case> cases = {
        {"夕焼け.P2", "作品集/山田太郎/夕焼け.P2", cp932("[山田太郎] {夕焼け}"), ""},
        {"./夕焼け.P2", "作品集/山田太郎/夕焼け.P2", cp932("[山田太郎] {夕焼け}"), ""},
        {"../朝.P2", "作品集/朝.P2", cp932("[作品集] {朝}"), ""},
        {"../山田太郎/夕焼け.P2", "作品集/山田太郎/夕焼け.P2", cp932("[山田太郎] {夕焼け}"), ""},
        // "[" and fourteen kana: the fifteenth would end past the 30th byte.
        {long_folder + "/x.tar.P2", "作品集/山田太郎/" + long_folder + "/x.tar.P2",
         cp932("[いろはにほへとちりぬるをわか") + " ", "title cut to 29 bytes"},
    };
    for (const given_case& c : cases) {
        put(c.file, file);
        const run_result r = set({.args = {"--title", "[{dir}] {{{stem}}}", c.name}, .env = {utf8_locale}, .subdir = "作品集/山田太郎"});
        EXPECT_EQ(r.err, c.cut.empty() ? "" : "tvsl-set: " + c.name + ": " + c.cut + "\n") << c.name;
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(read(c.file), with_field(file, 32, padded(c.title, 30))) << c.name;
    }
}

// A brace that is none of the parts is refused before any file is opened,
// whatever the files are.
TEST_F(fields_test, a_brace_that_is_no_part_of_a_path_is_a_usage_error) {
    const bytes file = make_pic2({});
    put("A.P2", file);
    struct brace_case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<brace_case> cases = {
        {{"--title", "{folder}", "A.P2", "missing.P2"},
         "tvsl-set: --title {folder}: {folder} is none of {name}, {stem} and {dir} (write {{ for a brace)\n"},
        {{"--subtitle", "{stem", "-r", "."}, "tvsl-set: --subtitle {stem: a { without its } (write {{ for a brace)\n"},
        {{"--author", "}", "A.P2"}, "tvsl-set: --author }: a } without its { (write }} for a brace)\n"},
    };
    for (const brace_case& c : cases) {
        const run_result r = set(c.args);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(read("A.P2"), file);
        EXPECT_EQ(mtime("A.P2"), 1000000000);
    }
    const run_result literal = set({"--title", "{{name}} }}{{", "A.P2"});
    EXPECT_EQ(literal.status, 0) << literal.err;
    EXPECT_EQ(read("A.P2"), with_field(file, 32, padded("{name} }{", 30)));
}

// A Shift-JIS text's second bytes are no braces: 本 and ボ end in 0x7B,
// ± in 0x7D. They are stored as given, a part of the path after them is
// filled in, and a real brace without its pair is still refused, the text
// quoted with its bytes past ASCII escaped, in any locale.
TEST_F(fields_test, a_shift_jis_character_whose_second_byte_looks_like_a_brace_is_no_brace) {
    const bytes file = make_pic2({});
    const bytes hon = cp932("本"), bo = cp932("ボ"), plus_minus = cp932("±");
    ASSERT_EQ(hon, "\x96\x7b");
    ASSERT_EQ(bo, "\x83\x7b");
    ASSERT_EQ(plus_minus, "\x81\x7d");
    struct sjis_case {
        std::vector<std::string> args;
        bytes title;
        bytes subtitle;
    };
    const std::vector<sjis_case> cases = {
        {{"--subtitle", hon}, "a title", hon},
        {{"--subtitle", bo, "--title", hon + bo + plus_minus}, hon + bo + plus_minus, bo},
        {{"--title", hon + "{stem}" + bo + "{{" + plus_minus + "}}"}, hon + "A" + bo + "{" + plus_minus + "}", "sub"},
        {{"--subtitle", "{stem}" + hon, "--title", plus_minus + "{name}"}, plus_minus + "A.P2", "A" + hon},
    };
    for (const std::string& locale : {std::string("LC_ALL=C"), utf8_locale}) {
        for (const sjis_case& c : cases) {
            put("A.P2", file);
            // --text-encoding may come before the texts or after them.
            for (const bool encoding_first : {true, false}) {
                std::vector<std::string> args = c.args;
                args.insert(encoding_first ? args.begin() : args.end(), {"--text-encoding", "shift-jis"});
                args.push_back("A.P2");
                const run_result r = set(args, {locale});
                EXPECT_EQ(r.err, "") << c.title << locale;
                EXPECT_EQ(r.status, 0) << c.title << locale;
                EXPECT_EQ(read("A.P2"),
                          with_field(with_field(file, 32, padded(c.title, 30)), 22, padded(c.subtitle, 8)))
                    << c.title << locale;
            }
        }
    }
    struct brace_case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<brace_case> bad = {
        {{"--subtitle", hon + "{"},
         "tvsl-set: --subtitle \\x96\\x7b{: a { without its } (write {{ for a brace)\n"},
        {{"--title", "{" + bo + "}"},
         "tvsl-set: --title {\\x83\\x7b}: {\\x83\\x7b} is none of {name}, {stem} and {dir} (write {{ for a brace)\n"},
        {{"--title", "{stem" + plus_minus},
         "tvsl-set: --title {stem\\x81\\x7d: a { without its } (write {{ for a brace)\n"},
        {{"--author", "\x1b[2J" + hon + "}"}, "tvsl-set: --author \\x1b[2J\\x96\\x7b}: a } without its { (write }} for a brace)\n"},
    };
    put("A.P2", file);
    for (const std::string& locale : {std::string("LC_ALL=C"), utf8_locale}) {
        for (const brace_case& c : bad) {
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"--text-encoding", "shift-jis", "A.P2"});
            const run_result r = set(args, {locale});
            EXPECT_EQ(r.err, c.err) << locale;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(read("A.P2"), file);
            EXPECT_EQ(mtime("A.P2"), 1000000000);
        }
    }
    // Read as UTF-8 the same bytes hold a brace; in the C locale without
    // --text-encoding the text's encoding is what is missing.
    const run_result as_utf8 = set({"--text-encoding", "utf-8", "--subtitle", hon, "A.P2"}, {utf8_locale});
    EXPECT_EQ(as_utf8.err, "tvsl-set: --subtitle \\x96{: a { without its } (write {{ for a brace)\n");
    EXPECT_EQ(as_utf8.status, 1);
    const run_result unsaid = set({"--subtitle", hon, "A.P2"}, {"LC_ALL=C"});
    EXPECT_EQ(unsaid.err,
              "tvsl-set: --subtitle: the C locale names no encoding for bytes past ASCII; give --text-encoding utf-8 "
              "or --text-encoding shift-jis\n");
    EXPECT_EQ(unsaid.status, 1);
    EXPECT_EQ(read("A.P2"), file);
}

// Each name of --copy-fields takes its own bytes of the source and no
// other; all of them together, the default, take bytes 4 to 95 and 100
// to 105 as a copy always did.
TEST_F(fields_test, copy_fields_take_each_its_own_bytes) {
    bytes source = make_pic2({"source author", "src sub", "source title", 4660, 0x31390B30 + 3600 + 61}, 7);
    source = with_field(source, 30, "\r\n");
    source = with_field(source, 62, "\r\nSaver of the source          \r\n\x1a");
    source = with_field(source, 106, "src-size");
    bytes target = make_pic2({}, 9);
    // Line ends and a saver of the target's own, so that a copy of them shows.
    target = with_field(target, 30, "--");
    target = with_field(target, 62, "==The target's saver           ##");
    struct range {
        std::size_t offset, size;
    };
    struct copy_case {
        std::string fields;
        std::vector<range> ranges;
    };
    const std::vector<range> all = {{4, 92}, {100, 6}};
    const std::vector<copy_case> cases = {
        {"author", {{4, 18}}},
        {"subtitle", {{22, 8}}},
        {"title", {{32, 30}}},
        {"saver", {{30, 2}, {62, 2}, {64, 30}, {94, 2}}},
        {"number", {{100, 2}}},
        {"stamp", {{102, 4}}},
        {"title,number", {{32, 30}, {100, 2}}},
        {"author,subtitle,title,saver,number,stamp", all},
        {"", all},  // no --copy-fields
    };
    for (const copy_case& c : cases) {
        put("SRC.P2", source);
        put("T.P2", target);
        std::vector<std::string> args = {"--copy-from", "SRC.P2", "--file-date", "keep", "T.P2"};
        if (!c.fields.empty()) args.push_back("--copy-fields=" + c.fields);
        const run_result r = set(args);
        EXPECT_EQ(r.err, "") << c.fields;
        EXPECT_EQ(r.status, 0) << c.fields;
        bytes expected = target;
        for (const range& g : c.ranges) expected.replace(g.offset, g.size, source.substr(g.offset, g.size));
        EXPECT_EQ(read("T.P2"), expected) << c.fields;
        EXPECT_EQ(read("SRC.P2"), source) << c.fields;
    }
    // A field given wins over the copy of it.
    put("T.P2", target);
    const run_result mine = set({"--copy-from", "SRC.P2", "--copy-fields", "title,stamp", "--title", "Mine", "T.P2"});
    EXPECT_EQ(mine.status, 0) << mine.err;
    EXPECT_EQ(read("T.P2"), with_stamp(with_field(target, 32, padded("Mine", 30)), stamp_of(source)));
}

// The dry run says each change with the value before and after: texts as
// tvsl-info shows them (a control byte escaped), the line ends in hex.
TEST_F(fields_test, a_dry_run_shows_each_field_before_and_after) {
    bytes source = make_pic2({"作者", "副題", "新しい\x01題名", 12, 0x31390B30}, 7);
    source = with_field(source, 30, "\r\n");
    source = with_field(source, 62, "\r\n" + padded(cp932("保存した道具"), 30) + "\r\n");
    source = with_field(source, 4, padded(cp932("作者"), 18));
    source = with_field(source, 22, padded(cp932("副題"), 8));
    source = with_field(source, 32, padded(cp932("新しい\x01題名"), 30));
    bytes target = make_pic2({"author", "sub", "Old", 7, 0x31390B30});
    target = with_field(target, 30, "\r\n");
    target = with_field(target, 62, "\n\r" + padded("Old saver", 30) + "\r\n");
    put("SRC.P2", source);
    put("T.P2", target);
    const run_result r = set({"--dry-run", "--copy-from", "SRC.P2", "--aspect", "4:3", "T.P2"}, {utf8_locale});
    EXPECT_EQ(r.out,
              "T.P2: would change author, subtitle, title, saver, line_ends, work_number, aspect, file_date\n"
              "T.P2: author \"author\" -> \"作者\"\n"
              "T.P2: subtitle \"sub\" -> \"副題\"\n"
              "T.P2: title \"Old\" -> \"新しい\\x01題名\"\n"
              "T.P2: saver \"Old saver\" -> \"保存した道具\"\n"
              "T.P2: line_ends 0d0a 0a0d 0d0a -> 0d0a 0d0a 0d0a\n"
              "T.P2: work_number 7 -> 12\n"
              "T.P2: aspect 0:0 -> 4:3\n"
              "T.P2: file_date 2001-09-09 10:46:40 +09:00 -> 1996-03-03 12:00:00 +09:00\n"
              "tvsl-set: would edit 1 file\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read("T.P2"), target);
}

TEST_F(fields_test, json_records_hold_the_fields_before_and_after_and_the_texts_cut) {
    const bytes file = make_pic2({"author", "sub", "Old", 7, 0x31390B30});
    put(long_folder + "/A.P2", file);
    put("short/B.P2", file);
    const std::vector<std::string> args = {"--json", "--title",   "{dir}", "--number",    "9",
                                           "-r",     long_folder, "short", "--file-date", "keep"};
    const std::string a_after = "after={\"title\": \"いろはにほへとちりぬるをわかよ\", \"title_hex\": \"" +
                                std::string("82a282eb82cd82c982d982d682c682bf82e882ca82e982f082ed82a982e6") +
                                "\", \"work_number\": 9}\n";
    const std::string before = "before={\"title\": \"Old\", \"title_hex\": \"4f6c64" + std::string() +
                               "202020202020202020202020202020202020202020202020202020\", \"work_number\": 7}\n";
    for (const bool dry : {true, false}) {
        std::vector<std::string> run_args = args;
        if (dry) run_args.push_back("--dry-run");
        const run_result r = set(run_args, {utf8_locale});
        const std::string dry_key = dry ? "dry_run=true\n" : "";
        EXPECT_EQ(parsed_json(r.out),
                  "file=\"" + long_folder + "/A.P2\"\n" + dry_key + "changed=[\"title\", \"work_number\"]\n" + before +
                      a_after + "cut=[\"title\"]\n" + "file=\"short/B.P2\"\n" + dry_key +
                      "changed=[\"title\", \"work_number\"]\n" + before +
                      "after={\"title\": \"short\", \"title_hex\": \"73686f7274" +
                      "20202020202020202020202020202020202020202020202020\", \"work_number\": 9}\ncut=[]\n")
            << (dry ? "dry run" : "run");
        EXPECT_EQ(r.err, "tvsl-set: " + long_folder + "/A.P2: title cut to 30 bytes\n");
        EXPECT_EQ(r.status, 0);
    }
    EXPECT_EQ(read(long_folder + "/A.P2"),
              with_u16(with_field(file, 32, cp932("いろはにほへとちりぬるをわかよ")), 100, 9));
    // The hex is the field's bytes, as iconv makes them.
    EXPECT_EQ(cp932("いろはにほへとちりぬるをわかよ"),
              "\x82\xa2\x82\xeb\x82\xcd\x82\xc9\x82\xd9\x82\xd6\x82\xc6\x82\xbf\x82\xe8\x82\xca\x82\xe9\x82\xf0\x82"
              "\xed\x82\xa9\x82\xe6");
    // A file already as asked: nothing changes, and the text still did not fit.
    const run_result again =
        set({"--json", "--title", "{dir}", "--file-date", "keep", long_folder + "/A.P2"}, {utf8_locale});
    EXPECT_EQ(parsed_json(again.out),
              "file=\"" + long_folder + "/A.P2\"\nchanged=[]\nbefore={}\nafter={}\ncut=[\"title\"]\n");
    EXPECT_EQ(again.err, "tvsl-set: " + long_folder + "/A.P2: title cut to 30 bytes\n");
    EXPECT_EQ(again.status, 0);
}

// No encoding is guessed: the C locale names none, so a text past ASCII
// needs --text-encoding; with it the texts are taken as it says in any
// locale.
TEST_F(fields_test, the_encoding_of_the_texts_given_is_said_never_guessed) {
    const bytes file = make_pic2({});
    const std::string refused =
        ": the C locale names no encoding for bytes past ASCII; give --text-encoding utf-8 or --text-encoding "
        "shift-jis\n";
    struct refusal_case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string err;
    };
    const std::vector<refusal_case> refusals = {
        {{"--author", "山田太郎"}, {"LC_ALL=C"}, "tvsl-set: --author" + refused},
        {{"--title", "題"}, {"LC_ALL=POSIX"}, "tvsl-set: --title" + refused},
        // Run from cron: no locale variable at all.
        {{"--subtitle", "副"}, {"LC_ALL", "LANG"}, "tvsl-set: --subtitle" + refused},
        {{"--author-from-env"}, {"LC_ALL=C", "PIC_USER=山田"}, "tvsl-set: PIC_USER" + refused},
        // What the encoding says must hold.
        {{"--title", "\xff", "--text-encoding", "utf-8"},
         {"LC_ALL=C"},
         "tvsl-set: --title: the text has a character that Shift-JIS lacks, or bytes that are no UTF-8\n"},
    };
    for (const refusal_case& c : refusals) {
        put("A.P2", file);
        std::vector<std::string> args = c.args;
        args.push_back("A.P2");
        const run_result r = set(args, c.env);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(read("A.P2"), file);
        EXPECT_EQ(mtime("A.P2"), 1000000000);
    }

    const bytes sjis = cp932("山田");
    struct taken_case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        bytes title;
    };
    const std::vector<taken_case> taken = {
        {{"--title", "plain ASCII"}, {"LC_ALL=C"}, "plain ASCII"},
        {{"--title", "山田", "--text-encoding", "utf-8"}, {"LC_ALL=C"}, sjis},
        {{"--title", "山田", "--text-encoding=utf-8"}, {"LC_ALL", "LANG"}, sjis},
        {{"--title", sjis, "--text-encoding", "shift-jis"}, {"LC_ALL=C"}, sjis},
        // In any locale: a UTF-8 one takes Shift-JIS bytes as they are too.
        {{"--title", sjis + "\xff\x80", "--text-encoding", "shift-jis"}, {utf8_locale}, sjis + "\xff\x80"},
        {{"--title", "山田"}, {utf8_locale}, sjis},
    };
    for (const taken_case& c : taken) {
        put("A.P2", file);
        std::vector<std::string> args = c.args;
        args.push_back("A.P2");
        const run_result r = set(args, c.env);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read("A.P2"), with_field(file, 32, padded(c.title, 30)));
    }
    // The author from the environment follows the same rule.
    put("A.P2", file);
    EXPECT_EQ(set({"--author-from-env", "--text-encoding", "utf-8", "A.P2"}, {"LC_ALL=C", "PIC_USER=山田"}).status, 0);
    EXPECT_EQ(read("A.P2"), with_field(file, 4, padded(sjis, 18)));

    // A path is a text too: in the C locale, a folder past ASCII fails
    // that file; with the encoding given, it converts.
    put("山田/B.P2", file);
    put("plain/C.P2", file);
    const run_result walked = set({"-r", "山田", "plain", "--title", "{dir}"}, {"LC_ALL=C"});
    // The name as the C locale's console shows it: its bytes as Shift-JIS.
    EXPECT_EQ(walked.err,
              "tvsl-set: 山田/B.P2: its path has bytes past ASCII, which the C locale names no "
              "encoding for; give --text-encoding\n");
    EXPECT_EQ(walked.out, "tvsl-set: 1 file edited, 1 failed\n");
    EXPECT_EQ(walked.status, 2);
    EXPECT_EQ(read("山田/B.P2"), file);
    EXPECT_EQ(read("plain/C.P2"), with_field(file, 32, padded("plain", 30)));
    const run_result converted = set({"-r", "山田", "--title", "{dir}", "--text-encoding", "utf-8"}, {"LC_ALL=C"});
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(read("山田/B.P2"), with_field(file, 32, padded(sjis, 30)));
}

}  // namespace
}  // namespace tvsl_test
