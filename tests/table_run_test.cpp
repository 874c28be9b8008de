// A collection's headers out to a table with tvsl-info and back in with
// tvsl-set --from: end to end on files in a temporary directory, the
// tables written by the programs themselves, edited by python3's csv
// module as a spreadsheet would, and checked byte for byte and date for
// date to the nanosecond.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support.hpp"

namespace tvsl_test {
namespace {

class table_test : public tool_dir {
protected:
    // Dated, and remembered for states().
    void put(const std::string& name, const bytes& content, std::int64_t seconds, long nanoseconds) {
        tool_dir::put(name, content, seconds, nanoseconds);
        names.push_back(name);
    }

    std::vector<file_image> states() const {
        std::vector<file_image> all;
        for (const std::string& name : names) all.push_back(image(name));
        return all;
    }


    // Files from a real encoder and files whose names and fields are no
    // UTF-8 or no Shift-JIS, each dated within a second, not on it.
    void make_collection() {
        for (const char* name : {"REAL24.P2", "RAW15.P2", "NOCOMM.P2"}) put(name, sample_file(name), 825856200, 123456789);
        header_fields japanese;
        japanese.author = cp932("山田太郎");
        japanese.title = cp932("夕焼けの海");
        japanese.subtitle = cp932("第一");
        put("作品/夕焼け.P2", make_pic2(japanese), 1000000000, 999999999);
        put("not-utf8-\xff\xfe.P2", make_pic2({}), 1000000001, 1);
        put("a,b \"q\".P2", make_pic2({}), 1000000002, 500);
        bytes odd = make_pic2({});
        // A control byte, a lead byte without its second byte, a byte that
        // is no Shift-JIS, and NULs where blanks would pad.
        odd = with_field(odd, 32, bytes("x\x01y\x81 z\xa0\xfd", 8) + bytes(22, '\0'));
        odd = with_stamp(odd, 0);  // before any DOS date
        odd = with_u16(with_u16(odd, 112, 5), 114, 0);
        put("odd.P2", odd, 1500000000, 42);
        // A stamp its date does not match.
        put("apart.P2", with_stamp(make_pic2({}), 900000000), 1600000000, 7);
    }

    bytes table_of(const char* format) {
        std::vector<std::string> args = {format};
        for (const std::string& name : names) args.push_back(name);
        const run_result r = info(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }

    std::vector<std::string> names;
};

TEST_F(table_test, a_collections_own_table_goes_back_in_unchanged_byte_for_byte_and_date_for_date) {
    make_collection();
    const std::vector<file_image> before = states();
    for (const char* format : {"--json", "--csv"}) {
        write("t", table_of(format));
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{"--file-date", "keep"}, std::vector<std::string>{}}) {
            std::vector<std::string> args = {"--from", "t"};
            args.insert(args.end(), options.begin(), options.end());
            const run_result r = set(args);
            EXPECT_EQ(r.err, "") << format;
            EXPECT_EQ(r.out, "tvsl-set: 0 files edited, 8 unchanged\n") << format;
            EXPECT_EQ(r.status, 0) << format;
            EXPECT_EQ(states(), before) << format;
        }
        // The same through standard input.
        const run_result piped = set({.args = {"--from", "-"}, .input = read("t")});
        EXPECT_EQ(piped.out, "tvsl-set: 0 files edited, 8 unchanged\n") << format;
        EXPECT_EQ(states(), before) << format;
    }
}

std::string hex(const bytes& b) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : b) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

TEST_F(table_test, one_title_changed_in_a_spreadsheet_changes_that_field_of_that_file_alone) {
    make_collection();
    write("t.csv", table_of("--csv"));
    // As a spreadsheet saves it: every cell read and written again.
    const std::string command =
        "python3 -c 'import csv, sys\n"
        "rows = list(csv.DictReader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\")))\n"
        "for row in rows:\n"
        "    if row[\"file\"] == \"作品/夕焼け.P2\": row[\"title\"] = \"朝焼けの海\"\n"
        "w = csv.DictWriter(open(sys.argv[2], \"w\", newline=\"\", encoding=\"utf-8\"), fieldnames=rows[0].keys())\n"
        "w.writeheader()\n"
        "w.writerows(rows)\n"
        "' " +
        path("t.csv") + " " + path("edited.csv");
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<file_image> expected = states();
    const std::size_t japanese = 3;
    ASSERT_EQ(names[japanese], "作品/夕焼け.P2");
    expected[japanese].content = with_field(expected[japanese].content, 32,
                                            (cp932("朝焼けの海") + std::string(30, ' ')).substr(0, 30));
    const run_result r = set({"--from", "edited.csv"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "tvsl-set: 1 file edited, 7 unchanged\n");
    EXPECT_EQ(r.status, 0);
    // Its date too stays to the nanosecond: the table names its second.
    EXPECT_EQ(states(), expected) << "bytes checked against iconv";
}

TEST_F(table_test, each_field_a_record_sets_is_written_and_the_options_fill_in_the_rest) {
    put("A.P2", make_pic2({}), 1000000000, 5);
    put("B.P2", make_pic2({}), 1000000000, 5);
    const auto table = [](const std::string& subtitle_hex) {
        return "[\n"
               "{\"file\": \"A.P2\", \"title\": \"夕焼け\", \"author\": \"山田\", \"work_number\": 12,"
               " \"time_stamp\": \"2001-02-03T04:05:06+09:00\", \"aspect_x\": 4, \"aspect_y\": 3,"
               " \"file_date\": \"2002-03-04T05:06:07+09:00\"},\n"
               "{\"file\": \"B.P2\", \"subtitle_hex\": \"" +
               subtitle_hex + "\", \"time_stamp_value\": 1000000000}\n]\n";
    };
    const std::string nine_bytes = hex(cp932("第一") + "     ");
    write("t.json", table(nine_bytes));
    const run_result r = set({"--from", "t.json", "--subtitle", "opt", "--title", "{stem}"});
    EXPECT_EQ(r.err, "tvsl-set: --from t.json: line 3: \"subtitle_hex\": takes the field's 8 bytes as 16 hex digits, "
                     "not " + nine_bytes + "\n");
    EXPECT_EQ(r.status, 1);
    write("t.json", table(nine_bytes.substr(0, 16)));
    const run_result fixed = set({"--from", "t.json", "--subtitle", "opt", "--title", "{stem}"});
    EXPECT_EQ(fixed.err, "");
    EXPECT_EQ(fixed.out, "tvsl-set: 2 files edited\n");
    EXPECT_EQ(fixed.status, 0);

    header_fields a;
    a.title = cp932("夕焼け");
    a.author = cp932("山田");
    a.subtitle = "opt";
    a.work_number = 12;
    a.stamp = static_cast<std::uint32_t>(jst(2001, 2, 3, 4, 5, 6));
    a.aspect_x = 4;
    a.aspect_y = 3;
    EXPECT_EQ(read("A.P2"), make_pic2(a)) << "bytes checked against iconv";
    EXPECT_EQ(image("A.P2").seconds, jst(2002, 3, 4, 5, 6, 7));
    EXPECT_EQ(image("A.P2").nanoseconds, 0);

    header_fields b;
    b.subtitle = cp932("第一") + "    ";
    b.title = "B";
    b.stamp = 1000000000;
    EXPECT_EQ(read("B.P2"), make_pic2(b));
    // No date in the record: the header's stamp gives it, as without a table.
    EXPECT_EQ(image("B.P2").seconds, 1000000000);
}

TEST_F(table_test, an_edited_text_wins_over_the_bytes_beside_it) {
    put("A.P2", make_pic2({}), 1000000000, 5);
    write("t", info({"--json", "A.P2"}).out);
    bytes table = read("t");
    const std::size_t at = table.find("\"title\": \"a title\"");
    ASSERT_NE(at, bytes::npos);
    table.replace(at, 18, "\"title\": \"a new title\"");
    write("t", table);
    const run_result r = set({"--from", "t", "--dry-run"});
    EXPECT_EQ(r.out, "A.P2: would change title\nA.P2: title \"a title\" -> \"a new title\"\ntvsl-set: would edit 1 file\n");
    const run_result done = set({"--from", "t"});
    EXPECT_EQ(done.status, 0);
    header_fields a;
    a.title = "a new title";
    EXPECT_EQ(read("A.P2"), make_pic2(a));
    // The record's own second: the date stays to the nanosecond.
    EXPECT_EQ(image("A.P2").nanoseconds, 5);
}

// A table of thousands of records, the same files named again and again,
// texts given without their bytes: each file ends as its last record
// says, as the same texts given as options leave a copy of it, a title
// too long for its field cut as the option's is.
TEST_F(table_test, each_of_thousands_of_records_is_applied_in_its_order) {
    const int files = 5;
    const int records = 9000;
    const std::string last_title = "the last title is longer than thirty bytes";
    const auto numbered = [](const char* start, int k, const char* end = "") {
        std::string text = start;
        text.append(std::to_string(k)).append(end);
        return text;
    };
    std::string csv = "file,author,title\r\n";
    for (int k = 0; k < records; ++k) {
        const std::string title = k >= records - files ? last_title : numbered("title ", k);
        csv.append(numbered("F", k % files, ".P2,")).append(numbered("author ", k)).append(",").append(title).append("\r\n");
    }
    for (int f = 0; f < files; ++f) {
        put(numbered("F", f, ".P2"), make_pic2({}), 1000000000 + f, 0);
        put(numbered("G", f, ".P2"), make_pic2({}), 1000000000 + f, 0);
    }
    write("t.csv", csv);
    const run_result r = set({"--from", "t.csv"});
    std::string cuts;
    for (int f = 0; f < files; ++f) cuts.append(numbered("tvsl-set: F", f, ".P2: title cut to 30 bytes\n"));
    EXPECT_EQ(r.err, cuts);
    EXPECT_EQ(r.out, numbered("tvsl-set: ", records, " files edited\n"));
    EXPECT_EQ(r.status, 0);
    for (int f = 0; f < files; ++f) {
        const std::string copy = numbered("G", f, ".P2");
        const run_result options = set({"--author", numbered("author ", records - files + f), "--title", last_title, copy});
        EXPECT_EQ(options.err, numbered("tvsl-set: G", f, ".P2: title cut to 30 bytes\n"));
        EXPECT_EQ(options.status, 0);
        EXPECT_EQ(read(numbered("F", f, ".P2")), read(copy)) << f;
        EXPECT_EQ(image(numbered("F", f, ".P2")).seconds, image(copy).seconds) << f;
    }
}

TEST_F(table_test, a_table_with_a_bad_value_anywhere_touches_nothing) {
    put("A.P2", make_pic2({}), 1000000000, 5);
    put("B.P2", make_pic2({}), 1000000000, 5);
    const std::vector<file_image> before = states();
    struct bad_table {
        bytes table;
        std::string error;
    };
    const bad_table cases[] = {
        {"[\n{\"file\": \"A.P2\", \"title\": \"x\"},\n{\"file\": \"B.P2\"},\n{\"file\": \"A.P2\", \"work_number\": 70000}\n]",
         "line 4: \"work_number\": takes a whole number from 0 to 65535, not 70000"},
        {"[{\"file\": \"A.P2\", \"titel\": \"x\"}]", "line 1: \"titel\": no field of tvsl-info's tables (tvsl-set --help, --from)"},
        {"file,title\r\nA.P2,x\r\nB.P2,\r\n,y\r\n", "line 4: \"file\": no file named (give file or file_hex)"},
        {"file,titel\r\nA.P2,\r\n", "line 1: \"titel\": no field of tvsl-info's tables (tvsl-set --help, --from)"},
        // A row left with every cell empty names nothing, and is passed over.
        {"file,title\r\n,\r\nA.P2,\xe2\x98\x83\r\n", "line 3: \"title\": a character that Shift-JIS lacks"},
        {"file,title\r\nA.P2,x\r\n,,\r\n", "line 3: 3 fields where the header has 2"},
        {"[{\"file\": \"A.P2\", \"aspect_x\": 4}]", "line 1: \"aspect_x\": aspect_x and aspect_y are given together"},
        {"[{\"file\": \"A.P2\", \"title\": \"\xe2\x98\x83\"}]", "line 1: \"title\": a character that Shift-JIS lacks"},
        {"[{\"file\": \"A.P2\", \"time_stamp\": \"1975-01-01T00:00:00+09:00\"}]",
         "line 1: \"time_stamp\": 1975-01-01T00:00:00+09:00 is outside what the time stamp and a DOS date hold "
         "(1980-01-01T00:00:00 to 2106-02-07T15:28:15, UTC+9)"},
        {"[{\"file\": \"A.P2\", \"file_date\": \"2001-02-03T04:05:06Z\"}]",
         "line 1: \"file_date\": takes a time YYYY-MM-DDTHH:MM:SS+09:00, not 2001-02-03T04:05:06Z"},
        {"[{\"file\": \"A.P2\", \"title_hex\": \"41\"}]",
         "line 1: \"title_hex\": takes the field's 30 bytes as 60 hex digits, not 41"},
    };
    for (const bad_table& c : cases) {
        write("t", c.table);
        const run_result r = set({"--from", "t", "--author", "z"});
        EXPECT_EQ(r.err, "tvsl-set: --from t: " + c.error + "\n") << c.table;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(states(), before) << c.table;
    }
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--from", "t", "A.P2"},
                                                 std::vector<std::string>{"--from", "t", "-r"}}) {
        const run_result r = set(args);
        EXPECT_EQ(r.err, "tvsl-set: --from takes its files from the table: no file name and no -r beside it\n");
        EXPECT_EQ(r.status, 1);
    }
}

// A name goes to the system as a C string and a text to readers that stop
// at a NUL: either would act on less than the record says. Only the bytes
// of a field's hex may hold one.
TEST_F(table_test, a_nul_in_a_name_or_a_text_is_refused_and_the_hex_stores_one_exactly) {
    using namespace std::string_literals;
    put("A.P2", make_pic2({}), 1000000000, 5);
    put("x.txt", "not a picture", 1000000000, 5);
    const std::vector<file_image> before = states();
    struct nul_case {
        bytes table;
        std::string error;
    };
    const nul_case cases[] = {
        {"[{\"file\": \"A.P2\", \"title\": \"x\"},\n{\"file\": \"A.P2\\u0000/../x.txt\", \"title\": \"y\"}]",
         "line 2: \"file\": a name cannot hold U+0000 (NUL)"},
        {"[{\"file\": \"A.P2\",\n \"title\": \"ab\\u0000cd\"}]",
         "line 2: \"title\": a text cannot hold U+0000 (NUL); give the field's bytes in title_hex"},
        {"[{\"file\": \"A.P2\", \"author\": \"\\u0000\"}]",
         "line 1: \"author\": a text cannot hold U+0000 (NUL); give the field's bytes in author_hex"},
        {"file,title\nA.P2,x\n\"A.P2\0/../x.txt\",y\n"s, "line 3: \"file\": a name cannot hold U+0000 (NUL)"},
        {"file,title\nA.P2,x\nA.P2\0,y\n"s, "line 3: \"file\": a name cannot hold U+0000 (NUL)"},
        {"file,subtitle\nA.P2,ab\0cd\n"s,
         "line 2: \"subtitle\": a text cannot hold U+0000 (NUL); give the field's bytes in subtitle_hex"},
        {"file_hex,title\n" + hex("A.P2") + ",x\n" + hex("A.P2"s + '\0' + "/../x.txt") + ",y\n",
         "line 3: \"file_hex\": a name cannot hold the byte 00"},
        // The text is used when it differs from what the bytes beside it show.
        {"[{\"file\": \"A.P2\", \"title\": \"a\\u0000b\", \"title_hex\": \"" + hex(bytes(30, ' ')) + "\"}]",
         "line 1: \"title\": a text cannot hold U+0000 (NUL); give the field's bytes in title_hex"},
    };
    for (const nul_case& c : cases) {
        write("t", c.table);
        const run_result r = set({"--from", "t"});
        EXPECT_EQ(r.err, "tvsl-set: --from t: " + c.error + "\n") << c.table;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(states(), before) << c.table;
    }
    // A NUL inside a field, given as its bytes, with the text tvsl-info
    // shows for them beside it (in JSON, as \u0000) or with none.
    const bytes title = "ab"s + '\0' + "cd" + bytes(25, ' ');
    const bytes subtitle = "s"s + '\0' + "t" + bytes(5, ' ');
    write("t", "[{\"file\": \"A.P2\", \"title\": \"ab\\u0000cd\", \"title_hex\": \"" + hex(title) +
                   "\", \"subtitle_hex\": \"" + hex(subtitle) + "\"}]");
    const run_result r = set({"--from", "t"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "tvsl-set: 1 file edited\n");
    EXPECT_EQ(r.status, 0);
    header_fields a;
    a.title = title;
    a.subtitle = subtitle;
    EXPECT_EQ(read("A.P2"), make_pic2(a));
    EXPECT_EQ(read("x.txt"), "not a picture");
}

// What a spreadsheet or a hand edit can leave that looks right and is not:
// a byte-order mark saved inside a column's name, a JSON object where the
// array of records belongs.
TEST_F(table_test, a_name_that_hides_a_character_and_a_json_object_are_refused_as_they_are) {
    put("A.P2", make_pic2({}), 1000000000, 5);
    const std::vector<file_image> before = states();
    struct look_alike {
        bytes table;
        std::string error;
    };
    const look_alike cases[] = {
        {"\xEF\xBB\xBF\xEF\xBB\xBF" "file,title\r\nA.P2,x\r\n",
         "line 1: \"\\xef\\xbb\\xbf" "file\": no field of tvsl-info's tables (tvsl-set --help, --from)"},
        {"file,\xEF\xBB\xBF" "title\nA.P2,x\n",
         "line 1: \"\\xef\\xbb\\xbf" "title\": no field of tvsl-info's tables (tvsl-set --help, --from)"},
        {"[{\"file\": \"A.P2\", \"ti\\u200btle\": \"x\"}]",
         "line 1: \"ti\\xe2\\x80\\x8btle\": no field of tvsl-info's tables (tvsl-set --help, --from)"},
        {"\n{\"file\": \"A.P2\", \"title\": \"x\"}\n", "line 2: a JSON table is an array of records in [ ], not an object"},
        {"7\n", "line 1: a JSON table is an array of records in [ ], not a number"},
    };
    for (const std::string locale : {"LC_ALL=C", "LC_ALL=C.UTF-8"}) {
        for (const look_alike& c : cases) {
            write("t", c.table);
            run_options options;
            options.program = TVSL_SET_BINARY;
            options.args = {"--from", "t"};
            options.env = {locale};
            const run_result r = run(options);
            EXPECT_EQ(r.err, "tvsl-set: --from t: " + c.error + "\n") << c.table << locale;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(states(), before) << c.table;
        }
    }
}

// A table is bounded only by memory: one that does not fit, read to its
// end from a writer that never stops or held as its records, ends the run
// with one line and 1 before any file is touched, never with an abort.
TEST_F(table_test, a_table_that_does_not_fit_in_memory_is_an_error_and_touches_nothing) {
    if (address_sanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
    if (std::system("command -v prlimit >/dev/null 2>&1") != 0) GTEST_SKIP() << "prlimit is not installed";
    put("A.P2", make_pic2({}), 1000000000, 5);
    const std::vector<file_image> before = states();
    const char* const writers[] = {
        "{ echo '['; yes '{\"file\": \"A.P2\", \"work_number\": 1},'; }",
        "{ echo file,work_number; yes A.P2,1; }",
        // 31 MB that are read whole, with records that do not fit.
        "{ echo file,work_number; yes A.P2,1 | head -n 4500000; }",
    };
    for (const char* writer : writers) {
        for (const char* dry_run : {"", "--dry-run"}) {
            run_options options;
            options.program = "/bin/bash";
            options.args = {"-c", std::string(writer) + " | exec prlimit --as=209715200 \"$0\" --from - $1",
                            TVSL_SET_BINARY, dry_run};
            const run_result r = run(options);
            EXPECT_EQ(r.err, "tvsl-set: out of memory\n") << writer;
            EXPECT_EQ(r.out, "") << writer;
            EXPECT_EQ(r.status, 1) << writer;
            EXPECT_EQ(states(), before) << writer;
        }
    }
}

TEST_F(table_test, a_record_naming_a_missing_file_fails_alone) {
    put("A.P2", make_pic2({}), 1000000000, 5);
    put("C.P2", make_pic2({}), 1000000000, 5);
    write("t", "file,work_number\nA.P2,1\ngone.P2,2\nC.P2,3\n");
    const run_result r = set({"--from", "t"});
    EXPECT_EQ(r.err, "tvsl-set: gone.P2: no such file\n");
    EXPECT_EQ(r.out, "tvsl-set: 2 files edited, 1 failed\n");
    EXPECT_EQ(r.status, 2);
    header_fields one, three;
    one.work_number = 1;
    three.work_number = 3;
    EXPECT_EQ(read("A.P2"), make_pic2(one));
    EXPECT_EQ(read("C.P2"), make_pic2(three));
}

// ---- Workbooks --------------------------------------------------------------

bool have_openpyxl() { return std::system("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null") == 0; }
bool have_calc() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

// Texts that a spreadsheet takes for a formula, a fraction or a date, a
// time, a negative number, a percentage, a number with its zeros dropped
// and a number in scientific notation, by an author whose hex is all digits.
const char* const converted_titles[] = {"=1+1", "1/2", "12:30", "(5)", "5%", "0012", "1E5"};

class workbook_test : public table_test {
protected:
    // A python3 script with openpyxl, given the arguments after it.
    void python(const std::string& script, const std::vector<std::string>& args = {}) {
        write("script.py", script);
        std::string command = "cd " + dir + " && /usr/bin/python3 script.py";
        for (const std::string& arg : args) command += " '" + arg + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << script;
    }

    // LibreOffice Calc opens the file and saves it as `format` into
    // calc/, as a user's File > Save As would, with a profile of its own.
    void calc_saves(const std::string& name, const std::string& format) {
        const std::string command = "cd " + dir + " && HOME=" + dir + "/home soffice --headless --convert-to " +
                                    format + " --outdir calc " + name + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    void make_spreadsheet_collection() {
        make_collection();
        for (std::size_t i = 0; i < std::size(converted_titles); ++i) {
            header_fields fields;
            fields.author = "tester";
            fields.title = converted_titles[i];
            put("conv" + std::to_string(i) + ".P2", make_pic2(fields), 1100000000 + static_cast<long>(i), 250);
        }
    }
};

TEST_F(workbook_test, a_collection_saved_by_calc_goes_back_in_unchanged_and_one_edited_cell_changes_its_field_alone) {
    if (!have_openpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    if (!have_calc()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    make_spreadsheet_collection();
    const std::vector<file_image> before = states();
    write("t.xlsx", table_of("--xlsx"));
    calc_saves("t.xlsx", "xlsx");
    const run_result dry = set({"--dry-run", "--from", "calc/t.xlsx"});
    EXPECT_EQ(dry.err, "");
    EXPECT_TRUE(dry.out.ends_with("tvsl-set: would edit 0 files, 15 unchanged\n")) << dry.out;
    EXPECT_EQ(dry.out.find(": would change"), bytes::npos) << dry.out;
    EXPECT_EQ(dry.status, 0);
    const run_result r = set({"--from", "calc/t.xlsx"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "tvsl-set: 0 files edited, 15 unchanged\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(states(), before);

    // One title edited in the saved workbook, saved by Calc once more.
    python("import sys, openpyxl\n"
           "wb = openpyxl.load_workbook(sys.argv[1])\n"
           "ws = wb.active\n"
           "names = [c.value for c in ws[1]]\n"
           "for row in ws.iter_rows(min_row=2):\n"
           "    if row[names.index('file')].value == 'conv1.P2': row[names.index('title')].value = '3/4'\n"
           "wb.save('edited.xlsx')\n",
           {"calc/t.xlsx"});
    calc_saves("edited.xlsx", "xlsx");
    std::vector<file_image> expected = before;
    const std::size_t edited = 9;
    ASSERT_EQ(names[edited], "conv1.P2");
    expected[edited].content = with_field(expected[edited].content, 32, padded("3/4", 30));
    const run_result again = set({"--from", "calc/edited.xlsx"});
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again.out, "tvsl-set: 1 file edited, 14 unchanged\n");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(states(), expected);
}

// Written by openpyxl as a user's script would: some of the columns, in
// any order, a number typed in, a line break in a cell, an empty row.
TEST_F(workbook_test, a_workbook_of_some_columns_with_a_typed_number_sets_those_fields) {
    if (!have_openpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    put("A.P2", make_pic2({}), 1000000000, 5);
    put("B.P2", make_pic2({}), 1000000000, 5);
    python("import openpyxl\n"
           "wb = openpyxl.Workbook()\n"
           "ws = wb.active\n"
           "ws.append(['title', 'work_number', 'file'])\n"
           "ws.append(['two\\nlines', 4242, 'A.P2'])\n"
           "ws.append([])\n"
           "ws.append(['=1+1', None, 'B.P2'])\n"
           "ws['A4'].data_type = 's'\n"
           "wb.save('t.xlsx')\n");
    const run_result r = set({"--from", "t.xlsx"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "tvsl-set: 2 files edited\n");
    EXPECT_EQ(r.status, 0);
    header_fields a;
    a.title = "two\nlines";
    a.work_number = 4242;
    EXPECT_EQ(read("A.P2"), make_pic2(a));
    header_fields b;
    b.title = "=1+1";
    EXPECT_EQ(read("B.P2"), make_pic2(b));

    // Two columns, file and title, through standard input.
    python("import openpyxl\n"
           "wb = openpyxl.Workbook()\n"
           "ws = wb.active\n"
           "ws.append(['file', 'title'])\n"
           "ws.append(['A.P2', 'Sunset'])\n"
           "wb.save('two.xlsx')\n");
    const run_result piped = set({.args = {"--from", "-"}, .input = read("two.xlsx")});
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.out, "tvsl-set: 1 file edited\n");
    a.title = "Sunset";
    EXPECT_EQ(read("A.P2"), make_pic2(a));
}

TEST_F(workbook_test, every_cell_a_workbook_cannot_give_is_named_and_nothing_is_touched) {
    if (!have_openpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    put("A.P2", make_pic2({}), 1000000000, 5);
    put("B.P2", make_pic2({}), 1000000000, 5);
    const std::vector<file_image> before = states();
    python("import datetime, openpyxl\n"
           "wb = openpyxl.Workbook()\n"
           "ws = wb.active\n"
           "ws.append(['file', 'work_number', 'title', 'titel'])\n"
           "ws.append(['A.P2', 70000, '=1+1', None])\n"
           "ws.append(['B.P2', 'x', datetime.datetime(2027, 1, 10, 12, 0), None, 'extra'])\n"
           "ws.append(['=A2', 3, None, 'y'])\n"
           "ws['C5'] = '#N/A'\n"
           "ws['C5'].data_type = 'e'\n"
           "ws['A5'] = 'A.P2'\n"
           "ws['B6'] = True\n"
           "ws['A6'] = 'B.P2'\n"
           "wb.save('t.xlsx')\n");
    const run_result r = set({"--from", "t.xlsx", "--dry-run"});
    EXPECT_EQ(r.err,
              "tvsl-set: --from t.xlsx: D1 (titel): no field of tvsl-info's tables (tvsl-set --help, --from)\n"
              "tvsl-set: --from t.xlsx: C2 (title): a formula\n"
              "tvsl-set: --from t.xlsx: B2 (work_number): takes a whole number from 0 to 65535, not 70000\n"
              "tvsl-set: --from t.xlsx: C3 (title): a date\n"
              "tvsl-set: --from t.xlsx: E3: a value in a column that the first row does not name\n"
              "tvsl-set: --from t.xlsx: B3 (work_number): takes a whole number from 0 to 65535, not x\n"
              "tvsl-set: --from t.xlsx: A4 (file): a formula\n"
              "tvsl-set: --from t.xlsx: C5 (title): an error value #N/A\n"
              "tvsl-set: --from t.xlsx: B6 (work_number): takes a whole number from 0 to 65535, not TRUE\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(states(), before);
}

TEST_F(workbook_test, a_zip_bomb_a_truncated_workbook_and_an_empty_sheet_are_refused) {
    if (!have_openpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    put("A.P2", make_pic2({}), 1000000000, 5);
    const std::vector<file_image> before = states();
    python("import openpyxl, zipfile\n"
           "wb = openpyxl.Workbook()\n"
           "ws = wb.active\n"
           "ws.append(['file', 'title'])\n"
           "ws.append(['A.P2', 'x'])\n"
           "wb.save('t.xlsx')\n"
           "openpyxl.Workbook().save('empty.xlsx')\n"
           // The sheet's part inflates to 300 MiB of blanks from a few hundred kilobytes.
           "with zipfile.ZipFile('t.xlsx') as z, zipfile.ZipFile('bomb.xlsx', 'w', zipfile.ZIP_DEFLATED) as out:\n"
           "    for item in z.infolist():\n"
           "        if item.filename != 'xl/worksheets/sheet1.xml':\n"
           "            out.writestr(item, z.read(item))\n"
           "            continue\n"
           "        with out.open('xl/worksheets/sheet1.xml', 'w') as sheet:\n"
           "            for _ in range(300): sheet.write(b' ' * (1 << 20))\n");
    const bytes whole = read("t.xlsx");
    write("cut.xlsx", whole.substr(0, whole.size() / 2));
    struct bad_book {
        const char* name;
        const char* error;
    };
    const bad_book cases[] = {
        {"bomb.xlsx", "tvsl-set: --from bomb.xlsx: not a workbook: xl/worksheets/sheet1.xml: inflates past the bound of "
                      "256 MiB for one part"},
        {"cut.xlsx", "tvsl-set: --from cut.xlsx: not a workbook: a truncated zip archive"},
        {"empty.xlsx", "tvsl-set: --from empty.xlsx: the first sheet of the workbook is empty"},
    };
    for (const bad_book& c : cases) {
        const run_result r = set({"--from", c.name});
        EXPECT_EQ(r.err, std::string(c.error) + "\n") << c.name;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(states(), before) << c.name;
    }
}

// What Calc makes of tvsl-info's CSV when it opens it with its default
// import and saves it again: the hex of an author such as "tester" comes
// back in scientific notation, and so does a title's that holds no hex
// letter ("(5)", "5%", "0012", "1E5"). Every line is named, not only the
// first.
TEST_F(workbook_test, a_csv_saved_again_by_calc_is_refused_with_every_bad_line_named) {
    if (!have_calc()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    for (std::size_t i = 0; i < std::size(converted_titles); ++i) {
        header_fields fields;
        fields.author = "tester";
        fields.title = converted_titles[i];
        put("conv" + std::to_string(i) + ".P2", make_pic2(fields), 1100000000, 250);
    }
    const std::vector<file_image> before = states();
    write("t.csv", table_of("--csv"));
    calc_saves("t.csv", "csv");
    const run_result r = set({"--from", "calc/t.csv"});
    const char* const title_hex_as_calc_saves_it[] = {nullptr, nullptr, nullptr, "2.83529202020202E+059",
                                                      "3.52520202020202E+059", "3.03031322020202E+059",
                                                      "3.14535202020202E+059"};
    std::string expected;
    for (int i = 0; i < 7; ++i) {
        const std::string at = "tvsl-set: --from calc/t.csv: line " + std::to_string(i + 2) + ": ";
        expected += at + "\"author_hex\": takes the field's 18 bytes as 36 hex digits, not 7.46573746572202E+035\n";
        if (const char* hex = title_hex_as_calc_saves_it[i])
            expected += at + "\"title_hex\": takes the field's 30 bytes as 60 hex digits, not " + hex + "\n";
    }
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(states(), before);
}

// The apostrophe tvsl-info --csv puts before a cell that a spreadsheet
// would take for a formula, and before one that starts with an apostrophe,
// is taken off again; Calc keeps it when it saves the CSV.
TEST_F(table_test, a_csv_cells_leading_apostrophe_is_taken_off) {
    const char* const titles[] = {"=1+1", "+1", "-1", "@x", "\tx", "\rx", "'quoted'", "plain"};
    std::string table = "file,title\r\n";
    std::vector<file_image> expected;
    for (std::size_t i = 0; i < std::size(titles); ++i) {
        const std::string name = "F" + std::to_string(i) + ".P2";
        put(name, make_pic2({}), 1000000000, 5);
        header_fields fields;
        fields.title = titles[i];
        expected.push_back({make_pic2(fields), 1000000000, 5});
        const std::string cell = std::string(titles[i]) == "plain" ? "plain" : "'" + std::string(titles[i]);
        table += name + ",\"" + cell + "\"\r\n";
    }
    write("t.csv", table);
    const run_result r = set({"--from", "t.csv", "--file-date", "keep"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "tvsl-set: 8 files edited\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(states(), expected);
    // Through JSON the apostrophe is the text's own.
    write("t.json", "[{\"file\": \"F7.P2\", \"title\": \"'x\"}]");
    ASSERT_EQ(set({"--from", "t.json"}).status, 0);
    header_fields apostrophe;
    apostrophe.title = "'x";
    EXPECT_EQ(read("F7.P2"), make_pic2(apostrophe));
}

TEST_F(table_test, a_table_with_many_bad_values_names_twenty_then_how_many_more) {
    put("A.P2", make_pic2({}), 1000000000, 5);
    const std::vector<file_image> before = states();
    std::string table = "file,work_number,aspect_x,aspect_y\n";
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        table += "A.P2,70000,x,1\n";
        const std::string at = "tvsl-set: --from t: line " + std::to_string(i + 2) + ": ";
        if (i < 10) {
            expected += at + "\"work_number\": takes a whole number from 0 to 65535, not 70000\n" + at +
                        "\"aspect_x\": takes a whole number from 0 to 65535, not x\n";
        }
    }
    write("t", table);
    const run_result r = set({"--from", "t"});
    EXPECT_EQ(r.err, expected + "tvsl-set: --from t: and 20 more\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(states(), before);
}

}  // namespace
}  // namespace tvsl_test
