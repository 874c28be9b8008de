// tvsl-info --csv end to end: the exact bytes of a table over the real
// encoder's files and headers built to break it, the same cells as the
// JSON's values when python3's csv module reads it back, and a run that
// fails, loses a signal or finds nothing to show.
#include <csignal>
#include <fstream>
#include <sstream>

#include "tests/support.hpp"

namespace tvsl_test {
namespace {

const std::string header_row =
    "file,author,title,subtitle,saver,work_number,time_stamp,time_stamp_value,aspect_x,aspect_y,width,height,depth,"
    "header_size,palette,file_date,file_date_matches,header_bytes,author_hex,title_hex,subtitle_hex,saver_hex,"
    "file_hex,error\r\n";

// One row from its 24 fields, each as it stands in the table (quoted
// where the table quotes it).
std::string row(const std::vector<std::string>& fields) {
    EXPECT_EQ(fields.size(), 24u) << fields[0];
    std::string text;
    for (const std::string& field : fields) text += (text.empty() ? "" : ",") + field;
    return text + "\r\n";
}

// The row of a file that could not be shown.
std::string error_row(const std::string& file, const std::string& file_hex, const std::string& error) {
    std::vector<std::string> fields(24);
    fields.front() = file;
    fields[22] = file_hex;
    fields.back() = error;
    return row(fields);
}

const std::string saver = "XV 6.2.0-20260227/UNIX/Bradley";
const std::string saver_hex = "585620362e322e302d32303236303232372f554e49582f427261646c6579";
const std::string replacement = "\xef\xbf\xbd";

class csv_test : public tool_dir {
protected:
    void SetUp() override {
        tool_dir::SetUp();
        put("REAL24.P2", sample_file("REAL24.P2"), 825856200);
        put("RAW15.P2", sample_file("RAW15.P2"), 825856200);
        // One second off its stamp.
        put("NOCOMM.P2", sample_file("NOCOMM.P2"), 1009149343);
    }
};

TEST_F(csv_test, the_table_of_real_and_hostile_files_is_exactly_these_bytes_in_any_locale) {
    put("say \"hi\", now.P2", sample_file("NOCOMM.P2"), 1009149343);
    put("a\xff.P2", sample_file("RAW15.P2"), 825856200);
    // CR LF in the author, a comma and quotes in the subtitle, ESC, a byte
    // that no Shift-JIS character starts (0x80) and one that is none
    // (0xFF) in the title, and ESC in the name.
    bytes bad = sample_file("REAL24.P2");
    bad.replace(4, 18, padded("line\r\nbreak", 18));
    bad.replace(22, 8, padded("x,\"y\"", 8));
    bad.replace(32, 30, padded("A\x1b[2J\x80\xff\x83\x65", 30));
    put("bad\x1b[2J.P2", bad, 825856200);
    put("short.P2", sample_file("REAL24.P2").substr(0, 50), 825856200);

    const std::vector<std::string> args = {"--csv",    "REAL24.P2", "say \"hi\", now.P2", "a\xff.P2", "bad\x1b[2J.P2",
                                           "short.P2", "missing",   "gone\xff"};
    const run_result r = info(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tvsl-info: missing: no such file\ntvsl-info: gone\\xff: no such file\n");
    const std::string jst_1996 = "1996-03-03T21:30:00+09:00";
    const std::string real24_hex[] = {"8ca9967b82cc8dec8ed22020202020202020",
                                      "83658358836789e6919c814593f18f5c8e6c837283628367202020202020",
                                      "8ca9967b20202020"};
    EXPECT_EQ(r.out,
              header_row +
                  row({"REAL24.P2", "見本の作者", "テスト画像・二十四ビット", "見本", saver, "3", jst_1996,
                       "825856200", "1", "1", "64", "48", "24", "164", "false", jst_1996, "true", "120",
                       real24_hex[0], real24_hex[1], real24_hex[2], saver_hex, "", ""}) +
                  row({"\"say \"\"hi\"\", now.P2\"", "tester", "no comment", "nocomm", saver, "65535",
                       "2001-12-24T08:15:42+09:00", "1009149342", "4", "3", "31", "7", "24", "124", "false",
                       "2001-12-24T08:15:43+09:00", "false", "120", "746573746572202020202020202020202020",
                       "6e6f20636f6d6d656e742020202020202020202020202020202020202020", "6e6f636f6d6d2020",
                       saver_hex, "", ""}) +
                  row({"a" + replacement + ".P2", "raw", "生データ１５ビット", "RAW15", saver, "40000", jst_1996,
                       "825856200", "13", "9", "40", "25", "15", "134", "false", jst_1996, "true", "120",
                       "726177202020202020202020202020202020",
                       "90b68366815b835e82508254837283628367202020202020202020202020", "5241573135202020",
                       saver_hex, "61ff2e5032", ""}) +
                  row({"bad" + replacement + "[2J.P2", "line" + replacement + replacement + "break",
                       "A" + replacement + "[2J" + replacement + replacement + "テ", "\"x,\"\"y\"\"\"", saver, "3",
                       jst_1996, "825856200", "1", "1", "64", "48", "24", "164", "false", jst_1996, "true", "120",
                       "6c696e650d0a627265616b20202020202020",
                       "411b5b324a80ff8365202020202020202020202020202020202020202020", "782c227922202020",
                       saver_hex, "6261641b5b324a2e5032", ""}) +
                  // The short file holds the author and the subtitle, and no more.
                  row({"short.P2", "見本の作者", "", "見本", "", "", "", "", "", "", "", "", "", "", "", jst_1996,
                       "", "50", real24_hex[0], "", real24_hex[2], "", "", ""}) +
                  error_row("missing", "", "no such file") +
                  error_row("gone" + replacement, "676f6e65ff", "no such file"));
    EXPECT_EQ(info(args, {"LC_ALL=C.UTF-8"}).out, r.out);
}

// python3's csv module reads back, column by column, the values of the
// JSON of the same files: a key the JSON leaves out is an empty cell, and
// no key is missing from the columns.
TEST_F(csv_test, python_reads_the_cells_back_as_the_json_values) {
    put("say \"hi\", now.P2", sample_file("NOCOMM.P2"), 1009149343);
    put("a\xff.P2", sample_file("RAW15.P2"), 825856200);
    put("short.P2", sample_file("REAL24.P2").substr(0, 50), 825856200);
    std::vector<std::string> args = {"REAL24.P2", "NOCOMM.P2", "RAW15.P2", "say \"hi\", now.P2",
                                     "a\xff.P2",  "short.P2",  "missing"};
    args.insert(args.begin(), "--csv");
    write("out.csv", info(args).out);
    args.front() = "--json";
    write("out.json", info(args).out);
    const std::string command =
        "python3 -c 'import csv, json, sys\n"
        "rows = list(csv.reader(open(sys.argv[1], encoding=\"utf-8\", newline=\"\"), strict=True))\n"
        "objects = json.load(open(sys.argv[2], encoding=\"utf-8\"))\n"
        "columns = rows[0]\n"
        "print(\",\".join(columns))\n"
        "def cell(v): return (\"true\" if v else \"false\") if isinstance(v, bool) else str(v)\n"
        "for row, o in zip(rows[1:], objects):\n"
        "    if set(o) - set(columns): print(o[\"file\"], \"has keys that are no column:\", set(o) - set(columns))\n"
        "    want = [cell(o[k]) if k in o else \"\" for k in columns]\n"
        "    if row != want: print(o[\"file\"], \"differs:\", row, want)\n"
        "print(len(rows) - 1, \"rows,\", len(objects), \"objects\")\n"
        "' " + path("out.csv") + " " + path("out.json") + " > " + path("read.txt") + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << read("read.txt");
    EXPECT_EQ(read("read.txt"), header_row.substr(0, header_row.size() - 2) + "\n7 rows, 7 objects\n");
}

TEST_F(csv_test, the_header_row_comes_even_when_no_file_is_shown_and_a_walk_gives_a_row_a_file) {
    write("pics/b.P2", sample_file("REAL24.P2"));
    write("pics/A.p2", sample_file("RAW15.P2"));
    write("pics/sub/c.P2", sample_file("NOCOMM.P2"));
    write("pics/text.P2", "plain text, no magic\n");
    write("empty/notes.txt", "not a Pic2 name\n");

    const run_result nothing = info({"--csv", "-r", "empty"});
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.out, header_row);
    EXPECT_EQ(nothing.err, "");
    const run_result missing = info({"--csv", "missing"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, header_row + error_row("missing", "", "no such file"));

    const run_result walk = info({"--recursive", "pics", "--csv"});
    EXPECT_EQ(walk.status, 2);
    EXPECT_EQ(walk.err, "tvsl-info: pics/text.P2: not a Pic2 file\n");
    std::string files;
    std::istringstream lines(walk.out);
    for (std::string l; std::getline(lines, l);) files += l.substr(0, l.find(',')) + "\n";
    EXPECT_EQ(files, "file\npics/A.p2\npics/b.P2\npics/sub/c.P2\npics/text.P2\n");
    EXPECT_TRUE(walk.out.ends_with(",not a Pic2 file\r\n")) << walk.out;
}

// A signal in the middle of a long run: the table ends after a whole row,
// one for every file shown, and the status is the signal's. The test stops
// reading after the first rows, so the run is held at a full pipe when the
// signal comes.
TEST_F(csv_test, a_signal_ends_the_table_after_a_whole_row) {
    std::vector<std::string> args = {"--csv"};
    for (int i = 0; i < 500; ++i) {
        args.push_back("picture_" + std::to_string(1000 + i) + ".P2");
        put(args.back(), sample_file("REAL24.P2"), 825856200);
    }
    const std::string real24_row = info({"--csv", "REAL24.P2"}).out.substr(header_row.size());
    for (const int signal_number : {SIGINT, SIGTERM}) {
        run_options options;
        options.program = TVSL_INFO_BINARY;
        options.args = args;
        started_run started = start(options);
        ASSERT_TRUE(wait_for_output(started, "\r\npicture_1000.P2,")) << signal_number;
        kill(started.pid, signal_number);
        const run_result r = finish(started, "");
        EXPECT_EQ(r.status, 128 + signal_number);
        ASSERT_TRUE(r.out.starts_with(header_row));
        std::string expected = header_row;
        std::size_t shown = 0;
        while (expected.size() < r.out.size() && shown + 1 < args.size()) {
            expected += args[shown + 1] + real24_row.substr(std::string("REAL24.P2").size());
            ++shown;
        }
        ASSERT_LT(shown, args.size() - 1);
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "tvsl-info: interrupted: " + std::to_string(shown) + " shown, 0 failed, the rest not reached\n");
    }
}

}  // namespace
}  // namespace tvsl_test
