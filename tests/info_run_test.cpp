// tvsl-info end to end: the real encoder's files shown as lines and as
// JSON (parsed by python3's json module), the same files after tvsl's
// edits, the exit statuses of a mixed list, and headers built to break the
// output.
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support.hpp"
#include "tvsl_version.hpp"

namespace tvsl_test {
namespace {

// SetUp writes each sample under its own name, so these names serve both as sample names and as
// files in the test's directory.
const char* const fixtures[] = {"REAL24.P2", "NOCOMM.P2", "RAW15.P2"};

// The expected block for REAL24.P2 in UTF-8. The stored 825856200 is 1996-03-03 12:30:00 UTC,
// shown nine hours later as 21:30:00. The last line depends on the file time that SetUp sets, not
// on the file's bytes.
const std::string real24_lines =
    "File        : REAL24.P2\n"
    "Author      : 見本の作者\n"
    "Title       : テスト画像・二十四ビット\n"
    "Subtitle    : 見本\n"
    "Saver       : XV 6.2.0-20260227/UNIX/Bradley\n"
    "Work number : 3\n"
    "Time stamp  : 1996-03-03 21:30:00 +09:00 (stored 825856200)\n"
    "Aspect      : 1:1\n"
    "Image       : 64 x 48, 24 bits\n"
    "Header size : 164\n"
    "Palette     : no\n"
    "File date   : 1996-03-03 21:30:00 +09:00, matches the time stamp\n";
// The file date is one second after the stamp, 08:15:43 against 08:15:42, which must already count
// as a difference.
const std::string nocomm_lines =
    "File        : NOCOMM.P2\n"
    "Author      : tester\n"
    "Title       : no comment\n"
    "Subtitle    : nocomm\n"
    "Saver       : XV 6.2.0-20260227/UNIX/Bradley\n"
    "Work number : 65535\n"
    "Time stamp  : 2001-12-24 08:15:42 +09:00 (stored 1009149342)\n"
    "Aspect      : 4:3\n"
    "Image       : 31 x 7, 24 bits\n"
    "Header size : 124\n"
    "Palette     : no\n"
    "File date   : 2001-12-24 08:15:43 +09:00, differs from the time stamp\n";
// Tests that copy this sample under another name reuse this block and replace only its first line.
const std::string raw15_lines =
    "File        : RAW15.P2\n"
    "Author      : raw\n"
    "Title       : 生データ１５ビット\n"
    "Subtitle    : RAW15\n"
    "Saver       : XV 6.2.0-20260227/UNIX/Bradley\n"
    "Work number : 40000\n"
    "Time stamp  : 1996-03-03 21:30:00 +09:00 (stored 825856200)\n"
    "Aspect      : 13:9\n"
    "Image       : 40 x 25, 15 bits\n"
    "Header size : 134\n"
    "Palette     : no\n"
    "File date   : 1996-03-03 21:30:00 +09:00, matches the time stamp\n";

// Gives each test the three samples with known file times, on which the "File date" lines and
// file_date_matches depend.
class info_test : public tool_dir {
protected:
    // The base SetUp runs before the first write, and the file times are set after the writes,
    // since writing a file sets its time to now. One test also calls this itself to start again
    // from untouched samples.
    void SetUp() override {
        tool_dir::SetUp();
        for (const char* name : fixtures) write(name, sample_file(name));
        // Two as tvsl leaves them; NOCOMM.P2 one second off its stamp.
        set_mtime("REAL24.P2", 825856200);
        set_mtime("RAW15.P2", 825856200);
        set_mtime("NOCOMM.P2", 1009149343);
    }
};

// Joins strings with a line feed after each, so {"a", "b"} gives "a\nb\n" and an empty list gives
// "". Comparing the joined text lets a failure show which line differs; it also prints argument
// lists in failure messages.
std::string key_lines(const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& k : keys) text += k + "\n";
    return text;
}

// The samples share one saver, so this stands in each of the three expected objects. The hex
// spells the same 30 characters, beginning 58 56 for "XV".
const std::string saver_json = "saver=\"XV 6.2.0-20260227/UNIX/Bradley\"\n"
                               "saver_hex=\"585620362e322e302d32303236303232372f554e49582f427261646c6579\"\n";

// One expected text serves both runs: it is compared as UTF-8 first and, for the run without a
// locale given, after conversion to code page 932. The blocks are parted by one empty line, with
// none after the last.
TEST_F(info_test, shows_the_real_files_fields_in_a_utf8_locale_and_as_raw_shift_jis_in_the_c_locale) {
    const std::string all = real24_lines + "\n" + nocomm_lines + "\n" + raw15_lines;
    const run_result utf8 = info({"REAL24.P2", "NOCOMM.P2", "RAW15.P2"}, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(utf8.status, 0);
    EXPECT_EQ(utf8.out, all);
    EXPECT_EQ(utf8.err, "");
    const run_result c = info({"REAL24.P2", "NOCOMM.P2", "RAW15.P2"});
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.out, cp932(all));
}

// parsed_json turns the objects into name=value lines, so this fixes the order of the members as
// well as their values. The text members lose the blanks that pad a field, while the hex keeps
// them: author_hex is 36 digits for 18 bytes, subtitle_hex 16 for 8 and title_hex 60 for 30.
TEST_F(info_test, json_holds_the_real_files_fields) {
    const run_result r = info({"--json", "REAL24.P2", "NOCOMM.P2", "RAW15.P2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(parsed_json(r.out),
              "file=\"REAL24.P2\"\n"
              "author=\"見本の作者\"\n"
              "author_hex=\"8ca9967b82cc8dec8ed22020202020202020\"\n"
              "subtitle=\"見本\"\n"
              "subtitle_hex=\"8ca9967b20202020\"\n"
              "title=\"テスト画像・二十四ビット\"\n"
              "title_hex=\"83658358836789e6919c814593f18f5c8e6c837283628367202020202020\"\n" +
                  saver_json +
                  "work_number=3\n"
                  "time_stamp=\"1996-03-03T21:30:00+09:00\"\n"
                  "time_stamp_value=825856200\n"
                  "aspect_x=1\naspect_y=1\nwidth=64\nheight=48\ndepth=24\nheader_size=164\npalette=false\n"
                  "file_date=\"1996-03-03T21:30:00+09:00\"\nfile_date_matches=true\nheader_bytes=120\n"
                  "file=\"NOCOMM.P2\"\n"
                  "author=\"tester\"\n"
                  "author_hex=\"746573746572202020202020202020202020\"\n"
                  "subtitle=\"nocomm\"\n"
                  "subtitle_hex=\"6e6f636f6d6d2020\"\n"
                  "title=\"no comment\"\n"
                  "title_hex=\"6e6f20636f6d6d656e742020202020202020202020202020202020202020\"\n" +
                  saver_json +
                  "work_number=65535\n"
                  "time_stamp=\"2001-12-24T08:15:42+09:00\"\n"
                  "time_stamp_value=1009149342\n"
                  "aspect_x=4\naspect_y=3\nwidth=31\nheight=7\ndepth=24\nheader_size=124\npalette=false\n"
                  "file_date=\"2001-12-24T08:15:43+09:00\"\nfile_date_matches=false\nheader_bytes=120\n"
                  "file=\"RAW15.P2\"\n"
                  "author=\"raw\"\n"
                  "author_hex=\"726177202020202020202020202020202020\"\n"
                  "subtitle=\"RAW15\"\n"
                  "subtitle_hex=\"5241573135202020\"\n"
                  "title=\"生データ１５ビット\"\n"
                  "title_hex=\"90b68366815b835e82508254837283628367202020202020202020202020\"\n" +
                  saver_json +
                  "work_number=40000\n"
                  "time_stamp=\"1996-03-03T21:30:00+09:00\"\n"
                  "time_stamp_value=825856200\n"
                  "aspect_x=13\naspect_y=9\nwidth=40\nheight=25\ndepth=15\nheader_size=134\npalette=false\n"
                  "file_date=\"1996-03-03T21:30:00+09:00\"\nfile_date_matches=true\nheader_bytes=120\n");
    // The JSON is UTF-8 whatever the locale.
    EXPECT_EQ(info({"--json", "REAL24.P2"}, {"LC_ALL=C.UTF-8"}).out, info({"--json", "REAL24.P2"}).out);
}

// Runs tvsl on a sample and compares tvsl-info's lines before and after. Only the expected lines
// may differ, the file must keep its size, and the bytes outside the edited fields must stay the
// same.
TEST_F(info_test, tvsl_edits_keep_what_real_readers_need_and_tvsl_info_shows_the_new_fields) {
    struct edit_case {
        std::string file;
        std::vector<std::string> tvsl_args;
        std::vector<std::string> changed_lines;  // the lines that differ afterwards, in order
    };
    // 825822000 is 03:00:00 UTC, which is noon in UTC+9 on the day of REAL24.P2's own stamp.
    const std::string noon = "Time stamp  : 1996-03-03 12:00:00 +09:00 (stored 825822000)";
    const std::string noon_date = "File date   : 1996-03-03 12:00:00 +09:00, matches the time stamp";
    // A line missing from a list must stay as it was. The first case moves the stamp to noon and
    // sets the aspect; the second changes the title alone; the third empties author and subtitle
    // and sets the work number to 1. The last takes five fields from REAL24, with the stamp at
    // noon, but no aspect line is listed, so NOCOMM.P2 must keep its 4:3.
    const std::vector<edit_case> cases = {
        {"REAL24.P2", {"REAL24", "A"}, {noon, "Aspect      : 13:9", noon_date}},
        {"REAL24.P2", {"REAL24", "1X", "新しい題名"},
         {"Title       : 新しい題名"}},
        {"RAW15.P2", {"raw15", "OtnX"},
         {"Author      : ", "Subtitle    : ", "Work number : 1"}},
        {"NOCOMM.P2", {"NOCOMM", "C", "REAL24"},
         {"Author      : 見本の作者", "Title       : テスト画像・二十四ビット", "Subtitle    : 見本",
          "Work number : 3", noon, noon_date}},
    };
    for (const edit_case& c : cases) {
        // Each case needs fresh samples: REAL24.P2 is edited by two of them and is the source of
        // the copy in the last.
        SetUp();
        const bytes before = read(c.file);
        // Both the bytes and the lines are taken before the edit, because tvsl changes the file in
        // place.
        const std::string lines_before = info({c.file}, {"LC_ALL=C.UTF-8"}).out;
        run_options edit;
        edit.args = c.tvsl_args;
        edit.env = {"LC_ALL=C.UTF-8"};
        ASSERT_EQ(run(edit).status, 0) << c.tvsl_args[1];
        const bytes after = read(c.file);
        ASSERT_EQ(after.size(), before.size());
        // Everything from byte 120 on, where the fixed header ends, must be untouched by an edit
        // of header fields.
        EXPECT_EQ(after.substr(120), before.substr(120)) << c.tvsl_args[1];
        // Each pair is a start and an end that is not included: bytes 96 to 99, 106 to 111 and 116
        // to 119. These parts of the header must survive every edit in the table.
        for (const auto& [from, to] : {std::pair{96, 100}, std::pair{106, 112}, std::pair{116, 120}})
            EXPECT_EQ(after.substr(from, to - from), before.substr(from, to - from)) << c.tvsl_args[1] << " " << from;

        const run_result shown = info({c.file}, {"LC_ALL=C.UTF-8"});
        EXPECT_EQ(shown.status, 0);
        std::istringstream old_lines(lines_before), new_lines(shown.out);
        std::vector<std::string> changed;
        // Compares the two outputs line by line. This works because an edit changes the value on a
        // line, not the number or order of the lines; the new text of each differing line is kept.
        for (std::string a, b; std::getline(old_lines, a) && std::getline(new_lines, b);)
            if (a != b) changed.push_back(b);
        EXPECT_EQ(key_lines(changed), key_lines(c.changed_lines)) << c.tvsl_args[1];
        TearDown();
    }
    SetUp();  // for the fixture's own TearDown
}

// The stamp's last nine hours are 2106-02-07 in UTC+9: shown so, and the
// file date tvsl sets from them (X) is judged a match; the 1980 date that
// a reading wrapped round to 1970 would give is not.
TEST_F(info_test, the_stamps_last_nine_hours_are_shown_and_judged_as_2106) {
    // The two times differ when the stamp's second is odd: tvsl sets the file date to the even
    // second below, so 15:28:15 gives 15:28:14, while 06:28:16 stays.
    struct stamp_row {
        std::uint32_t stamp;
        std::string shown;      // in UTC+9
        std::string file_date;  // what tvsl sets, in UTC+9
    };
    // 0xFFFFFFFF is 2106-02-07 06:28:15 UTC, the last stamp that 32 bits hold. Taking 32399 from
    // it gives the first stamp for which adding nine hours (32400 seconds) reaches exactly 2 to
    // the power 32, so 32-bit arithmetic would wrap to 0 from there on. The third row lies between
    // the two.
    const std::vector<stamp_row> rows = {
        {0xFFFFFFFF, "2106-02-07 15:28:15", "2106-02-07 15:28:14"},
        {0xFFFFFFFFu - 32399, "2106-02-07 06:28:16", "2106-02-07 06:28:16"},
        {0xFFFFFFFFu - 12344, "2106-02-07 12:02:31", "2106-02-07 12:02:30"},
    };
    for (const stamp_row& row : rows) {
        header_fields fields;
        fields.stamp = row.stamp;
        write("PIC.P2", make_pic2(fields));
        // The file date is set by tvsl itself, so the match checked below covers both programs'
        // reading of the same stamp.
        ASSERT_EQ(run({"PIC", "X"}).status, 0) << row.stamp;
        const std::string stored = std::to_string(row.stamp);
        const run_result lines = info({"PIC.P2"});
        EXPECT_EQ(lines.status, 0);
        EXPECT_NE(lines.out.find("Time stamp  : " + row.shown + " +09:00 (stored " + stored + ")\n"), std::string::npos)
            << lines.out;
        EXPECT_NE(lines.out.find("File date   : " + row.file_date + " +09:00, matches the time stamp\n"),
                  std::string::npos)
            << lines.out;
        std::string iso = row.shown;
        // The date takes ten characters, so index 10 is the blank that ISO 8601 replaces with 'T'.
        iso[10] = 'T';
        const std::string parsed = parsed_json(info({"--json", "PIC.P2"}).out);
        EXPECT_NE(parsed.find("time_stamp=\"" + iso + "+09:00\"\ntime_stamp_value=" + stored + "\n"), std::string::npos)
            << parsed;
        EXPECT_NE(parsed.find("file_date_matches=true\n"), std::string::npos) << parsed;

        // For 0xFFFFFFFF the wrapped sum is 32399, which is 08:59:59 on the first day of 1970; the
        // even second below it gives the 08:59:58 used here.
        set_mtime("PIC.P2", jst(1980, 1, 1, 8, 59, 58));
        EXPECT_NE(info({"PIC.P2"}).out.find("File date   : 1980-01-01 08:59:58 +09:00, differs from the time stamp\n"),
                  std::string::npos)
            << row.stamp;
    }
}

// "copy.bin" exists and is read although it has no .P2 ending. "real24" and "raw15.p2" exist only
// in capitals, and the output must show the names of the files found, not the names typed.
TEST_F(info_test, a_name_is_used_as_given_else_as_tvsl_finds_it) {
    write("copy.bin", sample_file("RAW15.P2"));
    set_mtime("copy.bin", 825856200);
    const run_result r = info({"real24", "copy.bin", "raw15.p2"}, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(r.status, 0);
    std::string copy_lines = raw15_lines;
    // Replaces the first line up to its line feed, so the rest of the block must still match
    // exactly.
    copy_lines.replace(0, std::string("File        : RAW15.P2").size(), "File        : copy.bin");
    EXPECT_EQ(r.out, real24_lines + "\n" + copy_lines + "\n" + raw15_lines);
}

// tvsl-info finds the file that tvsl would edit: "img.001.bmp" is
// img.001.P2, not img.P2.
TEST_F(info_test, a_name_with_several_dots_is_found_as_tvsl_finds_it) {
    // The two candidates hold different samples, so taking the wrong one would change every field
    // and not just the name.
    write("img.001.P2", sample_file("RAW15.P2"));
    write("img.P2", sample_file("REAL24.P2"));
    set_mtime("img.001.P2", 825856200);
    const run_result r = info({"img.001.bmp"}, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(r.status, 0);
    std::string lines = raw15_lines;
    lines.replace(0, std::string("File        : RAW15.P2").size(), "File        : img.001.P2");
    EXPECT_EQ(r.out, lines);
}

// Names are shown as tvsl shows them: controls as "\xNN", read as the
// console reads the name, in the file line and in the error line alike.
TEST_F(info_test, control_characters_of_a_name_are_shown_escaped) {
    // The literal is split after \x9b because a hex escape takes in every hex digit that follows,
    // and the "6" would become part of it. C2 9B is the UTF-8 form of the control U+009B.
    const std::string name = "t\x1b]0;T\x07\xc2\x9b" "6n.P2";
    write(name, sample_file("RAW15.P2"));
    set_mtime(name, 825856200);
    const std::string missing = "gone\r\xc2\x85";
    // In UTF-8 the bytes C2 9B are one control character, so both are escaped. In the C locale the
    // name is read as code page 932, where C2 is a half-width katakana and stays raw, and only 9B
    // is escaped.
    const std::pair<std::string, std::string> locales[] = {
        {"LC_ALL=C.UTF-8", "t\\x1b]0;T\\x07\\xc2\\x9b6n.P2"},
        {"LC_ALL=C", "t\\x1b]0;T\\x07\xc2\\x9b6n.P2"},
    };
    for (const auto& [locale, shown] : locales) {
        const run_result r = info({name, missing}, {locale});
        EXPECT_EQ(r.status, 2) << locale;
        EXPECT_TRUE(r.out.starts_with("File        : " + shown + "\n")) << locale << r.out;
        // The missing name follows the same rule: C2 85 is one control in UTF-8, but in code page
        // 932 it is a katakana and a lead byte with nothing after it.
        const std::string shown_missing = locale == "LC_ALL=C" ? "gone\\x0d\xc2\\x85" : "gone\\x0d\\xc2\\x85";
        EXPECT_EQ(r.err, "tvsl-info: " + shown_missing + ": no such file\n") << locale;
    }
}

// One bad name must not stop the others: the good files are still shown, each bad one gets its own
// line on standard error in the order of the arguments, and the status is 2.
TEST_F(info_test, statuses_of_good_missing_directory_fifo_socket_and_not_pic2_names) {
    std::filesystem::create_directory(path("dir.P2"));
    ASSERT_EQ(mkfifo(path("pipe.P2").c_str(), 0644), 0);
    make_socket("SOCK.P2");
    write("text.P2", "plain text, no magic\n");
    // Only the first four bytes differ from a real file, so the refusal shows that the magic is
    // matched with its case.
    write("lower.P2", "p2dt" + sample_file("REAL24.P2").substr(4));
    // "sock" leads to SOCK.P2 by tvsl's rule, which must not take it for missing.
    const std::vector<std::string> names = {"REAL24.P2", "missing", "dir.P2", "pipe.P2", "SOCK.P2", "sock",
                                            "text.P2", "lower.P2", "RAW15.P2"};

    // The empty line stands only between files that are shown; the failures between REAL24.P2 and
    // RAW15.P2 leave no gap. SOCK.P2 is reported twice, once for its own name and once for "sock".
    const run_result lines = info(names, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(lines.status, 2);
    EXPECT_EQ(lines.out, real24_lines + "\n" + raw15_lines);
    EXPECT_EQ(lines.err,
              "tvsl-info: missing: no such file\n"
              "tvsl-info: dir.P2: not a regular file\n"
              "tvsl-info: pipe.P2: not a regular file\n"
              "tvsl-info: SOCK.P2: not a regular file\n"
              "tvsl-info: SOCK.P2: not a regular file\n"
              "tvsl-info: text.P2: not a Pic2 file\n"
              "tvsl-info: lower.P2: not a Pic2 file\n");

    // In JSON a failed file also gets an object with its name and the error, while standard error
    // stays the same as in the run with lines.
    std::vector<std::string> json_args = names;
    json_args.insert(json_args.begin(), "--json");
    const run_result json = info(json_args);
    EXPECT_EQ(json.status, 2);
    EXPECT_EQ(json.err, lines.err);
    const std::string parsed = parsed_json(json.out);
    for (const char* object : {"file=\"missing\"\nerror=\"no such file\"\n", "file=\"dir.P2\"\nerror=\"not a regular file\"\n",
                               "file=\"pipe.P2\"\nerror=\"not a regular file\"\n", "file=\"SOCK.P2\"\nerror=\"not a regular file\"\n",
                               "file=\"text.P2\"\nerror=\"not a Pic2 file\"\n",
                               "file=\"lower.P2\"\nerror=\"not a Pic2 file\"\n"})
        EXPECT_NE(parsed.find(object), std::string::npos) << object << parsed;
    EXPECT_NE(parsed.find("file=\"RAW15.P2\"\nauthor=\"raw\""), std::string::npos) << parsed;

    EXPECT_EQ(info({"REAL24.P2", "RAW15.P2"}).status, 0);
    // Root can read a file of mode 0, so the refusal can only be checked as another user.
    if (geteuid() != 0) {
        chmod(path("RAW15.P2").c_str(), 0);
        EXPECT_EQ(info({"RAW15.P2"}).err, "tvsl-info: RAW15.P2: permission denied\n");
    }
}

// Only the regular files whose names end in .P2 are taken from a tree, in
// byte order, depth first; a name given that is no directory is taken as it
// is without -r.
TEST_F(info_test, recursive_walk_takes_only_the_pic2_files_below_a_directory) {
    const bytes real24 = sample_file("REAL24.P2");
    // Each of these holds a real image, so taking one by mistake would add it to the list of shown
    // files and not merely an error.
    for (const char* left_alone : {"pics/notes.txt", "pics/x.P2.bak", "pics/P2", "pics/sub/c.p2~"}) write(left_alone, real24);
    write("pics/b.P2", real24);
    // The ending counts in either case, and 'A' (0x41) sorts before 'b' (0x62) in byte order.
    write("pics/A.p2", sample_file("RAW15.P2"));
    write("pics/sub/c.P2", sample_file("NOCOMM.P2"));
    // A directory whose name ends in .P2 must be walked into, not taken for a file.
    write("pics/dir.P2/inner.P2", real24);
    write("pics/text.P2", "plain text, no magic\n");
    write("outside/far.P2", real24);
    std::filesystem::create_directory(path("pics/empty"));
    // Opening a FIFO for reading waits for a writer, so a walk that tried to read this one could
    // hang.
    ASSERT_EQ(mkfifo(path("pics/fifo.P2").c_str(), 0644), 0);
    // This link leads from pics/sub back to pics; a walk that followed it would go round in a
    // loop.
    std::filesystem::create_symlink("..", path("pics/sub/up"));
    std::filesystem::create_symlink("../outside", path("pics/out.P2"));
    // A link is never followed, to a file or to a directory.
    std::filesystem::create_symlink("b.P2", path("pics/link.P2"));
    std::filesystem::create_symlink("../outside/far.P2", path("pics/far.P2"));
    // The files that can be shown, in walk order. text.P2 is also taken from the tree, but as it
    // is no image it appears only among the errors.
    const std::string walked_files = "pics/A.p2\npics/b.P2\npics/dir.P2/inner.P2\npics/sub/c.P2\n";

    const run_result lines = info({"-r", "pics", "real24"});
    EXPECT_EQ(lines.status, 2);
    EXPECT_EQ(lines.err, "tvsl-info: pics/text.P2: not a Pic2 file\n");
    std::string shown;
    std::istringstream out(lines.out);
    for (std::string l; std::getline(out, l);)
        if (l.starts_with("File        : ")) shown += l.substr(14) + "\n";
    EXPECT_EQ(shown, walked_files + "REAL24.P2\n");

    // The options stand after the directory here, which must make no difference. The object for
    // text.P2 comes last because "text.P2" sorts after "sub".
    const run_result json = info({"pics", "--recursive", "--json"});
    EXPECT_EQ(json.status, 2);
    std::string objects;
    std::istringstream parsed(parsed_json(json.out));
    for (std::string l; std::getline(parsed, l);)
        if (l.starts_with("file=") || l.starts_with("error=")) objects += l + "\n";
    EXPECT_EQ(objects,
              "file=\"pics/A.p2\"\nfile=\"pics/b.P2\"\nfile=\"pics/dir.P2/inner.P2\"\n"
              "file=\"pics/sub/c.P2\"\nfile=\"pics/text.P2\"\nerror=\"not a Pic2 file\"\n");

    // A trailing slash, "." and a file given by name.
    const bytes sub_c = info({"pics/sub/c.P2"}).out;
    // The slash given must not be doubled in the names, or the first line would differ from that
    // of pics/sub/c.P2 named directly.
    EXPECT_EQ(info({"-r", "pics/sub/"}).out, sub_c);
    run_options from_inside;
    from_inside.program = TVSL_INFO_BINARY;
    from_inside.args = {"-r", "."};
    from_inside.subdir = "pics/sub";
    // "pics/sub/c.P2" is the 13 characters after the 14 of the label; seen from inside the
    // directory the same file must be shown as "./c.P2".
    EXPECT_EQ(run(from_inside).out, bytes(sub_c).replace(14, 13, "./c.P2"));
    EXPECT_EQ(info({"-r", "NOCOMM.P2"}).out, info({"NOCOMM.P2"}).out);
    // Without -r a directory is no file to show.
    EXPECT_EQ(info({"pics"}).err, "tvsl-info: pics: not a regular file\n");
}

// The locked directory sorts between a.P2 and z.P2, so the walk has to pass it to reach the last
// file.
TEST_F(info_test, recursive_walk_reports_a_directory_it_cannot_read_and_goes_on) {
    write("pics/a.P2", sample_file("REAL24.P2"));
    write("pics/locked/hidden.P2", sample_file("REAL24.P2"));
    write("pics/z.P2", sample_file("RAW15.P2"));
    chmod(path("pics/locked").c_str(), 0);
    run_options walk;
    walk.program = TVSL_INFO_BINARY;
    walk.args = {"--json", "-r", "pics"};
    // Root would read the directory in spite of its mode, so the run needs an ordinary user.
    walk.unprivileged = true;
    const run_result r = run(walk);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tvsl-info: pics/locked: permission denied\n");
    const std::string parsed = parsed_json(r.out);
    EXPECT_NE(parsed.find("file=\"pics/a.P2\"\nauthor="), std::string::npos) << parsed;
    // The error object must stand where the directory comes in the walk, directly before the
    // object of z.P2, and nothing from inside the directory may appear.
    EXPECT_NE(parsed.find("file=\"pics/locked\"\nerror=\"permission denied\"\nfile=\"pics/z.P2\"\nauthor="), std::string::npos)
        << parsed;
    // Gives the directory its rights back, as an ordinary user could not list or empty it when the
    // test's files are removed.
    chmod(path("pics/locked").c_str(), 0755);
}

// Status 0 says that every file was shown: not when the output was lost.
TEST_F(info_test, output_that_does_not_arrive_is_said_on_standard_error_and_ends_with_2) {
    struct output_case {
        std::string name;
        std::string file;  // standard output to this file; empty: closed, or a pipe without a reader
        std::string error;
        bool reader_gone = false;
    };
    // On Linux each of these fails a write with its own error: /dev/full with ENOSPC, a closed
    // descriptor with EBADF and a pipe without a reader with EPIPE. The messages are the system's
    // texts for them.
    const std::vector<output_case> outputs = {
        {"a full device", "/dev/full", "No space left on device"},
        {"a closed standard output", "", "Bad file descriptor"},
        {"a pipe whose reader is gone", "", "Broken pipe", true},
    };
    struct args_case {
        std::vector<std::string> args;
        std::string file_errors;  // the lines before the output's own
    };
    // The list covers lines, JSON, CSV and workbook output as well as help and version, since a
    // lost --help must not end with 0 either. Where a file is missing too, its message must come
    // before that of the output.
    const std::vector<args_case> arg_cases = {
        {{"REAL24.P2", "RAW15.P2"}, ""},
        {{"--json", "REAL24.P2", "RAW15.P2"}, ""},
        {{"--json", "REAL24.P2", "missing"}, "tvsl-info: missing: no such file\n"},
        {{"--csv", "REAL24.P2", "missing"}, "tvsl-info: missing: no such file\n"},
        {{"--csv", "--bom", "REAL24.P2"}, ""},
        {{"--xlsx", "REAL24.P2", "missing"}, "tvsl-info: missing: no such file\n"},
        {{"REAL24.P2", "missing"}, "tvsl-info: missing: no such file\n"},
        {{"--help"}, ""},
        {{"--version"}, ""},
    };
    for (const output_case& o : outputs) {
        for (const args_case& a : arg_cases) {
            run_options options;
            options.program = TVSL_INFO_BINARY;
            options.args = a.args;
            options.output_file = o.file;
            // An empty file name stands for two of the cases, and reader_gone tells them apart, so
            // exactly one kind of broken output is set for each run.
            options.output_closed = o.file.empty() && !o.reader_gone;
            options.output_reader_gone = o.reader_gone;
            const run_result r = run(options);
            EXPECT_EQ(r.status, 2) << o.name << " " << key_lines(a.args);
            EXPECT_EQ(r.err, a.file_errors + "tvsl-info: standard output: " + o.error + "\n")
                << o.name << " " << key_lines(a.args);
        }
    }
    // A file that takes the output whole is no loss.
    run_options to_file;
    to_file.program = TVSL_INFO_BINARY;
    to_file.args = {"--json", "REAL24.P2", "RAW15.P2"};
    // A regular file takes the place of the pipe; its content must equal what the same arguments
    // give when the output is captured.
    to_file.output_file = path("out.json");
    const run_result r = run(to_file);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read("out.json"), info(to_file.args).out);
}

// A reader that goes away after the first byte cuts no run: every file is
// looked at (the last, missing one too), and the status is 2.
TEST_F(info_test, a_reader_that_goes_away_leaves_no_file_unshown_and_ends_with_2) {
    // The blocks of lines for these files run to more than 300 bytes each, over 150000 in all,
    // while a Linux pipe holds 65536 by default. The run therefore cannot finish writing before
    // the reader is gone. Numbers from 1000 on have equal width, so the shell's sorted pattern
    // lists the files in number order.
    for (int i = 0; i < 500; ++i) write("picture_" + std::to_string(1000 + i) + ".P2", sample_file("REAL24.P2"));
    // "--" only ends the options, so the third round tests the plain lines with the same command.
    for (const char* json : {"--json", "--csv", "--"}) {
        // bash runs the pipeline because PIPESTATUS[0] is needed: it holds the status of
        // tvsl-info, where $? would give that of head. The binary's path follows the quoted script
        // and so becomes its $0. head ends after one byte, which leaves the pipe without a reader.
        const std::string command = "cd " + dir + " && env -i LC_ALL=C TZ=UTC bash -c '\"$0\" " + json +
                                    " picture_*.P2 missing 2>err.txt | head -c1 >first.txt; "
                                    "echo \"${PIPESTATUS[0]}\" >status.txt' " TVSL_INFO_BINARY;
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(read("status.txt"), "2\n") << json;
        // "missing" is the last argument, so its message shows that the run went through the whole
        // list after the reader had gone.
        EXPECT_EQ(read("err.txt"), "tvsl-info: missing: no such file\ntvsl-info: standard output: Broken pipe\n") << json;
        EXPECT_EQ(read("first.txt").size(), 1u) << json;
    }
}

// SIGINT, SIGTERM or SIGHUP in the middle of a long run: the JSON array is
// closed and whole, with an object for every file shown, the counts are on
// standard error and the status is the signal's. The test stops reading
// after the first objects, so the run is held at a full pipe when the
// signal comes.
TEST_F(info_test, a_signal_ends_the_run_between_two_files_with_its_output_whole) {
    // The option takes index 0, so picture number k is args[k + 1] in the checks below.
    std::vector<std::string> args = {"--json"};
    // Each object is over 300 bytes, so 500 of them are far more than a pipe's usual 65536 bytes,
    // and the run cannot end while nobody reads.
    for (int i = 0; i < 500; ++i) {
        args.push_back("picture_" + std::to_string(1000 + i) + ".P2");
        write(args.back(), sample_file("REAL24.P2"));
    }
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        run_options options;
        options.program = TVSL_INFO_BINARY;
        options.args = args;
        started_run started = start(options);
        // Waiting for the first object makes sure that the program is already at work on the
        // files; a signal sent at once could arrive before it was ready for it.
        ASSERT_TRUE(wait_for_output(started, "{\"file\": \"picture_1000.P2\"")) << signal_number;
        kill(started.pid, signal_number);
        // Reads the rest of the output, which frees the run from the full pipe and lets it close
        // the array.
        const run_result r = finish(started, "");
        // The shell's convention for a signal: 130 for SIGINT, 143 for SIGTERM and 129 for SIGHUP.
        EXPECT_EQ(r.status, 128 + signal_number);
        const std::string parsed = parsed_json(r.out);
        std::string files;
        std::size_t shown = 0;
        // Counts the objects by their file lines. The search needs a line feed in front, so an
        // object at the very start of the text is added separately afterwards.
        for (std::size_t at = 0; (at = parsed.find("\nfile=", at)) != std::string::npos; ++at) ++shown;
        if (parsed.starts_with("file=")) ++shown;
        ASSERT_GT(shown, 0u) << parsed.substr(0, 200);
        // args.size() - 1 is the 500 pictures. Fewer must be shown, or the signal came too late to
        // prove anything.
        ASSERT_LT(shown, args.size() - 1);
        // The files shown must be the first ones of the list, with none left out, doubled or out
        // of order.
        for (std::size_t k = 0; k < shown; ++k) files += "file=\"" + args[k + 1] + "\"\n";
        std::string parsed_files;
        for (std::size_t at = 0; at < parsed.size();) {
            const std::size_t end = parsed.find('\n', at);
            if (parsed.compare(at, 5, "file=") == 0) parsed_files += parsed.substr(at, end + 1 - at);
            at = end + 1;
        }
        EXPECT_EQ(parsed_files, files);
        // The count on standard error must agree with the objects in the output, so a file may be
        // counted only when its object was written.
        EXPECT_EQ(r.err, "tvsl-info: interrupted: " + std::to_string(shown) + " shown, 0 failed, the rest not reached\n");
    }
}

// Names that are not UTF-8 lose their odd bytes to U+FFFD in a JSON
// string; the hex of the name tells them apart and finds the file again.
TEST_F(info_test, names_that_differ_only_in_bytes_that_are_not_utf8_stay_apart_in_json) {
    // The names differ in one byte, FF against FE, and both become the same text in JSON. The
    // samples differ too, so the author shows which file each object belongs to.
    write("a\xff.P2", sample_file("REAL24.P2"));
    write("a\xfe.P2", sample_file("RAW15.P2"));
    const run_result r = info({"--json", "a\xff.P2", "a\xfe.P2", "gone\xff", "REAL24.P2"});
    EXPECT_EQ(r.status, 2);
    const std::string parsed = parsed_json(r.out);
    const std::string replacement = "\xef\xbf\xbd";
    EXPECT_NE(parsed.find("file=\"a" + replacement + ".P2\"\nfile_hex=\"61ff2e5032\"\nauthor=\"見本の作者\""),
              std::string::npos)
        << parsed;
    EXPECT_NE(parsed.find("file=\"a" + replacement + ".P2\"\nfile_hex=\"61fe2e5032\"\nauthor=\"raw\""),
              std::string::npos)
        << parsed;
    // A name that cannot be opened gets its hex as well, between the name and the error.
    EXPECT_NE(parsed.find("file=\"gone" + replacement + "\"\nfile_hex=\"676f6e65ff\"\nerror=\"no such file\"\n"),
              std::string::npos)
        << parsed;
    // A UTF-8 name comes as it is, without the hex.
    EXPECT_NE(parsed.find("file=\"REAL24.P2\"\nauthor="), std::string::npos) << parsed;
    // 52 45 is "RE", the start of REAL24.P2, so this finds any hex given for that name.
    EXPECT_EQ(parsed.find("file_hex=\"5245"), std::string::npos) << parsed;
}

// A wrong command line ends with 1, unlike the 2 for files that fail, and writes nothing to
// standard output. Help and version end with 0 and leave standard error empty.
TEST_F(info_test, usage_errors_help_and_version) {
    struct usage_case {
        std::vector<std::string> args;
        int status;
        bool out_empty;
        std::string err;
    };
    // An option is recognised after a file name too, as with "-x". Two formats give the same
    // message in either order, and "--csv=yes" is an unknown option, not --csv with a value.
    const std::vector<usage_case> cases = {
        {{}, 1, true, "tvsl-info: no file named (usage: tvsl-info [--json | --csv [--bom] | --xlsx] [-r] FILE...)\n"},
        {{"--json"}, 1, true, "tvsl-info: no file named (usage: tvsl-info [--json | --csv [--bom] | --xlsx] [-r] FILE...)\n"},
        {{"--jsn", "REAL24.P2"}, 1, true, "tvsl-info: unknown option --jsn (tvsl-info --help lists them)\n"},
        {{"REAL24.P2", "-x"}, 1, true, "tvsl-info: unknown option -x (tvsl-info --help lists them)\n"},
        // An option that would set the terminal's title, or ask it for an
        // answer that lands on the shell's line, is shown escaped.
        {{"-\x1b]2;TITLE\x07", "REAL24.P2"}, 1, true,
         "tvsl-info: unknown option -\\x1b]2;TITLE\\x07 (tvsl-info --help lists them)\n"},
        {{"--\x1b[6n\x7f", "REAL24.P2"}, 1, true,
         "tvsl-info: unknown option --\\x1b[6n\\x7f (tvsl-info --help lists them)\n"},
        {{"--csv", "--json", "REAL24.P2"}, 1, true, "tvsl-info: --csv and --json cannot be given together\n"},
        {{"--json", "REAL24.P2", "--csv"}, 1, true, "tvsl-info: --csv and --json cannot be given together\n"},
        {{"--csv"}, 1, true, "tvsl-info: no file named (usage: tvsl-info [--json | --csv [--bom] | --xlsx] [-r] FILE...)\n"},
        {{"--csv=yes", "REAL24.P2"}, 1, true, "tvsl-info: unknown option --csv=yes (tvsl-info --help lists them)\n"},
        {{"--help"}, 0, false, ""},
        {{"--version"}, 0, false, ""},
    };
    for (const usage_case& c : cases) {
        const run_result r = info(c.args);
        EXPECT_EQ(r.status, c.status) << key_lines(c.args);
        EXPECT_EQ(r.out.empty(), c.out_empty) << key_lines(c.args);
        EXPECT_EQ(r.err, c.err) << key_lines(c.args);
    }
    // In UTF-8 an 8-bit control is two bytes, both escaped; other
    // characters stay as they are.
    EXPECT_EQ(info({"-\xc2\x9b" "2J\xe7\xb5\xb5", "REAL24.P2"}, {"LC_ALL=C.UTF-8"}).err,
              "tvsl-info: unknown option -\\xc2\\x9b2J\xe7\xb5\xb5 (tvsl-info --help lists them)\n");
    EXPECT_EQ(info({"--version"}).out, "tvsl-info " TVSL_VERSION "\n");
    EXPECT_TRUE(info({"--help"}).out.starts_with("Usage: tvsl-info [OPTION]... FILE...\n"));
    // After "--" a name that starts with "-" is a file.
    write("-odd.P2", sample_file("REAL24.P2"));
    // Without the "--" this name would be refused as an unknown option with status 1.
    EXPECT_EQ(info({"--", "-odd.P2"}).status, 0);
}

// A field's bytes padded with blanks to its width.
bytes field(const bytes& content, std::size_t width) { return (content + bytes(width, ' ')).substr(0, width); }

TEST_F(info_test, hostile_header_bytes_give_valid_json_and_no_control_byte_on_the_console) {
    bytes file = sample_file("REAL24.P2");
    // Quotes, a backslash, ESC [ 2 J, a bell, DEL, a lead byte before a
    // blank, bytes that are no character, and half a character at the end.
    file.replace(4, 18, field(bytes("\"q\"\\\x1b[2J\x07\x7f\x81 \xff\xa0\x85\x40\x82"), 18));
    // The length 8 is given because the content starts with a NUL, at which a plain C string would
    // end and leave the field blank.
    file.replace(22, 8, field(bytes("\x00\x01\x1b]0;x\x07", 8), 8));
    // An 8-bit CSI, and 0x80, which code page 932 reads as a C1 control.
    file.replace(32, 30, field(bytes("</script>\x9b" "31m\x80\x83\x65"), 30));
    write("BAD.P2", file);
    // The author takes bytes 4 to 21, the subtitle 22 to 29 and the title 32 to 61. Cutting at 50
    // therefore leaves the first two whole and breaks the title, which must then be left out and
    // not shown in part.
    write("short.P2", file.substr(0, 50));

    const run_result json = info({"--json", "BAD.P2", "short.P2"}, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(json.status, 0);
    const std::string parsed = parsed_json(json.out);
    // short.P2 is cut from the same bytes and has the same author and subtitle, so the text is
    // split here to make sure that the matches below come from BAD.P2.
    const std::string bad = parsed.substr(0, parsed.find("file=\"short.P2\""));
    const std::string replacement = "\xef\xbf\xbd";
    // The lead byte 81 has no second half, so it becomes U+FFFD alone and the blank after it
    // stays. DEL stands here as a raw byte because the parser has already undone the escape.
    EXPECT_NE(bad.find("author=\"\\\"q\\\"\\\\\\u001b[2J\\u0007\x7f" + replacement + " " + replacement), std::string::npos)
        << bad;
    // The hex holds all 18 bytes unchanged. The 17 given end in 82, and the final 20 is the blank
    // added by field.
    EXPECT_NE(bad.find("author_hex=\"2271225c1b5b324a077f8120ffa085408220\"\n"), std::string::npos) << bad;
    EXPECT_NE(bad.find("subtitle=\"\\u0000\\u0001\\u001b]0;x\\u0007\"\n"), std::string::npos) << bad;
    // 9B does not swallow the "3" after it: the byte is replaced and "31m" stays as text. 83 65 at
    // the end is a whole character and must come through.
    EXPECT_NE(bad.find("title=\"</script>" + replacement + "31m" + replacement + "テ\"\n"), std::string::npos) << bad;
    // The short file holds the author and the subtitle, and no more.
    const std::string short_one = parsed.substr(parsed.find("file=\"short.P2\""));
    EXPECT_NE(short_one.find("\nsubtitle_hex="), std::string::npos) << short_one;
    EXPECT_EQ(short_one.find("\ntitle="), std::string::npos) << short_one;
    EXPECT_EQ(short_one.find("\ntime_stamp="), std::string::npos) << short_one;
    EXPECT_NE(short_one.find("\nheader_bytes=50\n"), std::string::npos) << short_one;
    // Looks at the output before parsing: ESC, the bell and DEL must be written as escapes, so
    // that printing the JSON to a terminal is harmless there too.
    for (const char c : {'\x1b', '\x07', '\x7f'}) EXPECT_EQ(json.out.find(c), std::string::npos);

    for (const char* locale : {"LC_ALL=C", "LC_ALL=C.UTF-8"}) {
        const run_result lines = info({"BAD.P2", "short.P2"}, {locale});
        EXPECT_EQ(lines.status, 0) << locale;
        // Bytes 80 and 9B could also be the later bytes of a UTF-8 character. They can be ruled
        // out here because テ, the one character outside ASCII in these two files, is E3 83 86.
        for (const char ch : lines.out) {
            const auto byte = static_cast<unsigned char>(ch);
            EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F && byte != 0x80 && byte != 0x9B))
                << locale << " byte " << int(byte);
        }
        // The author's own backslash is shown as it is, so the one before \x1b is content and the
        // next begins the escape. After the escaped 85, byte 40 is shown as '@'. The text is the
        // same in both locales.
        EXPECT_NE(lines.out.find("Author      : \"q\"\\\\x1b[2J\\x07\\x7f\\x81 \\xff\\xa0\\x85@\\x82\n"), std::string::npos)
            << locale << lines.out;
        EXPECT_NE(lines.out.find("Subtitle    : \\x00\\x01\\x1b]0;x\\x07\n"), std::string::npos) << lines.out;
        // A file cut short is still shown with status 0, and this line says how much of the
        // 120-byte header was there.
        EXPECT_NE(lines.out.find("Header held : 50 of 120 bytes\n"), std::string::npos) << lines.out;
    }
    EXPECT_NE(info({"BAD.P2"}, {"LC_ALL=C.UTF-8"}).out.find("Title       : </script>\\x9b31m\\x80テ\n"), std::string::npos);
}

// tvsl-info writes nothing to the files it shows: a file size limit (SIGXFSZ
// ignored) changes neither them nor what it shows.
TEST_F(info_test, a_file_size_limit_changes_nothing_it_shows) {
    // The run without a limit gives the text that the limited runs must repeat.
    const run_result free_run = info({"REAL24.P2", "NOCOMM.P2"});
    // 60 bytes is less than any of the samples, and 0 forbids a regular file to grow at all.
    for (const rlim_t limit : {rlim_t{60}, rlim_t{0}}) {
        run_options options;
        options.program = "/bin/bash";
        // An ignored signal stays ignored across exec, so a write past the limit would fail with
        // an error and not kill the program. The limit is the script's $0, and the program with
        // its files is "$@". Joining standard error to the output makes any message spoil the
        // comparison below.
        options.args = {"-c", "trap '' XFSZ; exec /usr/bin/prlimit --fsize=\"$0\" \"$@\" 2>&1", std::to_string(limit),
                        TVSL_INFO_BINARY, "REAL24.P2", "NOCOMM.P2"};
        const run_result r = run(options);
        EXPECT_EQ(r.out, free_run.out) << limit;
        EXPECT_EQ(r.status, 0) << limit;
        for (const char* name : {"REAL24.P2", "NOCOMM.P2"}) EXPECT_EQ(read(name), sample_file(name)) << limit;
        // An unchanged time as well as unchanged bytes shows that the file was not written again
        // with the same content.
        EXPECT_EQ(mtime("REAL24.P2"), 825856200) << limit;
    }
}

}  // namespace
}  // namespace tvsl_test
