#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "workbook/cell_address.hpp"
#include "workbook/workbook_read.hpp"
#include "workbook/workbook_write.hpp"
#include "workbook/zip.hpp"

namespace {

using namespace std::string_literals;

// The rows in one line: each cell its address, a mark of its kind (' text,
// # number, ? boolean, = formula, @ date, ! error) and its text; rows
// apart by " | ".
std::string shown(const std::vector<workbook_row>& rows) {
    std::string out;
    for (const workbook_row& row : rows) {
        if (!out.empty()) out += " | ";
        bool first = true;
        for (const workbook_cell& cell : row.cells) {
            if (!first) out += " ";
            first = false;
            out += cell_address(row.number, cell.column);
            const char marks[] = "'#?=@!";
            out += marks[static_cast<int>(cell.kind)];
            out += cell.text;
        }
    }
    return out;
}

std::string read_shown(const std::string& bytes) {
    std::vector<workbook_row> rows{{1, {}}};
    std::string problem = "left from before";
    if (!read_workbook(bytes, rows, problem)) return rows.empty() ? problem : "rows left: " + problem;
    if (!problem.empty()) return "a problem on success: " + problem;
    return shown(rows);
}

std::string written(const std::vector<std::string>& names, const std::vector<std::vector<std::string>>& rows) {
    workbook_writer writer(names);
    for (const auto& row : rows) writer.add_row(row);
    return writer.finish();
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string part_of(const std::string& workbook, const std::string& name) {
    std::vector<zip_entry> entries;
    std::string problem;
    std::string content;
    std::uint64_t budget = zip_total_bound;
    if (!read_zip_directory(workbook, entries, problem)) return "no archive: " + problem;
    const zip_entry* entry = find_zip_entry(entries, name);
    if (entry == nullptr) return "no part";
    if (!read_zip_entry(workbook, *entry, budget, content, problem)) return problem;
    return content;
}

const std::string main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// A workbook made by hand around a sheet's <sheetData> content, its sheet
// where no writer of ours puts it; shared strings and styles when given.
std::string book(const std::string& sheet_data, const std::string& shared = "", const std::string& styles = "") {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    zip_writer zip;
    zip.add("[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    zip.add("_rels/.rels",
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"/book/main.xml\"/>"
            "</Relationships>");
    zip.add("book/main.xml", "<workbook xmlns=\"" + main_ns + "\" xmlns:rel=\"" + rel +
                                 "\"><sheets><sheet name=\"first\" sheetId=\"7\" rel:id=\"s2\"/>"
                                 "<sheet name=\"second\" sheetId=\"1\" rel:id=\"s1\"/></sheets></workbook>");
    std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"s1\" Type=\"" + rel + "/worksheet\" Target=\"sheets/sheet1.xml\"/>"
        "<Relationship Id=\"s2\" Type=\"" + rel + "/worksheet\" Target=\"./sheets/../sheets/data.xml\"/>";
    if (!shared.empty()) rels += "<Relationship Id=\"t\" Type=\"" + rel + "/sharedStrings\" Target=\"/book/strings.xml\"/>";
    if (!styles.empty()) rels += "<Relationship Id=\"y\" Type=\"" + rel + "/styles\" Target=\"looks.xml\"/>";
    rels += "</Relationships>";
    zip.add("book/_rels/main.xml.rels", rels);
    zip.add("book/sheets/sheet1.xml", "<worksheet xmlns=\"" + main_ns + "\"><sheetData><row><c t=\"inlineStr\"><is><t>the second sheet</t></is></c></row></sheetData></worksheet>");
    zip.add("book/sheets/data.xml", "<worksheet xmlns=\"" + main_ns + "\"><sheetData>" + sheet_data + "</sheetData></worksheet>");
    if (!shared.empty()) zip.add("book/strings.xml", "<sst xmlns=\"" + main_ns + "\">" + shared + "</sst>");
    if (!styles.empty()) zip.add("book/looks.xml", "<styleSheet xmlns=\"" + main_ns + "\">" + styles + "</styleSheet>");
    return zip.finish();
}

const std::vector<std::string> tricky = {
    "=1+1", "1/2", "12:30", "(5)", "5%", "0012", "1E5", "746573746572", "-0", "TRUE", "#N/A",
    " leading", "trailing ", "  ", "\ttab", "line\nbreak\n", "cr\rlf\r\n", "_x0041_", "_x005F_x0041_", "_x12_", "_x0041\x01", "_x00411", "__x0041_",
    "a\x01" "b\x1f" "c\x7f", "\x00"s, "<&>\"'", "日本語の題名", "😀 astral", "\xEF\xBF\xBE",
    std::string(40000, 'L'),
};

TEST(workbook_test, round_trip_gives_back_every_tricky_cell) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& text : tricky) rows.push_back({text, "x"});
    std::vector<workbook_row> read;
    std::string problem;
    ASSERT_TRUE(read_workbook(written({"value", "name"}, rows), read, problem)) << problem;
    ASSERT_EQ(read.size(), tricky.size() + 1);
    EXPECT_EQ(shown({read[0]}), "A1'value B1'name");
    for (std::size_t i = 0; i < tricky.size(); ++i) {
        const workbook_row& row = read[i + 1];
        EXPECT_EQ(row.number, i + 2);
        ASSERT_EQ(row.cells.size(), 2u) << i;
        EXPECT_EQ(row.cells[0].kind, cell_kind::text) << i;
        EXPECT_EQ(row.cells[0].text, tricky[i]) << i;
    }
}

TEST(workbook_test, empty_cells_are_left_out_and_rows_keep_their_numbers) {
    EXPECT_EQ(read_shown(written({"a", "b", "c"}, {{"1", "", "3"}, {}, {"", "", "x"}, {"only a"}, {"p", "q", "r", "dropped"}})),
              "A1'a B1'b C1'c | A2'1 C2'3 | C4'x | A5'only a | A6'p B6'q C6'r");
    EXPECT_EQ(read_shown(written({"name"}, {})), "A1'name");
}

// What makes a spreadsheet keep every value text, and show the table well:
// the text format on every column and cell, the bold frozen first row,
// widths from the longest cell within bounds, the one sheet "tvsl".
TEST(workbook_test, writes_text_columns_a_frozen_bold_header_and_widths) {
    const std::string workbook = written({"name", "a long column name", "日本"}, {{"x", "y", std::string(300, 'z')}});
    const std::string sheet = part_of(workbook, "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"), std::string::npos);
    EXPECT_NE(sheet.find("<cols><col min=\"1\" max=\"1\" width=\"8\" style=\"1\" customWidth=\"1\"/>"
                         "<col min=\"2\" max=\"2\" width=\"20\" style=\"1\" customWidth=\"1\"/>"
                         "<col min=\"3\" max=\"3\" width=\"80\" style=\"1\" customWidth=\"1\"/></cols>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<c r=\"A1\" s=\"2\" t=\"inlineStr\"><is><t>name</t></is></c>"), std::string::npos);
    EXPECT_NE(sheet.find("<c r=\"B2\" s=\"1\" t=\"inlineStr\"><is><t>y</t></is></c>"), std::string::npos);
    EXPECT_NE(sheet.find("<dimension ref=\"A1:C2\"/>"), std::string::npos);
    const std::string styles = part_of(workbook, "xl/styles.xml");
    EXPECT_NE(styles.find("<xf numFmtId=\"49\" fontId=\"0\""), std::string::npos);
    EXPECT_NE(styles.find("<xf numFmtId=\"49\" fontId=\"1\""), std::string::npos);
    EXPECT_NE(styles.find("<font><b/>"), std::string::npos);
    EXPECT_NE(part_of(workbook, "xl/workbook.xml").find("<sheet name=\"tvsl\" sheetId=\"1\" r:id=\"rId1\"/>"), std::string::npos);
    EXPECT_EQ(written({"name", "a long column name", "日本"}, {{"x", "y", std::string(300, 'z')}}), workbook);
    // Two wide characters count four: "日本" wants 4 + 2, the narrowest is 8.
    EXPECT_EQ(written({"日本語日本語"}, {}).size() > 0, true);
    EXPECT_NE(part_of(written({"日本語日本語"}, {}), "xl/worksheets/sheet1.xml").find("width=\"14\""), std::string::npos);
}

TEST(workbook_test, writes_blanks_preserved_and_escapes_what_xml_cannot_hold) {
    const std::string sheet = part_of(written({" a", "b\x01", "_x0041_", "\xff"}, {}), "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find("<t xml:space=\"preserve\"> a</t>"), std::string::npos);
    EXPECT_NE(sheet.find("<t>b_x0001_</t>"), std::string::npos);
    EXPECT_NE(sheet.find("<t>_x005F_x0041_</t>"), std::string::npos);
    EXPECT_NE(sheet.find("<t>\xEF\xBF\xBD</t>"), std::string::npos);
}

// A batch stopped by a signal finishes at once: the workbook holds the
// rows added before the stop, and is whole.
TEST(workbook_test, a_batch_stopped_early_gives_a_whole_workbook_of_its_rows) {
    workbook_writer writer(std::vector<std::string>{"name"});
    for (int i = 0; i < 1000; ++i) writer.add_row(std::vector<std::string>{std::string("F").append(std::to_string(i)).append(".P2")});
    EXPECT_EQ(writer.row_count(), 1000u);
    std::vector<workbook_row> rows;
    std::string problem;
    ASSERT_TRUE(read_workbook(writer.finish(), rows, problem)) << problem;
    ASSERT_EQ(rows.size(), 1001u);
    EXPECT_EQ(rows.back().number, 1001u);
    EXPECT_EQ(rows.back().cells[0].text, "F999.P2");
}

TEST(workbook_test, reads_what_calc_and_openpyxl_saved) {
    const std::string data = TVSL_WORKBOOK_DATA;
    const std::string ours =
        "A1'name B1'title C1'hex | A2'A.P2 B2'=1+1 C2'746573746572 | A3'B.P2 B3'1/2 C3'0012 | "
        "A4'C.P2 B4' 12:30  C4'1E5 | A5'D.P2 B5'日本語の題 C5'(5) | A6'E.P2 B6'line\nbreak C6'5%";
    EXPECT_EQ(read_shown(file_bytes(data + "/tvsl_written.xlsx")), ours);
    EXPECT_EQ(read_shown(file_bytes(data + "/calc_resaved.xlsx")), ours);
    EXPECT_EQ(read_shown(file_bytes(data + "/calc_typed.xlsx")),
              "A1'name B1'title C1'note | A2'A.P2 B2'Sunset sky C2'  two spaces | A3'B.P2 B3#4242 C3#0 | "
              "A4'C.P2 B4=1+1 C4@46397 | A6'D.P2 C6'first\nsecond");
    EXPECT_EQ(read_shown(file_bytes(data + "/openpyxl_typed.xlsx")),
              "A1'title B1'name | A2'Sunset B2'A.P2 | A3#4242 B3'B.P2 | A4?TRUE B4'C.P2 | A5=1+1 B5'D.P2 | "
              "A6@46397.5 B6'E.P2 | B7'F.P2 | A8'two\nlines B8'G.P2 | A9#1.5 B9'H.P2");
}

TEST(workbook_test, tells_a_formula_a_date_and_an_error_by_address) {
    std::vector<workbook_row> rows;
    std::string problem;
    ASSERT_TRUE(read_workbook(file_bytes(TVSL_WORKBOOK_DATA "/calc_typed.xlsx"), rows, problem));
    std::vector<std::string> refusals;
    for (const workbook_row& row : rows) {
        for (const workbook_cell& cell : row.cells) {
            const std::string refusal = cell_refusal(row, cell);
            if (!refusal.empty()) refusals.push_back(refusal);
        }
    }
    EXPECT_EQ(refusals, (std::vector<std::string>{"B4: a formula", "C4: a date"}));
    ASSERT_TRUE(read_workbook(book("<row r=\"3\"><c r=\"AB3\" t=\"e\"><v>#N/A</v></c></row>"), rows, problem));
    EXPECT_EQ(cell_refusal(rows[0], rows[0].cells[0]), "AB3: an error value #N/A");
}

TEST(workbook_test, reads_every_kind_of_cell) {
    const std::string shared = "<si><t>plain</t></si>"
                               "<si><r><rPr><b/></rPr><t>rich</t></r><r><t xml:space=\"preserve\"> text</t></r>"
                               "<rPh sb=\"0\" eb=\"1\"><t>ふりがな</t></rPh><phoneticPr fontId=\"1\"/></si>"
                               "<si><t>_x0041__xD83D__xDE00__xD800_</t></si>";
    const std::string styles = "<numFmts><numFmt numFmtId=\"164\" formatCode=\"&quot;y&quot;0.0\\d[Red]\"/>"
                               "<numFmt numFmtId=\"165\" formatCode=\"[$-411]ggge&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
                               "<numFmt numFmtId=\"166\" formatCode=\"[h]:mm\"/></numFmts>"
                               "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
                               "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
                               "<xf numFmtId=\"165\"/><xf numFmtId=\"166\"/><xf numFmtId=\"49\"/><xf numFmtId=\"57\"/></cellXfs>";
    const struct {
        std::string cells;
        std::string shown;
    } cases[] = {
        {"<c r=\"A1\" t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"s\"><v> 2 </v></c>",
         "A1'plain B1'rich text C1'A😀_xD800_"},
        {"<c r=\"C1\" t=\"inlineStr\"><is><t>in</t><r><t>line</t></r></is></c><c t=\"str\"><v>plain str</v></c>",
         "C1'inline D1'plain str"},
        {"<c><v>4242</v></c><c><v>4242.0</v></c><c t=\"n\"><v>4.242E3</v></c><c><v>4.2425e+3</v></c><c><v>-0.0</v></c>"
         "<c><v>1E+20</v></c><c><v>0.1</v></c><c><v>-12.50</v></c><c><v>1E-3</v></c><c><v>1e400</v></c><c><v>12a</v></c>",
         "A1#4242 B1#4242 C1#4242 D1#4.2425e+3 E1#0 F1#100000000000000000000 G1#0.1 H1#-12.50 I1#1E-3 J1#1e400 K1!12a"},
        {"<c t=\"b\"><v>1</v></c><c t=\"b\"><v>0</v></c><c t=\"b\"><v>2</v></c><c t=\"e\"><v>#DIV/0!</v></c>",
         "A1?TRUE B1?FALSE C1!2 D1!#DIV/0!"},
        {"<c s=\"1\"><v>46397</v></c><c s=\"2\"><v>1</v></c><c s=\"3\"><v>2</v></c><c s=\"4\"><v>0.5</v></c>"
         "<c s=\"5\"><v>3</v></c><c s=\"6\"><v>4</v></c><c s=\"9\"><v>5</v></c><c t=\"d\"><v>2027-01-10</v></c>",
         "A1@46397 B1#1 C1@2 D1@0.5 E1#3 F1@4 G1#5 H1@2027-01-10"},
        {"<c t=\"str\"><f>A1&amp;\"x\"</f><v>ax</v></c><c><f t=\"shared\" si=\"0\"/><v>2</v></c><c t=\"s\"><f>B1</f><v>0</v></c>",
         "A1=A1&\"x\" B1= C1=B1"},
        {"<c r=\"A1\"/><c r=\"B1\" s=\"1\"></c><c t=\"s\"/><c t=\"inlineStr\"><is><t/></is></c>", "D1'"},
        {"<c t=\"inlineStr\"><is><t>&#10;two&#13;&#10;&lt;lines&gt;</t></is></c>", "A1'\ntwo\r\n<lines>"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_shown(book("<row r=\"1\">" + c.cells + "</row>", shared, styles)), c.shown) << c.cells;
}

TEST(workbook_test, numbers_rows_and_columns_as_the_sheet_does) {
    EXPECT_EQ(read_shown(book("<row><c><v>1</v></c></row><row/><row r=\"5\"><c r=\"C5\"><v>2</v></c><c><v>3</v></c></row>"
                              "<row><c r=\"xfd6\"><v>4</v></c></row>")),
              "A1#1 | C5#2 D5#3 | XFD6#4");
}

TEST(workbook_test, refuses_what_is_no_workbook) {
    const std::string good = written({"name"}, {{"A.P2"}});
    std::string bad_crc = good;
    const std::size_t at = bad_crc.rfind("xl/worksheets/sheet1.xml");  // the name in the central directory
    bad_crc[at - 30] ^= 1;
    std::string cells_bound_sheet;
    for (int i = 0; i < 130; ++i) cells_bound_sheet += "<c t=\"s\"><v>0</v></c>";
    const struct {
        std::string bytes;
        std::string problem;
    } cases[] = {
        {"name,title\nA.P2,x\n", "not a workbook: not a zip archive"},
        {good.substr(0, good.size() / 2), "not a workbook: a truncated zip archive"},
        {good.substr(0, good.size() - 1), "not a workbook: a truncated zip archive"},
        {bad_crc, "not a workbook: xl/worksheets/sheet1.xml: a bad CRC-32"},
        {book("<row r=\"2\"/><row r=\"2\"/>"), "not a workbook: book/sheets/data.xml: a row numbered 2 after row 2"},
        {book("<row r=\"x\"/>"), "not a workbook: book/sheets/data.xml: a row numbered 0 after row 0"},
        {book("<row r=\"1048577\"/>"), "not a workbook: book/sheets/data.xml: a row numbered 1048577 after row 0"},
        {book("<row r=\"1\"><c r=\"A2\"/></row>"), "not a workbook: book/sheets/data.xml: a cell \"A2\" in row 1"},
        {book("<row r=\"1\"><c r=\"XFE1\"/></row>"), "not a workbook: book/sheets/data.xml: a cell \"XFE1\" in row 1"},
        {book("<row r=\"1\"><c r=\"B1\"/><c r=\"A1\"/></row>"), "not a workbook: book/sheets/data.xml: a cell A1 out of order"},
        {book("<row r=\"1\"><c r=\"B1\"/><c r=\"B1\"/></row>"), "not a workbook: book/sheets/data.xml: a cell B1 out of order"},
        {book("<c/>"), "not a workbook: book/sheets/data.xml: a cell outside a row"},
        {book("<row><c t=\"s\"><v>1</v></c></row>", "<si><t>one</t></si>"),
         "not a workbook: book/sheets/data.xml: A1: a shared string that is not there"},
        {book("<row><c t=\"s\"><v>0</v></c></row>"), "not a workbook: book/sheets/data.xml: A1: a shared string that is not there"},
        {book("<row><c>"), "not a workbook: book/sheets/data.xml: an end tag that closes no open element at byte 96"},
        {book("<row>" + cells_bound_sheet + "</row>", "<si><t>" + std::string(4 << 20, 's') + "</t></si>"),
         "not a workbook: book/sheets/data.xml: cells of more than 512 MiB"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_shown(c.bytes), c.problem) << c.problem;
}

TEST(workbook_test, refuses_a_package_without_its_parts) {
    const auto package = [](const std::string& workbook, const std::string& rels) {
        zip_writer zip;
        if (!workbook.empty()) zip.add("xl/workbook.xml", workbook);
        if (!rels.empty()) zip.add("xl/_rels/workbook.xml.rels", rels);
        return zip.finish();
    };
    const std::string sheets = "<workbook><sheets><sheet name=\"a\" r:id=\"rId9\"/></sheets></workbook>";
    const struct {
        std::string bytes;
        std::string problem;
    } cases[] = {
        {package("", ""), "not a workbook: no part xl/workbook.xml"},
        {package("<workbook><sheets/></workbook>", ""), "not a workbook: xl/workbook.xml: no sheet"},
        {package("<workbook><sheets><sheet name=\"a\" id=\"rId1\"/></sheets></workbook>", ""),
         "not a workbook: xl/workbook.xml: a sheet without its relationship"},
        {package(sheets, ""), "not a workbook: no part xl/_rels/workbook.xml.rels"},
        {package(sheets, "<Relationships><Relationship Id=\"rId1\" Target=\"s.xml\"/></Relationships>"),
         "not a workbook: xl/_rels/workbook.xml.rels: no sheet of the id \"rId9\""},
        {package(sheets, "<Relationships><Relationship Id=\"rId9\" Target=\"http://x/s.xml\" TargetMode=\"External\"/></Relationships>"),
         "not a workbook: xl/_rels/workbook.xml.rels: no sheet of the id \"rId9\""},
        {package(sheets, "<Relationships><Relationship Id=\"rId9\" Target=\"s.xml\"/></Relationships>"),
         "not a workbook: no part xl/s.xml"},
        {package("<workbook>", ""), "not a workbook: xl/workbook.xml: the document ends inside an element at byte 10"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_shown(c.bytes), c.problem) << c.problem;
}

TEST(workbook_test, cell_addresses) {
    const struct {
        std::size_t row;
        std::size_t column;
        std::string address;
    } cases[] = {{1, 0, "A1"}, {4, 2, "C4"}, {10, 25, "Z10"}, {1, 26, "AA1"}, {7, 701, "ZZ7"}, {8, 702, "AAA8"}, {1048576, 16383, "XFD1048576"}};
    for (const auto& c : cases) {
        EXPECT_EQ(cell_address(c.row, c.column), c.address);
        std::uint32_t column = 99;
        std::uint32_t row = 99;
        EXPECT_TRUE(parse_cell_address(c.address, column, row)) << c.address;
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(row, c.row);
    }
    std::uint32_t column = 0;
    std::uint32_t row = 0;
    for (const char* bad : {"", "A", "1", "A0", "A01", "XFE1", "A1048577", "AAAA1", "A1x", "A-1", "$A$1"})
        EXPECT_FALSE(parse_cell_address(bad, column, row)) << bad;
}

// openpyxl, the spreadsheet library scripts use, reads every cell of our
// workbook as the string written.
TEST(workbook_test, openpyxl_reads_every_cell_as_its_string) {
    std::string python;
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        const std::string probe = std::string(candidate) + " -c 'import openpyxl' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) {
            python = candidate;
            break;
        }
    }
    if (python.empty()) GTEST_SKIP() << "python3-openpyxl is not installed";
    // openpyxl gives _xHHHH_ back as written; the cells of our callers hold
    // no control characters (the CSV writer's escapes come first).
    std::vector<std::vector<std::string>> rows;
    for (const std::string& text : tricky) {
        if (text.find("_x") == std::string::npos && text.find_first_of("\x01\x1f\x7f\r"s + '\0') == std::string::npos &&
            text != "\xEF\xBF\xBE")
            rows.push_back({text, std::to_string(rows.size())});
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tvsl_openpyxl_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "book.xlsx", std::ios::binary) << written({"value", "index"}, rows);
    std::ofstream(folder / "read.py") << "import openpyxl, sys\n"
                                         "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                         "assert ws.title == 'tvsl' and ws.freeze_panes == 'A2', (ws.title, ws.freeze_panes)\n"
                                         "for row in ws.iter_rows(values_only=True):\n"
                                         "    for value in row:\n"
                                         "        assert value is None or isinstance(value, str), repr(value)\n"
                                         "        sys.stdout.buffer.write(('' if value is None else value).encode() + b'\\0')\n";
    const std::string command = python + " " + (folder / "read.py").string() + " " + (folder / "book.xlsx").string() +
                                " >" + (folder / "out").string();
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::string expected = "value"s + '\0' + "index" + '\0';
    for (const auto& row : rows) expected += row[0] + '\0' + row[1] + '\0';
    EXPECT_EQ(file_bytes((folder / "out").string()), expected);
    std::filesystem::remove_all(folder);
}

}  // namespace
