/*
 * Feeds JSON, CSV and workbook bytes to the table reader and compares what comes back with what
 * each case spells out. Successful results are flattened by shown() into one string holding keys,
 * values, kinds and positions, so a single comparison covers a whole table; failures are compared
 * by their full message. The two expect helpers hand the reader a vector that already holds a
 * record, so leftovers from an earlier call would show up as a mismatch. Cases that need exact
 * bytes, generated tables, the header columns or a record sink call the reader themselves.
 */
#include "records/table_read.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// A text as the cases write it: line ends and quotes escaped.
void append_shown(const std::string& text, std::string& out) {
    for (const char c : text) {
        if (c == '\n') {
            out.append("\\n");
        } else if (c == '\r') {
            out.append("\\r");
        } else if (c == '"' || c == '\\') {
            // A quote inside a value gets a backslash, so it can't be taken for the quote that
            // ends the value: say "hi" is shown as say \"hi\".
            out.push_back('\\');
            out.push_back(c);
        } else {
            // Everything else goes through byte by byte, so UTF-8 text stays readable in the cases
            // and a tab or a NUL appears raw.
            out.push_back(c);
        }
    }
}

// The records in one line: "{LINE key="text"@LINE key=#number@LINE key=?true@LINE}" a record.
std::string shown(const std::vector<table_record>& records) {
    std::string out;
    for (const table_record& record : records) {
        out.push_back('{');
        out.append(std::to_string(record.line));
        for (const table_value& value : record.values) {
            out.push_back(' ');
            append_shown(value.key, out);
            out.push_back('=');
            // Numbers and booleans are shown by their text, not by a computed value, so the cases
            // also pin the spelling: 1E5, -0 and 12.50 must come back exactly as they were
            // written.
            switch (value.kind) {
                case table_value_kind::string:
                    out.push_back('"');
                    append_shown(value.text, out);
                    out.push_back('"');
                    break;
                case table_value_kind::number: out.append("#").append(value.text); break;
                case table_value_kind::boolean: out.append("?").append(value.text); break;
                // A refused cell carries a description in its text, so a formula cell in row 5,
                // column 0 is shown as !a formula@5:0.
                case table_value_kind::refused: out.append("!").append(value.text); break;
            }
            out.push_back('@');
            out.append(std::to_string(value.line));
            // A negative column means the value has none, and nothing is added. The JSON and CSV
            // cases expect a bare @2, so they also check that the reader leaves the column
            // negative there; workbook cells give @2:0.
            if (value.column >= 0) out.append(":").append(std::to_string(value.column));
        }
        out.append("}");
    }
    return out;
}

// The expected records use the notation of shown(), and an empty string stands for no records at
// all. An input given as a plain literal ends at its first NUL, so a case that needs one inside
// must build its string another way.
struct good_case {
    std::string input;
    std::string records;
};

void expect_good(const std::vector<good_case>& cases) {
    for (const good_case& c : cases) {
        std::vector<table_record> records{{99, {}}};
        std::string problem = "left from before";
        // EXPECT rather than ASSERT, so one failing case doesn't hide those after it; the input is
        // printed because the loop gives no other hint of which case failed.
        EXPECT_TRUE(read_table(c.input, records, problem)) << c.input << "\n" << problem;
        EXPECT_EQ(problem, "") << c.input;
        EXPECT_EQ(shown(records), c.records) << c.input;
    }
}

// The problem is the entire message, with its line number and key, so changing a word in the
// reader's messages breaks these cases.
struct bad_case {
    std::string input;
    std::string problem;
};

void expect_bad(const std::vector<bad_case>& cases) {
    for (const bad_case& c : cases) {
        // After a failure the vector must be empty, even when good records came before the fault:
        // [{"a": 1} followed by {"b": 2} without a comma fails only after the first record was
        // complete.
        std::vector<table_record> records{{99, {}}};
        std::string problem;
        EXPECT_FALSE(read_table(c.input, records, problem)) << c.input;
        EXPECT_EQ(problem, c.problem) << c.input;
        EXPECT_TRUE(records.empty()) << c.input;
    }
}

// The UTF-8 byte-order mark. One at the very start of a table is skipped; a second one right after
// it belongs to the first name.
const std::string bom = "\xEF\xBB\xBF";

TEST(table_read, reads_json_tables) {
    expect_good({
        {"[]", ""},
        {bom + " \r\n\t[ \r\n ]\r\n\n", ""},
        {bom + R"([{"file": "A.P2", "work_number": 3, "palette": true}])",
         R"({1 file="A.P2"@1 work_number=#3@1 palette=?true@1})"},
        {"[\n{\"file\": \"a\",\n \"title\": null,\n \"x\": -0.5e+10}\n,\n{}\r\n]\n",
         R"({2 file="a"@2 x=#-0.5e+10@4}{6})"},
        {"[{\"n\": 0, \"m\": -0, \"e\": 1E5, \"f\": 1e-5, \"k\": 12.50, \"z\": false}]",
         "{1 n=#0@1 m=#-0@1 e=#1E5@1 f=#1e-5@1 k=#12.50@1 z=?false@1}"},
        {"[{\"a\"\n:\n\"x\"\n}]", R"({1 a="x"@3})"},
        {"[{\"題名\": \"見本の絵\", \"\": \"\"}]", R"({1 題名="見本の絵"@1 =""@1})"},
        {"[{\"a\": null}, {\"a\": null, \"b\": null}]", "{1}{1}"},
    });
}

TEST(table_read, decodes_json_escapes_and_surrogate_pairs) {
    std::vector<table_record> records;
    std::string problem;
    ASSERT_TRUE(read_table(R"([{"ti\u0074le": "\" \\ \/ \b \f \n \r \t \u0041\u00e9\u3042\uD83D\uDE00\u0000!"}])",
                           records, problem))
        << problem;
    // ASSERT here, because the lines below index into the vectors and must not run when these are
    // empty.
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].values.size(), 1u);
    EXPECT_EQ(records[0].values[0].key, "title");
    // The s suffix makes a string with its full length. As a plain literal the expected text would
    // end at the \0 and lose the exclamation mark after it.
    EXPECT_EQ(records[0].values[0].text, "\" \\ / \b \f \n \r \t A\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80\0!"s);
}

TEST(table_read, reads_csv_tables) {
    expect_good({
        {"file,title\r\n", ""},
        {"file,title", ""},
        {bom + "file\r\nA.P2\r\n", R"({2 file="A.P2"@2})"},
        {"file,title\r\nA.P2,Spring\r\nB.P2,\r\n", R"({2 file="A.P2"@2 title="Spring"@2}{3 file="B.P2"@3})"},
        // LF and CRLF mixed, empty lines between the rows and at the end, no last line end.
        {"file,title\n\nA.P2,x\r\n\r\nB.P2,y", R"({3 file="A.P2"@3 title="x"@3}{5 file="B.P2"@5 title="y"@5})"},
        {"file\r\nA.P2\r\n\r\n\n\r\n", R"({2 file="A.P2"@2})"},
        {"\r\n\nfile\r\nA.P2\r\n", R"({4 file="A.P2"@4})"},
        {"\"file\",\"ti,tle\"\r\n\"a,b.P2\",\"say \"\"hi\"\"\"\r\n", R"({2 file="a,b.P2"@2 ti,tle="say \"hi\""@2})"},
        // A quoted empty cell is as absent as an empty one; blanks are text.
        {"a,b,c\r\n\"\", x ,\r\n", R"({2 b=" x "@2})"},
        {"a,b\r\n,\r\n", "{2}"},
        {"題名,作者\r\n見本,誰か\r\n", R"({2 題名="見本"@2 作者="誰か"@2})"},
        {"a,b\r\n[x],{y}\r\n", R"({2 a="[x]"@2 b="{y}"@2})"},
    });
}

// The writer's apostrophe before what a spreadsheet takes for a formula,
// or before an apostrophe, is taken off; one only, quoted or not.
TEST(table_read, takes_one_leading_apostrophe_off_a_csv_cell) {
    // Only the first character is looked at, so it's keeps its apostrophe and ''quoted' loses one
    // of three. A cell that is just an apostrophe becomes empty once it is taken off, and then
    // counts as absent like any empty cell.
    expect_good({
        {"file,title\r\nA.P2,'=1+1\r\n", R"({2 file="A.P2"@2 title="=1+1"@2})"},
        {"file,title\r\nA.P2,\"'-1, or so\"\r\n", R"({2 file="A.P2"@2 title="-1, or so"@2})"},
        {"file,title\r\nA.P2,''quoted'\r\n", R"({2 file="A.P2"@2 title="'quoted'"@2})"},
        {"file,title\r\nA.P2,it's\r\n", R"({2 file="A.P2"@2 title="it's"@2})"},
        {"file,title\r\nA.P2,'\r\n", R"({2 file="A.P2"@2})"},
    });
    // A JSON text keeps its own.
    expect_good({{R"([{"title": "'x"}])", R"({1 title="'x"@1})"}});
}

// Binary mode keeps the bytes as they are on platforms that translate line ends in text mode. A
// file that can't be opened gives an empty string, which the reader refuses as an empty table, so
// the tests fail instead of passing over it.
std::string workbook_file(const std::string& name) {
    std::ifstream in(std::string(TVSL_WORKBOOK_DATA) + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The workbooks that spreadsheets saved (tests/data/workbooks/README.md):
// the first row names the columns, in any order; a cell that holds no
// value is kept as refused, with what it holds, at its row and column.
TEST(table_read, reads_a_workbooks_first_sheet_as_a_table) {
    // Positions are row:column with rows counted from 1 and columns from 0, so the first cell
    // under the header is @2:0. Row 7 has an empty title and shows its name alone. The order of
    // values follows the columns of the sheet, title before name.
    expect_good({
        {workbook_file("openpyxl_typed.xlsx"),
         "{2 title=\"Sunset\"@2:0 name=\"A.P2\"@2:1}{3 title=#4242@3:0 name=\"B.P2\"@3:1}"
         "{4 title=?TRUE@4:0 name=\"C.P2\"@4:1}{5 title=!a formula@5:0 name=\"D.P2\"@5:1}"
         "{6 title=!a date@6:0 name=\"E.P2\"@6:1}{7 name=\"F.P2\"@7:1}{8 title=\"two\\nlines\"@8:0 name=\"G.P2\"@8:1}"
         "{9 title=#1.5@9:0 name=\"H.P2\"@9:1}"},
    });
    std::vector<table_record> records;
    std::vector<table_value> columns;
    std::string problem;
    ASSERT_TRUE(read_table(workbook_file("calc_resaved.xlsx"), records, problem, &columns)) << problem;
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[2].key, "hex");
    EXPECT_EQ(columns[2].column, 2);
    EXPECT_EQ(columns[2].line, 1);
    const std::string whole = workbook_file("tvsl_written.xlsx");
    // A zip archive keeps its directory at the end, so half of the file has lost it. The four
    // bytes PK 03 04 alone are enough for the input to be taken as a workbook instead of a CSV
    // with an odd header.
    expect_bad({
        {whole.substr(0, whole.size() / 2), "not a workbook: a truncated zip archive"},
        {"PK\x03\x04", "not a workbook: a truncated zip archive"},
    });
}

TEST(table_read, counts_the_lines_inside_quoted_csv_fields) {
    expect_good({
        {"file,title,author\r\nA.P2,\"one\r\ntwo\nthree\",me\r\nB.P2,x,y\r\n",
         R"({2 file="A.P2"@2 title="one\r\ntwo\nthree"@2 author="me"@4}{5 file="B.P2"@5 title="x"@5 author="y"@5})"},
        {"\"fi\nle\",b\r\n\"\n\",\"\r\n\"\n", R"({3 fi\nle="\n"@3 b="\r\n"@4})"},
        {"a\r\n\"x\r\n\"", R"({2 a="x\r\n"@2})"},
    });
    // The line reported depends on the fault: a wrong number of fields gives the line where the
    // row starts, text after a closing quote gives the line of that text, and an unclosed field
    // gives the line of its opening quote, not the end of the table.
    expect_bad({
        {"a,b\r\n\"1\n2\n3\",x\r\ny\r\n", "line 5: 1 field where the header has 2"},
        {"a\r\n\"x\ny\"z", "line 3: \"a\": text after the closing quote of a field"},
        {"a,b\r\n1,\"x\n\ny\n", "line 2: \"b\": a field in quotes is not closed before the end of the table"},
    });
}

TEST(table_read, json_and_csv_give_the_same_records) {
    const std::string json =
        "[\n"
        R"({"file": "A.P2", "title": "Spring, \"sea\"", "work_number": 3, "palette": true},)"
        "\n"
        R"({"file": "B.P2", "title": null, "work_number": null, "author": "line one\r\nline two"})"
        "\n]\n";
    const std::string csv =
        "file,title,work_number,palette,author\r\n"
        "A.P2,\"Spring, \"\"sea\"\"\",3,true,\r\n"
        "B.P2,,,,\"line one\r\nline two\"\r\n";
    std::vector<table_record> from_json;
    std::vector<table_record> from_csv;
    std::string problem;
    ASSERT_TRUE(read_table(json, from_json, problem)) << problem;
    ASSERT_TRUE(read_table(csv, from_csv, problem)) << problem;
    for (table_record& record : from_json) {
        // CSV cells are all strings, so the JSON kinds are levelled before comparing; the texts 3
        // and true are spelled alike in both. A JSON null and an empty cell need no such step,
        // since neither leaves a value.
        for (table_value& value : record.values) value.kind = table_value_kind::string;
    }
    EXPECT_EQ(shown(from_json), shown(from_csv));
    // Equality alone would also hold if both readers were wrong in the same way, so one side is
    // checked against the written-out result too.
    EXPECT_EQ(shown(from_csv), R"({2 file="A.P2"@2 title="Spring, \"sea\""@2 work_number="3"@2 palette="true"@2})"
                               R"({3 file="B.P2"@3 author="line one\r\nline two"@3})");
}

TEST(table_read, names_the_line_of_what_is_no_table) {
    // The line is that of the first bad byte. The cases cover a byte that can't occur in UTF-8
    // (FF), an overlong form (C0 AF), an encoded surrogate (ED A0 80) and sequences cut short at
    // the end, one of them two thirds of a byte-order mark. A table of blanks alone has no line to
    // name.
    expect_bad({
        {"", "the table is empty"},
        {bom + " \r\n\t\n", "the table is empty"},
        {"a\r\nb\xFF\r\n", "line 2: bytes that are not UTF-8 (save the table as UTF-8)"},
        {"a\r\n\r\n\xC0\xAF\r\n", "line 3: bytes that are not UTF-8 (save the table as UTF-8)"},
        {"[\n\n{\"a\": \"\xED\xA0\x80\"}]", "line 3: bytes that are not UTF-8 (save the table as UTF-8)"},
        {"a\nb\xE3\x81", "line 2: bytes that are not UTF-8 (save the table as UTF-8)"},
        {"\xEF\xBB", "line 1: bytes that are not UTF-8 (save the table as UTF-8)"},
    });
}

TEST(table_read, refuses_what_is_no_json_table) {
    expect_bad({
        {"[", "line 1: the table ends before its closing ]"},
        {"[\n{\"a\": 1}\n", "line 3: the table ends before its closing ]"},
        {"[{\"a\": 1}] x", "line 1: text after the end of the table"},
        {"[]\n[]", "line 2: text after the end of the table"},
        {"[1]", "line 1: a record must be an object in { }"},
        {"[\"a\"]", "line 1: a record must be an object in { }"},
        {"[,{}]", "line 1: a record must be an object in { }"},
        {"[{},\n]", "line 2: a comma before the closing ]"},
        {"[{\"a\": 1,}]", "line 1: a comma before the closing }"},
        {"[{a: 1}]", "line 1: expected a key in double quotes"},
        {"[{'a': 1}]", "line 1: expected a key in double quotes"},
        {"[{\"a\" 1}]", "line 1: \"a\": expected a colon after the key"},
        {"[{\"a\": 1 \"b\": 2}]", "line 1: \"a\": expected a comma or } after the value"},
        {"[{\"a\": 1}\n{\"b\": 2}]", "line 2: expected a comma or ] after a record"},
        {"[{", "line 1: the table ends inside a record"},
        {"[{\"a\"", "line 1: the table ends inside a record"},
        {"[{\"a\":\n", "line 2: the table ends inside a record"},
        {"[{\"a\": 1", "line 1: the table ends inside a record"},
        {"[{\"a\": {\"b\": 1}}]", "line 1: \"a\": a value cannot be an object"},
        {"[{\"a\": [1]}]", "line 1: \"a\": a value cannot be an array"},
        {"[{\"a\": 1,\n \"a\": 2}]", "line 2: \"a\": given twice in one record"},
        {"[{\"a\": null, \"a\": 1}]", "line 1: \"a\": given twice in one record"},
        {"[{\"a\": 1, \"\\u0061\": null}]", "line 1: \"a\": given twice in one record"},
        {"[{\"a\\u001b\\u0085\": 1, \"a\\u001b\\u0085\": 2}]",
         "line 1: \"a\\x1b\\xc2\\x85\": given twice in one record"},
    });
}

// A JSON object, or a lone number or word, is a JSON text but no table:
// said so, not read as a CSV whose header makes no sense.
TEST(table_read, refuses_a_json_value_that_is_no_array) {
    const std::string array = "a JSON table is an array of records in [ ], not ";
    expect_bad({
        {"{\"file\": \"a.P2\", \"title\": \"x\"}", "line 1: " + array + "an object"},
        {"\xEF\xBB\xBF\r\n\n  {\"file\": \"a.P2\"}\n", "line 3: " + array + "an object"},
        {"{", "line 1: " + array + "an object"},
        {"42", "line 1: " + array + "a number"},
        {" -1.5e3 \n", "line 1: " + array + "a number"},
        {"\ntrue\n", "line 2: " + array + "a lone true, false or null"},
        {"null", "line 1: " + array + "a lone true, false or null"},
    });
    // A CSV whose header starts as a number or a word would is still a CSV.
    expect_good({
        {"1,2\nx,y\n", "{2 1=\"x\"@2 2=\"y\"@2}"},
        {"true\nx\n", "{2 true=\"x\"@2}"},
        {"nulls\nx\n", "{2 nulls=\"x\"@2}"},
    });
}

// A byte-order mark a spreadsheet left inside a name, and other characters
// that show nothing, are escaped where the name is shown.
TEST(table_read, shows_what_is_invisible_in_a_key_escaped) {
    // The first mark is dropped as the table's own and the second stays in the name, so both
    // columns are called mark + a and clash. The literals are split before the a because it is a
    // hex digit and would be drawn into the \xBF escape.
    expect_bad({
        {"\xEF\xBB\xBF\xEF\xBB\xBF" "a,\xEF\xBB\xBF" "a\n", "line 1: two columns are named \"\\xef\\xbb\\xbfa\""},
        {"a\xE2\x80\x8B,a\xE2\x80\x8B\n", "line 1: two columns are named \"a\\xe2\\x80\\x8b\""},
        {"[{\"\\u202eb\": 1, \"\\u202eb\": 2}]", "line 1: \"\\xe2\\x80\\xaeb\": given twice in one record"},
    });
}

TEST(table_read, refuses_what_is_no_json_value) {
    const std::string number = "line 1: \"n\": not a valid JSON number";
    const std::string value =
        "line 1: \"n\": not a JSON value (a text in double quotes, a number, true, false or null)";
    std::vector<bad_case> cases;
    // The first character picks the message: a digit, a sign or a dot starts a number, so
    // -Infinity and +1 are bad numbers, while Infinity is no value at all.
    for (const char* literal : {"01", "-01", "1.", ".5", "-", "1e", "1e+", "0x1", "1.5.2", "-Infinity", "1_000", "+1"})
        cases.push_back({std::string("[{\"n\": ") + literal + "}]", number});
    // truex and nulls check that a word has to end where it matches, and } that a missing value
    // isn't taken for null.
    for (const char* literal : {"NaN", "Infinity", "True", "nul", "truex", "nulls", "'x'", "}"})
        cases.push_back({std::string("[{\"n\": ") + literal + "}]", value});
    expect_bad(cases);
}

TEST(table_read, refuses_broken_json_texts) {
    const std::string control =
        "a control character (a line end, a tab) inside a text in quotes; "
        "write it as an escape such as \\n";
    const std::string lone = "line 1: \"t\": a \\u surrogate without its pair";
    expect_bad({
        {"[{\"t\": \"x\ty\"}]", "line 1: \"t\": " + control},
        {"[{\"t\": \"x\ny\"}]", "line 1: \"t\": " + control},
        {"[{\"t\x01\": 1}]", "line 1: " + control},
        {"[{\"t\": \"\\x\"}]", "line 1: \"t\": a backslash that starts no JSON escape"},
        {"[{\"t\": \"\\U0041\"}]", "line 1: \"t\": a backslash that starts no JSON escape"},
        {"[{\"t\": \"\\u12\"}]", "line 1: \"t\": \\u must be followed by four hex digits"},
        {"[{\"t\": \"\\u12g4\"}]", "line 1: \"t\": \\u must be followed by four hex digits"},
        {"[{\"t\": \"\\uD83D\\u12\"}]", "line 1: \"t\": \\u must be followed by four hex digits"},
        {"[{\"t\": \"\\uD800\"}]", lone},
        {"[{\"t\": \"\\uDC00\"}]", lone},
        {"[{\"t\": \"\\uD800\\u0041\"}]", lone},
        {"[{\"t\": \"\\uD800\\uD800\"}]", lone},
        {"[{\"t\": \"\\uDE00\\uD83D\"}]", lone},
        {"[{\"t\": \"x", "line 1: \"t\": the table ends inside a text in quotes"},
        {"[{\"t\": \"x\\", "line 1: \"t\": the table ends inside a text in quotes"},
    });
}

TEST(table_read, refuses_what_is_no_csv_table) {
    const std::string quote = "a quote inside a field not in quotes (put the field in quotes and double its quotes)";
    // A fault in a row is named by its column's header, or by a number from 1 where there is no
    // name: in the header itself, or past its last column. For x,y" under the single column a the
    // quote is reported as column 2, before the number of fields is compared.
    expect_bad({
        {",b\r\nx,y\r\n", "line 1: column 1 has no name"},
        {"a,\r\n", "line 1: column 2 has no name"},
        {"a,\"\"\r\n", "line 1: column 2 has no name"},
        {"a,b,\"a\"\r\n", "line 1: two columns are named \"a\""},
        {"a\r\n\"b\nc\",\"b\nc\"\r\n", "line 2: 2 fields where the header has 1"},
        {"\"a\n\",\"a\n\"\r\n", "line 2: two columns are named \"a\\x0a\""},
        {"a,b\r\nx\r\n", "line 2: 1 field where the header has 2"},
        {"a\r\nx,y\r\n", "line 2: 2 fields where the header has 1"},
        {"a,b\r\nx,y\r\n\r\nx,y,\r\n", "line 4: 3 fields where the header has 2"},
        {"a,b\r\nx,say \"hi\"\r\n", "line 2: \"b\": " + quote},
        {"a\r\nx,y\"\r\n", "line 2: column 2: " + quote},
        {"a\"b\r\n", "line 1: column 1: " + quote},
        {"a,b\r\nx,\"hi\" there\r\n", "line 2: \"b\": text after the closing quote of a field"},
        {"a,b\r\nx,\"hi\"\r", "line 2: \"b\": text after the closing quote of a field"},
        {"a,b\r\n\"open\r\nmore\r\n", "line 2: \"a\": a field in quotes is not closed before the end of the table"},
        {"a,b\r\nx,y\rz\r\n", "line 2: \"b\": a carriage return without a line feed, outside quotes"},
        {"a,b\rx,y\r\n", "line 1: column 2: a carriage return without a line feed, outside quotes"},
    });
}

// Past a few keys a record's keys are looked up in a set: a key given again
// is found there too, and so is one given as null before the set was made.
TEST(table_read, finds_a_key_twice_in_a_record_of_many) {
    // The repeated key is taken from the start, from the null entry and from the end of the
    // record. The empty string stands for the case without a repeat, where a new key k100 is added
    // instead.
    for (const std::string& twice : {std::string("k0"), std::string("k3"), std::string("k99"), std::string("")}) {
        std::string json = "[{";
        for (int k = 0; k < 100; ++k) json += "\"k" + std::to_string(k) + "\": " + (k == 3 ? "null" : "1") + ",\n";
        json += "\"" + (twice.empty() ? std::string("k100") : twice) + "\": 2}]";
        std::vector<table_record> records;
        std::string problem;
        if (twice.empty()) {
            ASSERT_TRUE(read_table(json, records, problem)) << problem;
            ASSERT_EQ(records.size(), 1u);
            // 101 keys were given and k3 was null, which leaves 100 values.
            EXPECT_EQ(records[0].values.size(), 100u);
            EXPECT_EQ(records[0].values.back().key, "k100");
            EXPECT_EQ(records[0].values.back().line, 101);
        } else {
            EXPECT_FALSE(read_table(json, records, problem));
            EXPECT_EQ(problem, "line 101: \"" + twice + "\": given twice in one record");
        }
    }
}

TEST(table_read, keeps_the_order_of_many_records) {
    std::string json = "[\n";
    std::string csv = "file,number\r\n";
    for (int k = 0; k < 3000; ++k) {
        // The comma goes before each record but the first, because a comma before the closing
        // bracket is refused.
        json += std::string(k == 0 ? "" : ",\n") + "{\"file\": \"" + std::to_string(k) +
                "\", \"number\": " + std::to_string(k) + "}";
        csv += std::to_string(k) + "," + std::to_string(k) + "\r\n";
    }
    json += "\n]";
    for (const std::string& table : {json, csv}) {
        std::vector<table_record> records;
        std::string problem;
        ASSERT_TRUE(read_table(table, records, problem)) << problem;
        ASSERT_EQ(records.size(), 3000u);
        for (std::size_t k = 0; k < records.size(); ++k) {
            ASSERT_EQ(records[k].line, static_cast<long>(k) + 2);
            ASSERT_EQ(records[k].values.size(), 2u);
            ASSERT_EQ(records[k].values[0].text, std::to_string(k));
            ASSERT_EQ(records[k].values[1].text, std::to_string(k));
        }
    }
}

// A sink that keeps copies sees the records in the room the reader reuses
// from one to the next: records of fewer, more and other keys than the
// one before give the same records as those read one by one.
TEST(table_read, records_read_in_the_room_of_the_one_before_keep_nothing_of_it) {
    const std::string json =
        "[{\"a\": \"a long text of the first record\", \"b\": 1, \"c\": true},\n"
        "{\"c\": \"x\"},\n"
        "{\"a\": null, \"d\": \"\", \"b\": 22, \"e\": 3, \"f\": \"\\u0041\"},\n"
        "{},\n"
        "{\"b\": null, \"a\": \"again\"}]";
    // Rows of fewer values follow fuller ones, and a row of commas comes right before the last,
    // which has a cell with its apostrophe to take off and one ending in a doubled quote.
    const std::string csv = "a,b,c\r\nfirst long text,1,\r\n,,x\r\n,,\r\nagain,'2,\"3\"\"\"\r\n";
    for (const std::string& table : {json, csv}) {
        std::vector<table_record> one_by_one;
        std::string problem;
        ASSERT_TRUE(read_table(table, one_by_one, problem)) << problem;
        std::vector<table_record> copies;
        const auto keep_copy = [&](table_record& record) {
            // The record has to be copied: its storage is filled again for the next one, so a kept
            // reference would show later contents. Returning true lets the reading go on to the
            // end.
            copies.push_back(record);
            return true;
        };
        ASSERT_TRUE(read_table_records(table, keep_copy, problem)) << problem;
        EXPECT_EQ(shown(copies), shown(one_by_one));
    }
    std::vector<table_record> records;
    std::string problem;
    ASSERT_TRUE(read_table(json, records, problem)) << problem;
    // Checked against a written-out result as well, since the two ways of reading could agree on
    // the same wrong records.
    EXPECT_EQ(shown(records), R"({1 a="a long text of the first record"@1 b=#1@1 c=?true@1}{2 c="x"@2})"
                              R"({3 d=""@3 b=#22@3 e=#3@3 f="A"@3}{4}{5 a="again"@5})");
}

// The bytes that end a plain run (a quote, a backslash, a control, a byte
// that is no UTF-8) are found at every place of the eight bytes looked at
// together.
TEST(table_read, finds_what_ends_a_run_of_plain_bytes_at_any_place) {
    // Lengths 0 to 19 put the ending byte at each of the eight places in a group at least twice,
    // with up to two whole groups of plain bytes before it.
    for (std::size_t before = 0; before < 20; ++before) {
        const std::string run(before, 'x');
        std::vector<table_record> records;
        std::string problem;
        // The same run follows the escaped quote, so finding the second end must also work when
        // the search resumes from the middle of a group.
        ASSERT_TRUE(read_table("[{\"k\": \"" + run + "\\\"" + run + "\\\\\"}]", records, problem)) << problem;
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].values[0].text, run + "\"" + run + "\\") << before;
        EXPECT_FALSE(read_table("[{\"k\": \"" + run + "\t" + run + "\"}]", records, problem)) << before;
        EXPECT_EQ(problem, "line 1: \"k\": a control character (a line end, a tab) inside a text in quotes; "
                           "write it as an escape such as \\n") << before;
        EXPECT_FALSE(read_table("a\n" + run + "\xFF" + run + "\n", records, problem)) << before;
        EXPECT_EQ(problem, "line 2: bytes that are not UTF-8 (save the table as UTF-8)") << before;
        // A valid two-byte character at the same places must be let through unchanged, which the
        // refusal of FF just above wouldn't show.
        ASSERT_TRUE(read_table("a\n" + run + "\xC3\xA9" + run + "\n", records, problem)) << before << problem;
        EXPECT_EQ(records[0].values[0].text, run + "\xC3\xA9" + run) << before;
    }
}

}  // namespace
