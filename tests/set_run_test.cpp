// tvsl-set end to end: edits on several files at once checked byte for
// byte, the same rules as tvsl's letters, failing files beside good ones,
// usage errors that touch nothing, the dry run, the JSON (parsed by
// python3's json module), and runs on the same files at once.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/support.hpp"
#include "tvsl_version.hpp"

namespace tvsl_test {
namespace {

// The date tvsl gives a file for a stamp of 1980 or later: the stamp, its
// seconds rounded down to even as DOS keeps them.
std::int64_t date_of(std::uint32_t stamp) { return stamp - stamp % 2; }

// The hex of `count` blanks, as a field's padding shows in JSON.
std::string hex_blanks(std::size_t count) {
    std::string hex;
    for (std::size_t i = 0; i < count; ++i) hex += "20";
    return hex;
}

// This and the next three helpers take the file by value and return the changed copy, so calls can
// be nested to build one expected file from several edits. The title fills bytes 32 to 61; the
// subtitle fills bytes 22 to 29 and the author bytes 4 to 21.
bytes with_title(bytes f, const bytes& title) { return with_field(f, 32, padded(title, 30)); }
bytes with_subtitle(bytes f, const bytes& subtitle) { return with_field(f, 22, padded(subtitle, 8)); }
bytes with_author(bytes f, const bytes& author) { return with_field(f, 4, padded(author, 18)); }
// The aspect is two 16-bit numbers side by side, x at byte 112 and y at 114. For 4:3 that means 4
// and then 3.
bytes with_aspect(bytes f, std::uint16_t x, std::uint16_t y) { return with_u16(with_u16(f, 112, x), 114, y); }

class set_test : public tool_dir {
protected:
    // Many small files, named so that their JSON records take well over
    // what a pipe holds: a run that prints them all cannot end before its
    // reader has read most of them.
    std::vector<std::string> many_files(const bytes& content, int count) const {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "picture_%04d.P2", i);
            write(name, content);
            names.emplace_back(name);
        }
        return names;
    }
};

// Three files unlike each other: a short image, a header alone, a long
// image; dates that differ from their stamps, one with nanoseconds.
struct start_file {
    // The names mix .P2 and .p2, in upper, lower and mixed case, and are passed to the tool
    // exactly as written here.
    std::string name;
    header_fields fields;
    std::size_t image_bytes;
    std::int64_t seconds;
    long nanoseconds;
};

// Built afresh at each call. The test calls it once to write the files and once more to work out
// what they should have become, so both passes see the same starting values.
std::vector<start_file> start_files() {
    header_fields one;
    one.title = "first";
    header_fields two;
    two.author = "second author";
    two.stamp = 0x31390B30 + 5;  // 1996-03-03 12:00:05 UTC+9
    two.aspect_x = 4;
    two.aspect_y = 3;
    header_fields three;
    three.subtitle = "third";
    // Above 32767, so a work number handled as a signed 16-bit value would not survive the edits
    // that leave it alone.
    three.work_number = 65000;
    // An odd second: the stamp keeps 1000000001 while the file's date becomes 1000000000, so a
    // tool that confused the two values would be caught.
    three.stamp = 1000000001;
    return {
        {"ONE.P2", one, 64, jst(2003, 4, 5, 6, 7, 9), 123456789},
        {"two.p2", two, 0, jst(1990, 1, 2, 3, 4, 5), 0},
        {"Three.P2", three, 5000, jst(2020, 2, 29, 23, 59, 58), 999999999},
    };
}

struct edit_case {
    std::string label;
    std::vector<std::string> args;  // before the file names
    std::vector<std::string> env;
    // The file afterwards from the file before it; its date from the new
    // stamp, or `keep_date`.
    std::function<bytes(const bytes&, const start_file&)> edit;
    bool keep_date = false;
    std::string warning = "";  // for each file on standard error, after "tvsl-set: NAME: "
};

TEST_F(set_test, every_edit_on_several_files_at_once_changes_exactly_its_bytes) {
    header_fields source_fields;
    source_fields.author = "source author";
    source_fields.subtitle = "src sub";
    source_fields.title = "source title";
    source_fields.work_number = 4660;
    source_fields.stamp = 0x31390B30 + 3600 + 61;
    // The parts the copy takes (texts, line ends, work number, stamp) set
    // apart from the target's, and the parts it must not take as well.
    bytes source = make_pic2(source_fields, 7);
    source = with_field(source, 30, "\r\n");
    source = with_field(source, 62, "\r\nSaver of the source          ");
    source = with_field(source, 94, "\r\n");
    source = with_field(source, 96, "SRC!");
    source = with_aspect(source, 13, 9);
    source = with_field(source, 106, "src-size");
    source = with_field(source, 116, "WxH!");
    const auto copied = [source](bytes f) {
        f.replace(4, 92, source.substr(4, 92));
        f.replace(100, 6, source.substr(100, 6));
        return f;
    };
    // "a" and fifteen double-byte characters: 31 bytes, the last character
    // cut at the 30th byte, which becomes a blank.
    const std::string long_japanese = "aあいうえおかきくけこさしすせそ";
    const bytes cut_japanese = cp932("aあいうえおかきくけこさしすせ") + " ";
    const bytes sjis_raw = cp932("テスト題名");
    const std::vector<edit_case> cases = {
        {"aspect 13:9", {"--aspect", "13:9"}, {}, [](bytes f, auto&) { return with_aspect(f, 13, 9); }},
        {"aspect 4:3", {"--aspect=4:3"}, {}, [](bytes f, auto&) { return with_aspect(f, 4, 3); }},
        {"aspect 1:1", {"--aspect", "1:1"}, {}, [](bytes f, auto&) { return with_aspect(f, 1, 1); }},
        {"author", {"--author", "Someone"}, {}, [](bytes f, auto&) { return with_author(f, "Someone"); }},
        {"author cut at 18 bytes",
         {"--author", "An author with a long name"},
         {},
         [](bytes f, auto&) { return with_author(f, "An author with a l"); },
         false,
         "author cut to 18 bytes"},
        {"title", {"--title", "A new title"}, {}, [](bytes f, auto&) { return with_title(f, "A new title"); }},
        {"title blanked", {"--title="}, {}, [](bytes f, auto&) { return with_title(f, ""); }},
        {"subtitle cut at 8 bytes",
         {"--subtitle", "subtitles"},
         {},
         [](bytes f, auto&) { return with_subtitle(f, "subtitle"); },
         false,
         "subtitle cut to 8 bytes"},
        {"work number 0", {"--number", "0"}, {}, [](bytes f, auto&) { return with_u16(f, 100, 0); }},
        {"work number 65535", {"--number", "65535"}, {}, [](bytes f, auto&) { return with_u16(f, 100, 65535); }},
        {"author from PIC_USER",
         {"--author-from-env"},
         {"PIC_USER=picuser", "USER=login"},
         [](bytes f, auto&) { return with_author(f, "picuser"); }},
        {"author from USER",
         {"--author-from-env"},
         {"PIC_USER", "USER=login"},
         [](bytes f, auto&) { return with_author(f, "login"); }},
        {"author from an empty PIC_USER",
         {"--author-from-env"},
         {"PIC_USER=", "USER=login"},
         [](bytes f, auto&) { return with_author(f, ""); }},
        {"author kept when neither is set", {"--author-from-env"}, {"PIC_USER", "USER"}, [](bytes f, auto&) { return f; }},
        {"stamp at noon",
         {"--stamp", "noon"},
         {},
         [](bytes f, auto&) { return with_stamp(f, noon_of(stamp_of(f))); }},
        {"stamp from the file's date",
         {"--stamp", "file-date"},
         {},
         [](bytes f, const start_file& s) { return with_stamp(f, static_cast<std::uint32_t>(s.seconds - s.seconds % 2)); }},
        {"stamp from a date",
         {"--stamp", "1996-03-03"},
         {},
         [](bytes f, auto&) { return with_stamp(f, 825822000); }},
        {"stamp from a date and time, an odd second",
         {"--stamp=2001-09-09T10:46:41"},
         {},
         [](bytes f, auto&) { return with_stamp(f, 1000000001); }},
        {"stamp kept, the file's date from it", {"--file-date", "stamp"}, {}, [](bytes f, auto&) { return f; }},
        {"the file's date kept to the nanosecond",
         {"--title", "kept date", "--file-date", "keep", "--stamp", "noon"},
         {},
         [](bytes f, auto&) { return with_stamp(with_title(f, "kept date"), noon_of(stamp_of(f))); },
         true},
        {"copy", {"--copy-from", "SRC.P2"}, {}, [copied](bytes f, auto&) { return copied(f); }},
        {"copy with fields that win over it",
         {"--title", "Mine", "--copy-from", "SRC.P2", "--number", "3", "--stamp", "noon", "--aspect", "1:1"},
         {},
         [copied](bytes f, auto&) {
             const bytes c = copied(f);
             return with_aspect(with_u16(with_stamp(with_title(c, "Mine"), noon_of(stamp_of(c))), 100, 3), 1, 1);
         }},
        {"a Japanese title cut at a whole character",
         {"--title", long_japanese},
         {"LC_ALL=C.UTF-8"},
         [cut_japanese](bytes f, auto&) { return with_field(f, 32, cut_japanese); },
         false,
         "title cut to 29 bytes"},
        {"a Japanese subtitle in a Japanese locale that is not installed",
         {"--subtitle", "サブタイトル"},
         {"LC_ALL", "LANG=ja_JP.UTF-8"},
         [](bytes f, auto&) { return with_subtitle(f, cp932("サブタイ")); },
         false,
         "subtitle cut to 8 bytes"},
        {"bytes as they are with --text-encoding shift-jis in the C locale",
         {"--title", sjis_raw + "\xff\x80", "--text-encoding", "shift-jis"},
         {"LC_ALL=C"},
         [sjis_raw](bytes f, auto&) { return with_title(f, sjis_raw + "\xff\x80"); }},
        {"every field at once",
         {"--aspect", "13:9", "--author", "A", "--title", "T", "--subtitle", "S", "--number", "42", "--stamp",
          "2106-02-07T15:28:15"},
         {},
         [](bytes f, auto&) {
             return with_stamp(with_u16(with_subtitle(with_title(with_author(with_aspect(f, 13, 9), "A"), "T"), "S"),
                                        100, 42),
                               0xFFFFFFFFu);
         }},
    };
    for (const edit_case& c : cases) {
        put("SRC.P2", source, 1100000000);
        std::vector<std::string> args = c.args;
        for (const start_file& s : start_files()) {
            put(s.name, make_pic2(s.fields, s.image_bytes), s.seconds, s.nanoseconds);
            args.push_back(s.name);
        }
        const run_result r = set(args, c.env);
        std::string warnings;
        for (const start_file& s : start_files()) {
            if (!c.warning.empty()) warnings += "tvsl-set: " + s.name + ": " + c.warning + "\n";
        }
        EXPECT_EQ(r.err, warnings) << c.label;
        EXPECT_EQ(r.out, "tvsl-set: 3 files edited\n") << c.label;
        EXPECT_EQ(r.status, 0) << c.label;
        for (const start_file& s : start_files()) {
            const bytes after = c.edit(make_pic2(s.fields, s.image_bytes), s);
            const file_image expected = c.keep_date ? file_image{after, s.seconds, s.nanoseconds}
                                                    : file_image{after, date_of(stamp_of(after)), 0};
            EXPECT_EQ(image(s.name), expected) << c.label << ": " << s.name;
        }
        EXPECT_EQ(image("SRC.P2"), (file_image{source, 1100000000, 0})) << c.label;
    }
}

// Where tvsl-set's options and tvsl's letters ask for the same edit, the
// files come out the same, byte for byte and to the second of their dates.
TEST_F(set_test, the_options_edit_as_tvsl_letters_do) {
    struct same_case {
        std::vector<std::string> tvsl;  // the letters and [3rd], after the name
        std::vector<std::string> set;   // the options, before the name
    };
    // The letters decide the stamp as well as the fields. A row with X has no --stamp option, a
    // row with D has --stamp file-date, and a row with neither has --stamp noon. X alone is paired
    // with --file-date stamp, since tvsl-set refuses a call that asks for no change. The long
    // title is 20 characters, 40 bytes in Shift-JIS, so both tools must also cut alike.
    const std::vector<same_case> cases = {
        {{}, {"--stamp", "noon"}},
        {{"X"}, {"--file-date", "stamp"}},
        {{"D"}, {"--stamp", "file-date"}},
        {{"aX"}, {"--aspect", "4:3"}},
        {{"A"}, {"--aspect", "13:9", "--stamp", "noon"}},
        {{"sD"}, {"--aspect", "1:1", "--stamp", "file-date"}},
        {{"OX"}, {"--author", ""}},
        {{"oX"}, {"--author-from-env"}},
        {{"nX"}, {"--number", "1"}},
        {{"NX", "300"}, {"--number", "300"}},
        {{"1X", "題名をここに書いて三十バイトを超えるまで"}, {"--title", "題名をここに書いて三十バイトを超えるまで"}},
        {{"2X", "副題です"}, {"--subtitle", "副題です"}},
        {{"3", "作者"}, {"--author", "作者", "--stamp", "noon"}},
        {{"C", "SRC"}, {"--copy-from", "SRC.P2", "--stamp", "noon"}},
        {{"CX", "SRC"}, {"--copy-from", "SRC.P2"}},
        {{"CD", "SRC"}, {"--copy-from", "SRC.P2", "--stamp", "file-date"}},
    };
    header_fields source_fields;
    source_fields.title = "copied";
    source_fields.stamp = 1000000001;
    const bytes file = make_pic2({});
    for (const same_case& c : cases) {
        // Both copies start with the same bytes and the same date. Its second is odd, so the rows
        // that take the stamp from the file's date also compare how the two tools round it.
        for (const std::string name : {"tvsl.P2", "set.P2"}) put(name, file, jst(2005, 6, 7, 8, 9, 11));
        put("SRC.P2", make_pic2(source_fields), 1100000000);
        run_options tvsl_run;
        // tvsl is given the name without its extension and edits tvsl.P2, while tvsl-set below
        // needs the full name. The copy source differs in the same way, SRC for one and SRC.P2 for
        // the other.
        tvsl_run.args = {"tvsl"};
        tvsl_run.args.insert(tvsl_run.args.end(), c.tvsl.begin(), c.tvsl.end());
        // Both runs get the same locale, so the Japanese texts are converted from UTF-8 in each of
        // them.
        tvsl_run.env = {"LC_ALL=C.UTF-8"};
        const run_result by_tvsl = run(tvsl_run);
        std::vector<std::string> args = c.set;
        args.push_back("set.P2");
        const run_result by_set = set(args, {"LC_ALL=C.UTF-8"});
        std::string label;
        for (const std::string& option : c.set) label += option + " ";
        EXPECT_EQ(by_tvsl.status, 0) << label;
        EXPECT_EQ(by_set.status, 0) << label << by_set.err;
        EXPECT_EQ(read("set.P2"), read("tvsl.P2")) << label;
        EXPECT_EQ(mtime("set.P2"), mtime("tvsl.P2")) << label;
    }
}

TEST_F(set_test, a_failing_file_gets_one_line_and_the_others_are_edited) {
    const bytes good = make_pic2({});
    // One byte short of a whole header but otherwise genuine, which earns the message about
    // length. The empty file has no such beginning and is reported as no Pic2 file instead.
    const bytes short_header = make_pic2({}).substr(0, 119);
    // Padded well beyond 120 bytes, so it is turned down for its content and not for its size.
    const bytes text = "This is a text file, long enough to hold a header, but it is no Pic2 file at all." +
                       std::string(100, '.');
    put("good1.P2", good, 1000000000);
    put("short.P2", short_header, 1000000000);
    put("text.P2", text, 1000000000);
    put("empty.P2", "", 1000000000);
    put("PIC.P2", good, 1000000000);
    std::filesystem::create_directory(path("dir.P2"));
    // Opening a FIFO for reading blocks until a writer comes, and none does here. A tool that
    // simply opened what it was given would hang at this name.
    ASSERT_EQ(mkfifo(path("fifo.P2").c_str(), 0644), 0);
    make_socket("sock.P2");
    put("good2.P2", good, 1000000000);
    // Already 4:3 and already dated by its stamp, so neither header nor date has anything left to
    // change. It is the one file counted as unchanged.
    put("same.P2", with_aspect(good, 4, 3), date_of(stamp_of(good)));
    const run_result r = set({"--aspect", "4:3", "good1.P2", "missing.P2", "short.P2", "text.P2", "empty.P2", "PIC",
                              "dir.P2", "fifo.P2", "sock.P2", "good2.P2", "same.P2", "dir.P2/x.P2", "gone\x1b[2J.P2"});
    EXPECT_EQ(r.err,
              "tvsl-set: missing.P2: no such file\n"
              "tvsl-set: short.P2: shorter than the 120-byte header\n"
              "tvsl-set: text.P2: not a Pic2 file\n"
              "tvsl-set: empty.P2: not a Pic2 file\n"
              "tvsl-set: PIC: no such file\n"  // names are used as given
              "tvsl-set: dir.P2: not a regular file\n"
              "tvsl-set: fifo.P2: not a regular file\n"
              "tvsl-set: sock.P2: not a regular file\n"
              "tvsl-set: dir.P2/x.P2: no such file\n"
              // A name reaches the terminal as its bytes, but no control byte.
              "tvsl-set: gone\\x1b[2J.P2: no such file\n");
    // The counts add up to the 13 names given: 2 edited, 1 unchanged and 10 failed.
    EXPECT_EQ(r.out, "tvsl-set: 2 files edited, 1 unchanged, 10 failed\n");
    EXPECT_EQ(r.status, 2);
    // The stamp is not edited, so the date expected here comes from the stamp the files started
    // with. The same image serves for same.P2, which had it from the start.
    const file_image edited{with_aspect(good, 4, 3), date_of(stamp_of(good)), 0};
    EXPECT_EQ(image("good1.P2"), edited);
    EXPECT_EQ(image("good2.P2"), edited);
    EXPECT_EQ(image("same.P2"), edited);
    EXPECT_EQ(image("short.P2"), (file_image{short_header, 1000000000, 0}));
    EXPECT_EQ(image("text.P2"), (file_image{text, 1000000000, 0}));
    EXPECT_EQ(image("empty.P2"), (file_image{"", 1000000000, 0}));
    EXPECT_EQ(image("PIC.P2"), (file_image{good, 1000000000, 0}));
    EXPECT_FALSE(exists("missing.P2"));
    EXPECT_TRUE(std::filesystem::is_directory(path("dir.P2")));
    EXPECT_TRUE(std::filesystem::is_empty(path("dir.P2")));
}

TEST_F(set_test, a_file_that_cannot_be_written_or_whose_date_the_stamp_cannot_hold_fails_alone) {
    const bytes good = make_pic2({});
    put("ro.P2", good, 1000000000);
    put("rw.P2", good, 1000000000);
    // Two seconds before 1980 begins in UTC+9, the earliest moment the stamp option accepts, so
    // the failure is about the range and not about a broken date.
    put("old.P2", good, jst(1979, 12, 31, 23, 59, 58));
    chmod(path("ro.P2").c_str(), 0444);
    // Root is not held back by permission bits, so the run has to be unprivileged for ro.P2 to
    // fail. Files made by root would then belong to someone else and rw.P2 could not be written
    // either, hence the change of owner.
    if (geteuid() == 0) {
        for (const char* name : {"ro.P2", "rw.P2", "old.P2"}) ASSERT_EQ(chown(path(name).c_str(), 65534, 65534), 0);
    }
    run_options options;
    options.program = TVSL_SET_BINARY;
    options.args = {"--stamp", "file-date", "ro.P2", "old.P2", "rw.P2"};
    options.unprivileged = true;
    const run_result r = run(options);
    EXPECT_EQ(r.err,
              "tvsl-set: ro.P2: permission denied\n"
              "tvsl-set: old.P2: its date does not fit in the time stamp\n");
    EXPECT_EQ(r.out, "tvsl-set: 1 file edited, 2 failed\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(image("ro.P2"), (file_image{good, 1000000000, 0}));
    EXPECT_EQ(image("old.P2"), (file_image{good, jst(1979, 12, 31, 23, 59, 58), 0}));
    // The date 1000000000 is even and becomes the stamp as it is, so the file's date stays where
    // it was and the header alone changes.
    EXPECT_EQ(image("rw.P2"), (file_image{with_stamp(good, 1000000000), 1000000000, 0}));
}

TEST_F(set_test, a_usage_error_prints_one_line_and_touches_nothing) {
    struct usage_case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string line;
    };
    const std::string no_shift_jis = ": the text has a character that Shift-JIS lacks, or bytes that are no text of the locale";
    std::vector<usage_case> cases = {
        {{"--bad", "A.P2"}, {}, "tvsl-set: unknown option --bad (tvsl-set --help lists them)"},
        {{"A.P2", "--title"}, {}, "tvsl-set: --title needs a value"},
        {{"A.P2", "--aspect", "3:2"}, {}, "tvsl-set: --aspect takes 13:9, 4:3 or 1:1, not 3:2"},
        {{"A.P2", "--number", "70000"}, {}, "tvsl-set: --number takes a whole number from 0 to 65535, not 70000"},
        {{"A.P2", "--stamp", "1996-02-30"},
         {},
         "tvsl-set: --stamp takes keep, noon, file-date or a date YYYY-MM-DD[THH:MM[:SS]], not 1996-02-30"},
        {{"A.P2", "--stamp", "2106-02-08"},
         {},
         "tvsl-set: --stamp 2106-02-08 is outside what the time stamp and a DOS date hold (1980-01-01T00:00:00 to "
         "2106-02-07T15:28:15, UTC+9)"},
        {{"A.P2", "--file-date", "now"}, {}, "tvsl-set: --file-date takes stamp or keep, not now"},
        {{"--title", "x"}, {}, "tvsl-set: no file named (usage: tvsl-set [OPTION]... FILE...)"},
        {{"A.P2", "B.P2"}, {}, "tvsl-set: nothing to change (give a field, --stamp, or --file-date stamp)"},
        {{"A.P2", "--file-date", "keep"}, {}, "tvsl-set: nothing to change (give a field, --stamp, or --file-date stamp)"},
        {{"A.P2", "--title", "😀"}, {"LC_ALL=C.UTF-8"}, "tvsl-set: --title" + no_shift_jis},
        {{"A.P2", "--subtitle", "\xff"}, {"LC_ALL=C.UTF-8"}, "tvsl-set: --subtitle" + no_shift_jis},
        {{"A.P2", "--author", "\xe3\x81"}, {"LC_ALL=C.UTF-8"}, "tvsl-set: --author" + no_shift_jis},
        {{"A.P2", "--author-from-env"}, {"LC_ALL=C.UTF-8", "PIC_USER=😀"}, "tvsl-set: PIC_USER" + no_shift_jis},
        {{"A.P2", "--author-from-env"}, {"LC_ALL=C.UTF-8", "PIC_USER", "USER=\xff"}, "tvsl-set: USER" + no_shift_jis},
        {{"A.P2", "--copy-from", "NONE.P2"}, {}, "tvsl-set: --copy-from NONE.P2: no such file"},
        {{"A.P2", "--copy-from", "TEXT.P2"}, {}, "tvsl-set: --copy-from TEXT.P2: not a Pic2 file"},
        {{"A.P2", "--copy-from", "SHORT.P2"}, {}, "tvsl-set: --copy-from SHORT.P2: shorter than the 120-byte header"},
        {{"A.P2", "--copy-from", "DIR.P2"}, {}, "tvsl-set: --copy-from DIR.P2: not a regular file"},
        {{"A.P2", "--copy-from", "SRC"}, {}, "tvsl-set: --copy-from SRC: no such file"},
    };
    const std::string wait_takes = "tvsl-set: --wait takes a whole number of seconds from 0 to 2147483647 or forever, not ";
    for (const std::string bad : {"-1", "1.5", "", "10s", "+1", " 1", "Forever", "2147483648", "99999999999999999999",
                                  "\x1b]2;T\a"}) {
        std::string shown = bad;
        if (bad.starts_with("\x1b")) shown = "\\x1b]2;T\\x07";
        cases.push_back({{"A.P2", "--title", "T", "--wait", bad}, {}, wait_takes + shown});
    }
    cases.push_back({{"--wait=-1", "--title", "T", "A.P2"}, {}, wait_takes + "-1"});
    const bytes file = make_pic2({});
    for (const usage_case& c : cases) {
        put("A.P2", file, 1000000000, 5);
        put("B.P2", file, 1000000000, 5);
        put("SRC.P2", file, 1000000000, 5);
        put("TEXT.P2", std::string(200, 'x'), 1000000000, 5);
        put("SHORT.P2", file.substr(0, 100), 1000000000, 5);
        std::filesystem::create_directories(path("DIR.P2"));
        const run_result r = set(c.args, c.env);
        EXPECT_EQ(r.err, c.line + "\n");
        EXPECT_EQ(r.out, "") << c.line;
        EXPECT_EQ(r.status, 1) << c.line;
        for (const char* name : {"A.P2", "B.P2", "SRC.P2"}) {
            EXPECT_EQ(image(name), (file_image{file, 1000000000, 5})) << c.line << ": " << name;
        }
    }
}

TEST_F(set_test, help_and_version) {
    const run_result help = set({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(help.out.starts_with("Usage: tvsl-set [OPTION]... FILE...\n")) << help.out;
    for (const char* option : {"--aspect", "--author", "--author-from-env", "--title", "--subtitle", "--number",
                               "--copy-from", "--copy-fields", "--text-encoding", "--stamp", "--file-date", "--undo-log", "--undo", "--sync", "--dry-run", "--json",
                               "-r, --recursive",
                               "--help", "--version"}) {
        EXPECT_NE(help.out.find(std::string("\n  ") + option + " "), std::string::npos) << option;
    }
    const run_result version = set({"--version"});
    EXPECT_EQ(version.out, "tvsl-set " TVSL_VERSION "\n");
    EXPECT_EQ(version.status, 0);
}

TEST_F(set_test, a_dry_run_says_what_would_change_and_writes_nothing) {
    const bytes file = make_pic2({});
    const bytes done = with_aspect(with_title(file, "T"), 4, 3);
    put("a.P2", file, 1000000000, 7);
    put("b.P2", done, date_of(stamp_of(done)));
    put("c.P2", with_title(file, "T"), date_of(stamp_of(file)));
    const std::vector<std::string> args = {"--title", "T", "--aspect", "4:3", "a.P2", "b.P2", "missing.P2", "c.P2"};
    std::vector<std::string> dry_args = args;
    dry_args.insert(dry_args.begin(), "--dry-run");
    const run_result dry = set(dry_args);
    EXPECT_EQ(dry.out,
              "a.P2: would change title, aspect, file_date\n"
              "a.P2: title \"a title\" -> \"T\"\n"
              "a.P2: aspect 0:0 -> 4:3\n"
              "a.P2: file_date 2001-09-09 10:46:40 +09:00 -> 1996-03-03 23:20:34 +09:00\n"
              "b.P2: nothing would change\n"
              "c.P2: would change aspect\n"
              "c.P2: aspect 0:0 -> 4:3\n"
              "tvsl-set: would edit 2 files, 1 unchanged, 1 failed\n");
    EXPECT_EQ(dry.err, "tvsl-set: missing.P2: no such file\n");
    EXPECT_EQ(dry.status, 2);
    EXPECT_EQ(image("a.P2"), (file_image{file, 1000000000, 7}));
    EXPECT_EQ(image("b.P2"), (file_image{done, date_of(stamp_of(done)), 0}));
    EXPECT_EQ(image("c.P2"), (file_image{with_title(file, "T"), date_of(stamp_of(file)), 0}));
    // The run itself does what the dry run said.
    const run_result real = set(args);
    EXPECT_EQ(real.out, "tvsl-set: 2 files edited, 1 unchanged, 1 failed\n");
    EXPECT_EQ(real.status, 2);
    for (const char* name : {"a.P2", "b.P2", "c.P2"}) {
        EXPECT_EQ(image(name), (file_image{done, date_of(stamp_of(done)), 0})) << name;
    }
}

TEST_F(set_test, json_holds_a_record_a_file_and_parses) {
    const bytes file = make_pic2({});
    const std::uint32_t noon = noon_of(stamp_of(file));
    put("a.P2", file, 1000000000);
    put("絵.P2", with_title(file, "T"), date_of(noon));
    put("ctl\x01.P2", file, 1000000000);
    put("text.P2", std::string(200, 'x'), 1000000000);
    const std::vector<std::string> names = {"a.P2", "絵.P2", "ctl\x01.P2", "text.P2", "missing", "bad\xff.P2"};
    std::vector<std::string> args = {"--title", "T", "--copy-from", "a.P2", "--stamp", "noon", "--json"};
    args.insert(args.end(), names.begin(), names.end());
    std::vector<std::string> dry_args = args;
    dry_args.insert(dry_args.begin(), "--dry-run");
    // Each changed field before and after, keyed as tvsl-info keys them.
    const std::string stamp_before = "\"time_stamp\": \"1996-03-03T23:20:34+09:00\", \"time_stamp_value\": 825862834";
    const std::string stamp_after = "\"time_stamp\": \"1996-03-03T12:00:00+09:00\", \"time_stamp_value\": 825822000";
    const std::string title_stamp_date =
        "before={\"title\": \"a title\", \"title_hex\": \"61207469746c65" + hex_blanks(23) + "\", " +
        stamp_before + ", \"file_date\": \"2001-09-09T10:46:40+09:00\"}\n" +
        "after={\"title\": \"T\", \"title_hex\": \"54" + hex_blanks(29) + "\", " + stamp_after +
        ", \"file_date\": \"1996-03-03T12:00:00+09:00\"}\ncut=[]\n";
    const std::string stamp_only = "before={" + stamp_before + "}\nafter={" + stamp_after + "}\ncut=[]\n";

    const run_result dry = set(dry_args);
    EXPECT_EQ(parsed_json(dry.out),
              "file=\"a.P2\"\ndry_run=true\nchanged=[\"title\", \"time_stamp\", \"file_date\"]\n" + title_stamp_date +
              "file=\"絵.P2\"\ndry_run=true\nchanged=[\"time_stamp\"]\n" + stamp_only +
              "file=\"ctl\\u0001.P2\"\ndry_run=true\nchanged=[\"title\", \"time_stamp\", \"file_date\"]\n" +
              title_stamp_date +
              "file=\"text.P2\"\ndry_run=true\nerror=\"not a Pic2 file\"\n"
              "file=\"missing\"\ndry_run=true\nerror=\"no such file\"\n"
              "file=\"bad\uFFFD.P2\"\nfile_hex=\"626164ff2e5032\"\ndry_run=true\nerror=\"no such file\"\n");
    EXPECT_EQ(dry.status, 2);
    EXPECT_EQ(read("a.P2"), file);

    const run_result r = set(args, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(parsed_json(r.out),
              "file=\"a.P2\"\nchanged=[\"title\", \"time_stamp\", \"file_date\"]\n" + title_stamp_date +
              "file=\"絵.P2\"\nchanged=[\"time_stamp\"]\n" + stamp_only +
              "file=\"ctl\\u0001.P2\"\nchanged=[\"title\", \"time_stamp\", \"file_date\"]\n" + title_stamp_date +
              "file=\"text.P2\"\nerror=\"not a Pic2 file\"\n"
              "file=\"missing\"\nerror=\"no such file\"\n"
              "file=\"bad\uFFFD.P2\"\nfile_hex=\"626164ff2e5032\"\nerror=\"no such file\"\n");
    EXPECT_TRUE(r.out.starts_with("[\n{\"file\": \"a.P2\", \"changed\": [\"title\", ")) << r.out;
    EXPECT_TRUE(r.out.ends_with("}\n]\n")) << r.out;
    // The failures are on standard error all the same; there is no closing line.
    // On the terminal a byte that is no character of the locale's encoding is escaped.
    EXPECT_EQ(r.err,
              "tvsl-set: text.P2: not a Pic2 file\ntvsl-set: missing: no such file\ntvsl-set: bad\\xff.P2: no such file\n");
    EXPECT_EQ(r.status, 2);
    const bytes edited = with_stamp(with_title(file, "T"), noon);
    for (const char* name : {"a.P2", "絵.P2", "ctl\x01.P2"}) {
        EXPECT_EQ(image(name), (file_image{edited, date_of(noon), 0})) << name;
    }
}

TEST_F(set_test, options_come_before_or_after_the_names_until_the_double_dash) {
    const bytes file = make_pic2({});
    for (const char* name : {"a.P2", "-b.P2", "--title"}) put(name, file, 1000000000);
    // --title appears three ways: with its value joined by "=", and after the double dash as the
    // plain name of a file. Of the names behind the dash, neither may be taken for an option,
    // though both begin with one.
    const run_result r = set({"a.P2", "--aspect", "4:3", "--title=T", "--", "-b.P2", "--title"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "tvsl-set: 3 files edited\n");
    for (const char* name : {"a.P2", "-b.P2", "--title"}) {
        EXPECT_EQ(read(name), with_title(with_aspect(file, 4, 3), "T")) << name;
    }
}

// -r: a directory named stands for the files named *.P2 (any case) below
// it, in byte order; everything else in the tree is left alone, a part
// that cannot be read is one failure, and names given beside it are used
// as given.
TEST_F(set_test, a_walk_edits_the_pic2_files_of_a_tree_and_leaves_everything_else_alone) {
    const bytes file = make_pic2({});
    const std::vector<std::string> walked = {"top/A.P2", "top/b.p2", "top/dir.P2/E.P2", "top/sub/C.P2",
                                             "top/sub/deeper/D.p2"};
    const std::vector<std::string> left_alone = {"top/notes.txt", "top/x.P2.bak", "top/locked/F.P2", "top/sub.P2x"};
    for (const std::string& name : walked) put(name, file, 1000000000);
    for (const std::string& name : left_alone) put(name, file, 1000000000);
    put("top/bad.P2", "no Pic2 file, though its name says so", 1000000000);
    put("given.txt", file, 1000000000);
    ASSERT_EQ(mkfifo(path("top/fifo.P2").c_str(), 0644), 0);
    std::filesystem::create_directory_symlink("sub", path("top/link"));
    chmod(path("top/locked").c_str(), 0);
    if (geteuid() == 0) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
        }
    }
    run_options options;
    options.program = TVSL_SET_BINARY;
    options.args = {"--title", "walked", "-r", "top", "given.txt"};
    options.unprivileged = true;
    const run_result r = run(options);
    EXPECT_EQ(r.err,
              "tvsl-set: top/bad.P2: not a Pic2 file\n"
              "tvsl-set: top/locked: permission denied\n");
    EXPECT_EQ(r.out, "tvsl-set: 6 files edited, 2 failed\n");
    EXPECT_EQ(r.status, 2);
    const bytes edited = with_title(file, "walked");
    for (const std::string& name : walked) EXPECT_EQ(read(name), edited) << name;
    EXPECT_EQ(read("given.txt"), edited);
    chmod(path("top/locked").c_str(), 0755);
    for (const std::string& name : left_alone) EXPECT_EQ(image(name), (file_image{file, 1000000000, 0})) << name;

    // The names in JSON are the walk's.
    options.args = {"--json", "--dry-run", "--number", "5", "--recursive", "top/sub"};
    const run_result json = run(options);
    EXPECT_EQ(parsed_json(json.out),
              "file=\"top/sub/C.P2\"\ndry_run=true\nchanged=[\"work_number\"]\n"
              "before={\"work_number\": 7}\nafter={\"work_number\": 5}\ncut=[]\n"
              "file=\"top/sub/deeper/D.p2\"\ndry_run=true\nchanged=[\"work_number\"]\n"
              "before={\"work_number\": 7}\nafter={\"work_number\": 5}\ncut=[]\n");
    EXPECT_EQ(json.status, 0);
}

// The extension is a parameter because the two tools name files differently: numbered(8, ".P2")
// gives f8.P2 for tvsl-set and numbered(8, "") gives f8 for tvsl.
std::string numbered(int i, const char* extension) {
    std::string name = "f";
    name += std::to_string(i);
    name += extension;
    return name;
}

// A symbolic link met in a walk is left alone, to a file or to a
// directory, like any entry that is no Pic2 file; a link given by name is
// used as given.
TEST_F(set_test, a_walk_leaves_every_link_alone_and_a_link_given_is_followed) {
    const bytes file = make_pic2({});
    put("top/in.P2", file, 1000000000);
    put("outside/far.P2", file, 1000000000);
    put("outside/deep/near.P2", file, 1000000000);
    std::filesystem::create_symlink("../outside/far.P2", path("top/far.P2"));
    std::filesystem::create_symlink(path("outside/far.P2"), path("top/absolute.P2"));
    std::filesystem::create_directory_symlink("../outside/deep", path("top/deep"));
    const run_result r = set({"--title", "walked", "-r", "top"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "tvsl-set: 1 file edited\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read("top/in.P2"), with_title(file, "walked"));
    for (const char* outside : {"outside/far.P2", "outside/deep/near.P2"})
        EXPECT_EQ(image(outside), (file_image{file, 1000000000, 0})) << outside;
    const run_result given = set({"--title", "given", "-r", "top/far.P2", "top/deep"});
    EXPECT_EQ(given.err, "");
    EXPECT_EQ(given.out, "tvsl-set: 2 files edited\n");
    EXPECT_EQ(read("outside/far.P2"), with_title(file, "given"));
    EXPECT_EQ(read("outside/deep/near.P2"), with_title(file, "given"));
}

// Another user swaps a directory of the tree for a link to a directory
// outside it and back, again and again, while the walk runs again and
// again: no file outside the tree is ever edited.
TEST_F(set_test, a_directory_swapped_for_a_link_over_and_over_never_leads_the_walk_outside) {
    const bytes file = make_pic2({});
    for (int i = 0; i < 20; ++i) {
        put("top/sub/" + numbered(i, ".P2"), file, 1000000000);
        put("outside/" + numbered(i, ".P2"), file, 1000000000);
    }
    put("top/first.P2", file, 1000000000);
    std::filesystem::create_directory_symlink("../outside", path("top/swap"));
    const std::string sub = path("top/sub"), swap = path("top/swap");
    const pid_t swapper = fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        for (;;) renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
    }
    for (int run = 0; run < 40; ++run) {
        const run_result r = set({"--title", "run " + std::to_string(run), "-r", "top"});
        EXPECT_EQ(r.err.find("outside"), std::string::npos) << r.err;
        EXPECT_TRUE(r.status == 0 || r.status == 2) << r.status << r.err;
    }
    kill(swapper, SIGKILL);
    waitpid(swapper, nullptr, 0);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(image("outside/" + numbered(i, ".P2")), (file_image{file, 1000000000, 0})) << i;
    }
}

// The system's reason comes with a failure: a file on a read-only file
// system cannot be opened for the edit, and the line says why.
TEST_F(set_test, a_file_on_a_read_only_file_system_fails_with_the_reason) {
    const bytes file = make_pic2({});
    put("source/A.P2", file, 1000000000);
    std::filesystem::create_directory(path("ro"));
    const std::string bind = "mount --bind " + path("source") + " " + path("ro") + " 2>/dev/null && mount -o remount,bind,ro " +
                             path("ro") + " 2>/dev/null";
    if (std::system(bind.c_str()) != 0) {
        std::system(("umount " + path("ro") + " 2>/dev/null").c_str());
        GTEST_SKIP() << "no read-only bind mount here";
    }
    const run_result given = set({"--aspect", "4:3", "ro/A.P2"});
    const run_result walked = set({"--aspect", "4:3", "-r", "ro"});
    run_options info;
    info.program = TVSL_INFO_BINARY;
    info.args = {"-r", "ro"};
    const run_result shown = run(info);
    EXPECT_EQ(std::system(("umount " + path("ro")).c_str()), 0);
    EXPECT_EQ(given.err, "tvsl-set: ro/A.P2: cannot be opened: Read-only file system\n");
    EXPECT_EQ(given.status, 2);
    EXPECT_EQ(walked.err, "tvsl-set: ro/A.P2: cannot be opened: Read-only file system\n");
    EXPECT_EQ(walked.status, 2);
    EXPECT_EQ(shown.err, "");
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(image("source/A.P2"), (file_image{file, 1000000000, 0}));
}

// Status 0 says that the report arrived too: into a full device or a closed
// standard output the files are edited, and the run ends with 2 and a line
// that says so.
TEST_F(set_test, a_report_that_does_not_arrive_ends_with_2) {
    const bytes file = make_pic2({});
    struct output_case {
        std::string file;  // empty: standard output closed, or a pipe without a reader
        std::string error;
        bool reader_gone = false;
    };
    const std::vector<output_case> outputs = {
        {"/dev/full", "No space left on device"}, {"", "Bad file descriptor"}, {"", "Broken pipe", true}};
    for (const output_case& o : outputs) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--title", "T", "a.P2"}, {"--json", "--title", "T", "a.P2"}, {"--version"}}) {
            put("a.P2", file, 1000000000);
            run_options options;
            options.program = TVSL_SET_BINARY;
            options.args = args;
            options.output_file = o.file;
            options.output_closed = o.file.empty() && !o.reader_gone;
            options.output_reader_gone = o.reader_gone;
            const run_result r = run(options);
            EXPECT_EQ(r.status, 2) << o.error << " " << args[0];
            EXPECT_EQ(r.err, "tvsl-set: standard output: " + o.error + "\n") << args[0];
            if (args[0] != "--version") {
                EXPECT_EQ(read("a.P2"), with_title(file, "T")) << args[0];
            }
        }
    }
}

// A reader that goes away after the first byte (head -c1) cuts no batch:
// every file is edited, the lost report is one line, and the status is 2.
TEST_F(set_test, a_reader_that_goes_away_leaves_every_file_edited_and_ends_with_2) {
    const bytes file = make_pic2({}, 0);
    const std::vector<std::string> names = many_files(file, 2000);
    const std::string command = "cd " + dir + " && env -i LC_ALL=C TZ=UTC bash -c '\"$0\" --json --aspect 4:3 picture_*.P2 "
                                "2>err.txt | head -c1 >first.txt; echo \"${PIPESTATUS[0]}\" >status.txt' " TVSL_SET_BINARY;
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read("status.txt"), "2\n");
    EXPECT_EQ(read("err.txt"), "tvsl-set: standard output: Broken pipe\n");
    EXPECT_EQ(read("first.txt"), "[");
    const bytes edited = with_aspect(file, 4, 3);
    for (const std::string& name : names) ASSERT_EQ(read(name), edited) << name;
}

// SIGINT, SIGTERM or SIGHUP in the middle of a long run: the run ends
// between two files, its JSON closed and whole, a record for every file
// it changed and none for another, the counts on standard error, and the
// status of the signal. The test stops reading after the first records,
// so the run is held at a full pipe, well inside its files, when the
// signal comes.
TEST_F(set_test, a_signal_ends_the_run_between_two_files_with_its_report_whole) {
    const bytes file = make_pic2({}, 0);
    const bytes edited = with_aspect(file, 4, 3);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        const std::vector<std::string> names = many_files(file, 2000);
        run_options options;
        options.program = TVSL_SET_BINARY;
        options.args = {"--json", "--aspect", "4:3"};
        options.args.insert(options.args.end(), names.begin(), names.end());
        started_run started = start(options);
        ASSERT_TRUE(wait_for_output(started, "{\"file\": \"picture_0000.P2\"")) << signal_number;
        kill(started.pid, signal_number);
        const run_result r = finish(started, "");
        EXPECT_EQ(r.status, 128 + signal_number);
        // The records, as python3's json module reads them.
        std::string edited_names;
        std::size_t records = 0;
        for (const std::string& name : names) {
            if (read(name) == edited) {
                edited_names += "file=\"" + name + "\"\nchanged=[\"aspect\", \"file_date\"]\n";
                ++records;
            } else {
                EXPECT_EQ(read(name), file) << name;
            }
        }
        // Each record's values before and after are tested on their own;
        // here only which records there are.
        std::string record_names;
        std::istringstream parsed(parsed_json(r.out));
        for (std::string key_value; std::getline(parsed, key_value);) {
            if (!key_value.starts_with("before=") && !key_value.starts_with("after=") && !key_value.starts_with("cut="))
                record_names += key_value + "\n";
        }
        EXPECT_EQ(record_names, edited_names) << signal_number;
        EXPECT_GT(records, 0u);
        EXPECT_LT(records, names.size());
        EXPECT_EQ(r.err, "tvsl-set: interrupted: " + std::to_string(records) +
                             " edited, 0 unchanged, 0 failed, the rest not reached\n");
        // The edited files are the first ones.
        for (std::size_t k = 0; k < records; ++k) EXPECT_EQ(read(names[k]), edited) << names[k];
    }
}

// With WNOHANG, waitpid returns 0 while the child runs. If the child has ended, the call collects
// it, and its status is gone for any later wait; so use this where the run is expected to be still
// going.
bool still_running(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

// The number of the system call the process is in, from /proc/PID/syscall
// ("running" there while it is in none); -2 when the host does not say.
long system_call_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string first;
    if (!(in >> first)) return -2;
    return first == "running" ? -1 : std::atol(first.c_str());
}

// A wait for a lock that another program holds is cut short by SIGINT,
// a bounded one (sleeping between tries) and one without a bound (blocked
// in flock): the file waited for is left as it was, busy, no other file is
// opened, and the run ends with the counts and 130.
TEST_F(set_test, a_signal_ends_a_wait_for_a_lock_and_the_run) {
    const bytes file = make_pic2({});
    for (const bool forever : {false, true}) {
        put("A.P2", file, 1000000000);
        put("B.P2", file, 1000000000);
        const int held = open(path("A.P2").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
        run_options options;
        options.program = TVSL_SET_BINARY;
        options.args = {"--json", "--wait", forever ? "forever" : "100", "--aspect", "1:1", "A.P2", "B.P2"};
        started_run r = start(options);
        const long waiting_call = forever ? SYS_flock : SYS_clock_nanosleep;
        for (long call; (call = system_call_of(r.pid)) != waiting_call;) {
            if (call == -2) {
                kill(r.pid, SIGKILL);
                finish(r, "");
                close(held);
                GTEST_SKIP() << "/proc/PID/syscall cannot be read";
            }
            ASSERT_TRUE(still_running(r.pid)) << forever;
            std::this_thread::yield();
        }
        kill(r.pid, SIGINT);
        const run_result done = finish(r, "");
        close(held);
        EXPECT_EQ(done.status, 130) << forever;
        EXPECT_EQ(done.out, "[\n{\"file\": \"A.P2\", \"error\": \"busy: another program holds its lock\"}\n]\n")
            << forever;
        EXPECT_EQ(done.err,
                  "tvsl-set: A.P2: another program is using the file; waiting until it is done\n"
                  "tvsl-set: A.P2: busy: another program holds its lock\n"
                  "tvsl-set: interrupted: 0 edited, 0 unchanged, 1 failed, the rest not reached\n")
            << forever;
        EXPECT_EQ(image("A.P2"), (file_image{file, 1000000000, 0})) << forever;
        EXPECT_EQ(image("B.P2"), (file_image{file, 1000000000, 0})) << forever;
    }
}


// Runs on the same files take turns file by file: two tvsl-set runs over
// every file and tvsl runs on some of them, all at once, lose no edit.
TEST_F(set_test, runs_on_the_same_files_at_once_lose_nothing) {
    const bytes file = make_pic2({});
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back(numbered(i, ".P2"));
    // Holds the changes of both tvsl-set runs. A run that wrote back a header read before the
    // other's edit would leave one of them out.
    const bytes edited = with_title(with_aspect(file, 4, 3), "both runs");
    for (int round = 0; round < 10; ++round) {
        for (const std::string& name : names) put(name, file, 1000000000);
        run_options aspect;
        aspect.program = TVSL_SET_BINARY;
        aspect.args = {"--aspect", "4:3"};
        aspect.args.insert(aspect.args.end(), names.begin(), names.end());
        run_options title = aspect;
        title.args = {"--title", "both runs"};
        // From opposite ends the two runs cross somewhere in the list and meet on the same files.
        // Runs that kept earlier locks while waiting for the next would block each other here for
        // good.
        title.args.insert(title.args.end(), names.rbegin(), names.rend());  // from the other end
        started_run a = start(aspect);
        started_run t = start(title);
        std::vector<started_run> by_tvsl;
        // Five runs of tvsl, on files 0, 8, 16, 24 and 32. Each sets the work number to 1, a field
        // that neither tvsl-set run touches.
        for (int i = 0; i < 40; i += 8) {
            run_options o;
            o.args = {numbered(i, ""), "nX"};
            by_tvsl.push_back(start(o));
        }
        // Each run has a change of its own to make in all 40 files whoever comes first, so neither
        // may count one as unchanged. Standard error is not compared, since whether a run has to
        // wait depends on timing.
        EXPECT_EQ(finish(a, "").out, "tvsl-set: 40 files edited\n") << "round " << round;
        EXPECT_EQ(finish(t, "").out, "tvsl-set: 40 files edited\n") << "round " << round;
        for (started_run& run : by_tvsl) EXPECT_EQ(finish(run, "").status, 0) << "round " << round;
        for (int i = 0; i < 40; ++i) {
            const bytes expected = i % 8 == 0 ? with_u16(edited, 100, 1) : edited;
            ASSERT_EQ(read(names[i]), expected) << "round " << round << ", " << names[i];
        }
    }
}

TEST_F(set_test, a_file_locked_by_another_run_is_waited_for_and_a_file_replaced_meanwhile_is_left_alone) {
    const bytes file = make_pic2({});
    header_fields other_fields;
    other_fields.title = "saved by another program";
    const bytes other = make_pic2(other_fields, 500);
    // The first pass just releases the lock; the second puts another file under the same name
    // while the run is waiting.
    for (const bool replace : {false, true}) {
        put("A.P2", file, 1000000000);
        put("B.P2", file, 1000000000);
        // Not inherited by the run, which would hold the lock itself.
        const int held = open(path("A.P2").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
        run_options options;
        options.program = TVSL_SET_BINARY;
        options.args = {"--aspect", "1:1", "A.P2", "B.P2"};
        started_run r = start(options);
        // Time for the run to start and come to the lock on A.P2. Were it not to wait, it would be
        // done with both files by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(still_running(r.pid)) << replace;
        EXPECT_EQ(read("B.P2"), file) << "B.P2 is edited only after A.P2";
        if (replace) {
            // Written under another name and then renamed, so A.P2 is a different file from the
            // one locked, and writing it never goes through the locked one.
            put("NEW.P2", other, 1100000000);
            std::filesystem::rename(path("NEW.P2"), path("A.P2"));
        }
        // Closing the one descriptor of this open file releases the lock, and the run can go on.
        close(held);
        const run_result done = finish(r, "");
        const bytes edited = with_aspect(file, 1, 1);
        // Edited in both passes: losing A.P2 to another program must not stop the run before the
        // next name.
        EXPECT_EQ(read("B.P2"), edited) << replace;
        // The wait is said, so that it does not look like a hang.
        const std::string waiting = "tvsl-set: A.P2: another program is using the file; waiting until it is done\n";
        if (replace) {
            EXPECT_EQ(done.err, waiting + "tvsl-set: A.P2: the file has changed\n");
            EXPECT_EQ(done.status, 2);
            // The new file keeps its bytes and its date of 1100000000, which the rename carried
            // over. An edit meant for the old file must not land in it.
            EXPECT_EQ(image("A.P2"), (file_image{other, 1100000000, 0}));
        } else {
            EXPECT_EQ(done.err, waiting);
            EXPECT_EQ(done.status, 0);
            EXPECT_EQ(read("A.P2"), edited);
        }
    }
}

// Another user's program holding a file locked: flock(1), run as nobody
// when the tests run as root, keeps the lock until its input is closed.
class lock_wait_test : public set_test {
protected:
    started_run hold(const std::string& name) const {
        run_options holder;
        holder.program = "/usr/bin/flock";
        holder.args = {"--exclusive", name, "/bin/sh", "-c", "echo held; exec cat >/dev/null"};
        if (geteuid() == 0) {
            holder.program = "/usr/bin/setpriv";
            holder.args.insert(holder.args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/flock"});
        }
        started_run started = start(holder);
        // Not inherited by a run started meanwhile, which would keep the
        // holder's input open after the test has closed it.
        for (const int fd : {started.in, started.out, started.err}) fcntl(fd, F_SETFD, FD_CLOEXEC);
        EXPECT_TRUE(wait_for_output(started, "held\n")) << "the holder did not take the lock";
        return started;
    }
    // Lets go of the lock.
    void release(started_run& holder) const { EXPECT_EQ(finish(holder, "").status, 0); }

    // What the run has written to standard error so far.
    static std::string error_so_far(const started_run& run) {
        std::string err;
        char chunk[4096];
        ssize_t n;
        for (off_t at = 0; (n = pread(run.err, chunk, sizeof chunk, at)) > 0; at += n) err.append(chunk, static_cast<std::size_t>(n));
        return err;
    }
};

const std::string waiting_for_a = "tvsl-set: A.P2: another program is using the file; waiting until it is done\n";
const std::string a_busy = "tvsl-set: A.P2: busy: another program holds its lock\n";

// A file held past the wait fails as busy, and the files after it are
// edited; with 0 the run does not wait at all, and says nothing of it.
TEST_F(lock_wait_test, a_file_still_locked_after_the_wait_fails_as_busy_and_the_batch_goes_on) {
    const bytes file = make_pic2({});
    struct case_row {
        std::vector<std::string> wait;
        std::string err;
    };
    for (const case_row& row : {case_row{{"--wait", "1"}, waiting_for_a + a_busy}, case_row{{"--wait=0"}, a_busy}}) {
        put("A.P2", file, 1000000000);
        put("B.P2", file, 1000000000);
        started_run holder = hold("A.P2");
        std::vector<std::string> args = {"--json", "--aspect", "1:1", "A.P2", "B.P2"};
        args.insert(args.begin(), row.wait.begin(), row.wait.end());
        const run_result r = set(args);
        release(holder);
        EXPECT_EQ(r.err, row.err) << row.wait[0];
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.out.find("{\"file\": \"A.P2\", \"error\": \"busy: another program holds its lock\"}"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(image("A.P2"), (file_image{file, 1000000000, 0}));
        EXPECT_EQ(read("B.P2"), with_aspect(file, 1, 1));
    }
}

// Without --wait the bound is 10 seconds: the run says it waits, and gives
// up no sooner.
TEST_F(lock_wait_test, the_default_wait_is_ten_seconds) {
    const bytes file = make_pic2({});
    put("A.P2", file, 1000000000);
    put("B.P2", file, 1000000000);
    started_run holder = hold("A.P2");
    const auto began = std::chrono::steady_clock::now();
    const run_result r = set({"--aspect", "1:1", "A.P2", "B.P2"});
    const auto waited = std::chrono::steady_clock::now() - began;
    release(holder);
    EXPECT_EQ(r.err, waiting_for_a + a_busy);
    EXPECT_EQ(r.out, "tvsl-set: 1 file edited, 1 failed\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_GE(waited, std::chrono::seconds(10));
    EXPECT_EQ(image("A.P2"), (file_image{file, 1000000000, 0}));
    EXPECT_EQ(read("B.P2"), with_aspect(file, 1, 1));
}

// With forever the run waits past any bound, and edits the file once it
// is let go.
TEST_F(lock_wait_test, forever_waits_until_the_lock_is_let_go) {
    const bytes file = make_pic2({});
    put("A.P2", file, 1000000000);
    put("B.P2", file, 1000000000);
    started_run holder = hold("A.P2");
    run_options options;
    options.program = TVSL_SET_BINARY;
    options.args = {"--wait", "forever", "--aspect", "1:1", "A.P2", "B.P2"};
    started_run r = start(options);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (error_so_far(r) != waiting_for_a && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(error_so_far(r), waiting_for_a);
    // Longer than a wait of 1 second would last.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(read("B.P2"), file) << "B.P2 is edited only after A.P2";
    release(holder);
    const run_result done = finish(r, "");
    EXPECT_EQ(done.err, waiting_for_a);
    EXPECT_EQ(done.out, "tvsl-set: 2 files edited\n");
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(read("A.P2"), with_aspect(file, 1, 1));
    EXPECT_EQ(read("B.P2"), with_aspect(file, 1, 1));
}

// A copy source held past the wait is a usage error: no file is touched.
TEST_F(lock_wait_test, a_copy_source_still_locked_after_the_wait_is_a_usage_error) {
    const bytes file = make_pic2({});
    put("A.P2", file, 1000000000);
    put("SRC.P2", make_pic2({}, 10), 1000000000);
    started_run holder = hold("SRC.P2");
    const run_result r = set({"--wait", "1", "--copy-from", "SRC.P2", "--title", "T", "A.P2"});
    release(holder);
    EXPECT_EQ(r.err,
              "tvsl-set: SRC.P2: another program is using the file; waiting until it is done\n"
              "tvsl-set: --copy-from SRC.P2: busy: another program holds its lock\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(image("A.P2"), (file_image{file, 1000000000, 0}));
}

// A write cut short by a file size limit (SIGXFSZ ignored) is put back at
// once: the file is as it was, byte for byte, and the failure is reported.
TEST_F(set_test, a_write_cut_short_by_a_size_limit_leaves_the_file_as_it_was) {
    const bytes file = make_pic2({});
    for (const rlim_t limit : {rlim_t{60}, rlim_t{0}}) {
        put("F.P2", file, 1000000000);
        put("G.P2", file, 1000000000);
        // Standard error into the pipe of standard output, which the limit
        // does not bar.
        run_options options;
        options.program = "/bin/bash";
        options.args = {"-c", "trap '' XFSZ; exec /usr/bin/prlimit --fsize=\"$0\" \"$@\" 2>&1", std::to_string(limit),
                        TVSL_SET_BINARY, "--author", "NEW", "--aspect", "4:3", "F.P2", "G.P2"};
        const run_result r = run(options);
        EXPECT_EQ(r.out,
                  "tvsl-set: F.P2: the header could not be written\n"
                  "tvsl-set: G.P2: the header could not be written\n"
                  "tvsl-set: 0 files edited, 2 failed\n")
            << limit;
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(read("F.P2"), file) << limit;
        EXPECT_EQ(read("G.P2"), file) << limit;
    }
}

}  // namespace
}  // namespace tvsl_test
