// tvsl-info's table as a spreadsheet takes it: the CSV's apostrophe before
// a cell that a spreadsheet would run as a formula, its byte-order mark,
// and the workbook of --xlsx, whose cells openpyxl and LibreOffice read as
// the texts they are, over headers whose texts spreadsheets convert.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "tests/support.hpp"
#include "tests/terminal.hpp"
#include "workbook/workbook_read.hpp"

namespace tvsl_test {
namespace {

const std::string header_row =
    "file,author,title,subtitle,saver,work_number,time_stamp,time_stamp_value,aspect_x,aspect_y,width,height,depth,"
    "header_size,palette,file_date,file_date_matches,header_bytes,author_hex,title_hex,subtitle_hex,saver_hex,"
    "file_hex,error\r\n";

const std::string saver = "XV 6.2.0-20260227/UNIX/Bradley";
const std::string saver_hex = "585620362e322e302d32303236303232372f554e49582f427261646c6579";
const std::string replacement = "\xef\xbf\xbd";

std::string hex_of(const bytes& b) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : b) {
        out.push_back(digits[static_cast<unsigned char>(c) >> 4]);
        out.push_back(digits[static_cast<unsigned char>(c) & 15]);
    }
    return out;
}

// The real encoder's NOCOMM.P2 with this title and subtitle: its author
// "tester" is hex of digits alone, which a spreadsheet takes for a number.
bytes nocomm_with(const std::string& title, const std::string& subtitle = "nocomm") {
    return with_field(with_field(sample_file("NOCOMM.P2"), 32, padded(title, 30)), 22, padded(subtitle, 8));
}

// Its CSV row: the name, title and subtitle cells as the table writes them.
std::string nocomm_row(const std::string& file_cell, const std::string& title, const std::string& title_cell,
                       const std::string& subtitle = "nocomm", const std::string& subtitle_cell = "nocomm") {
    return file_cell + ",tester," + title_cell + "," + subtitle_cell + "," + saver +
           ",65535,2001-12-24T08:15:42+09:00,1009149342,4,3,31,7,24,124,false,2001-12-24T08:15:43+09:00,false,120,"
           "746573746572202020202020202020202020," +
           hex_of(padded(title, 30)) + "," + hex_of(padded(subtitle, 8)) + "," + saver_hex + ",,\r\n";
}

// Titles that a spreadsheet converts or runs, and the CSV cell of each.
struct title_case {
    std::string title;
    std::string cell;
};
const std::vector<title_case> titles = {
    {"=1+1", "'=1+1"},
    {"1/2", "1/2"},
    {"12:30", "12:30"},
    {"(5)", "(5)"},
    {"5%", "5%"},
    {"0012", "0012"},
    {"1E5", "1E5"},
    {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
    {"=a,b", "\"'=a,b\""},
    {"@SUM(1)", "'@SUM(1)"},
    {"-1", "'-1"},
    {"+1", "'+1"},
    {"'quoted", "''quoted"},
    {"''", "'''"},
    {"a=1", "a=1"},
    // A tab is a control character, which a cell never holds: no formula
    // can start with it.
    {"\tfirst", replacement + "first"},
    {"\rfirst", replacement + "first"},
};

class xlsx_test : public tool_dir {
protected:
    void SetUp() override {
        tool_dir::SetUp();
        for (std::size_t k = 0; k < titles.size(); ++k) put(name_of(k), nocomm_with(titles[k].title), 1009149343);
    }

    static std::string name_of(std::size_t k) {
        std::string name = "t00.P2";
        name[1] = static_cast<char>('0' + k / 10);
        name[2] = static_cast<char>('0' + k % 10);
        return name;
    }

    std::vector<std::string> collection_args(const std::string& form) const {
        std::vector<std::string> args = {form};
        for (std::size_t k = 0; k < titles.size(); ++k) args.push_back(name_of(k));
        return args;
    }

    // The first of /usr/bin/python3 and python3 that imports openpyxl;
    // empty for none.
    static std::string python_with_openpyxl() {
        for (const char* candidate : {"/usr/bin/python3", "python3"}) {
            const std::string probe = std::string(candidate) + " -c 'import openpyxl' >/dev/null 2>&1";
            if (std::system(probe.c_str()) == 0) return candidate;
        }
        return "";
    }

    // What openpyxl reads of a workbook against the CSV of the same
    // files, one leading apostrophe taken off each CSV cell: a line for
    // each difference, and the count of rows read.
    std::string compare_with_csv(const std::string& python, const std::string& workbook, const std::string& csv) {
        write("compare.py",
              "import csv, sys, openpyxl\n"
              "book = openpyxl.load_workbook(sys.argv[1])\n"
              "print('sheets', book.sheetnames)\n"
              "rows = list(csv.reader(open(sys.argv[2], encoding='utf-8', newline=''), strict=True))\n"
              "want = [[c[1:] if c.startswith(\"'\") else c for c in row] for row in rows]\n"
              "got = []\n"
              "for row in book.worksheets[0].iter_rows():\n"
              "    for c in row:\n"
              "        if c.value is not None and not isinstance(c.value, str):\n"
              "            print('not a string:', c.coordinate, repr(c.value))\n"
              "    got.append([('' if c.value is None else c.value) for c in row])\n"
              "got = [row + [''] * (len(want[0]) - len(row)) for row in got]\n"
              "for k, (g, w) in enumerate(zip(got, want)):\n"
              "    if g != w: print('row', k + 1, 'differs:', g, w)\n"
              "print(len(got), 'rows,', len(want), 'in the CSV')\n");
        const std::string command = python + " " + path("compare.py") + " " + path(workbook) + " " + path(csv) +
                                    " >" + path("compared.txt") + " 2>&1";
        if (std::system(command.c_str()) != 0) return "python failed:\n" + read("compared.txt");
        return read("compared.txt");
    }
};

// Each cell's text in its row and column, "" where the workbook has none.
std::vector<std::vector<std::string>> workbook_cells(const bytes& workbook) {
    std::vector<workbook_row> rows;
    std::string problem;
    EXPECT_TRUE(read_workbook(workbook, rows, problem)) << problem;
    std::vector<std::vector<std::string>> cells;
    for (const workbook_row& row : rows) {
        EXPECT_EQ(row.number, cells.size() + 1);
        std::vector<std::string> texts(24);
        for (const workbook_cell& cell : row.cells) {
            EXPECT_EQ(cell.kind, cell_kind::text) << cell.text;
            EXPECT_LT(cell.column, 24u);
            if (cell.column < 24) texts[cell.column] = cell.text;
        }
        cells.push_back(texts);
    }
    return cells;
}

TEST_F(xlsx_test, a_csv_cell_that_a_spreadsheet_would_run_gets_an_apostrophe_and_one_more_when_it_has_one) {
    put("=1.P2", nocomm_with("x", "-5"), 1009149343);
    put("@a.P2", nocomm_with("+x", "'"), 1009149343);
    std::vector<std::string> args = collection_args("--csv");
    args.push_back("=1.P2");
    args.push_back("@a.P2");
    args.push_back("-missing");
    args.insert(args.end() - 1, "--");
    const run_result r = info(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tvsl-info: -missing: no such file\n");
    std::string expected = header_row;
    for (std::size_t k = 0; k < titles.size(); ++k)
        expected += nocomm_row(name_of(k), titles[k].title, titles[k].cell);
    expected += nocomm_row("'=1.P2", "x", "x", "-5", "'-5");
    expected += nocomm_row("'@a.P2", "+x", "'+x", "'", "''");
    expected += "'-missing" + std::string(23, ',') + "no such file\r\n";
    EXPECT_EQ(r.out, expected);
}

TEST_F(xlsx_test, bom_puts_the_byte_order_mark_before_the_same_table) {
    const std::vector<std::string> args = collection_args("--csv");
    std::vector<std::string> with_bom = args;
    with_bom.push_back("--bom");
    const run_result plain = info(args);
    const run_result marked = info(with_bom);
    EXPECT_EQ(marked.status, 0);
    EXPECT_EQ(marked.err, "");
    EXPECT_EQ(marked.out, "\xef\xbb\xbf" + plain.out);
    // The header row too, when no file is shown.
    write("empty/notes.txt", "");
    EXPECT_EQ(info({"--bom", "--csv", "-r", "empty"}).out, "\xef\xbb\xbf" + header_row);
}

// openpyxl, which scripts read workbooks with, reads every cell as a
// string, and each the cell of the CSV without its apostrophe.
TEST_F(xlsx_test, openpyxl_reads_the_csv_cells_as_strings_in_the_sheet_tvsl) {
    const std::string python = python_with_openpyxl();
    if (python.empty()) GTEST_SKIP() << "python3-openpyxl is not installed";
    put("=name.P2", nocomm_with("'x", "@y"), 1009149343);
    put("bad\x1b[2J.P2", nocomm_with("\x1b[2J"), 1009149343);
    for (const std::string form : {"--csv", "--xlsx"}) {
        std::vector<std::string> args = collection_args(form);
        for (const char* more : {"=name.P2", "bad\x1b[2J.P2", "missing", "gone\xff"}) args.push_back(more);
        const run_result r = info(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "tvsl-info: missing: no such file\ntvsl-info: gone\\xff: no such file\n");
        write(form == "--csv" ? "table.csv" : "table.xlsx", r.out);
    }
    EXPECT_EQ(compare_with_csv(python, "table.xlsx", "table.csv"),
              "sheets ['tvsl']\n" + std::to_string(titles.size() + 5) + " rows, " +
                  std::to_string(titles.size() + 5) + " in the CSV\n");
}

// LibreOffice opens the workbook and saves it again, as a user of Calc
// does: its cells are still the same strings.
TEST_F(xlsx_test, a_workbook_saved_again_by_libreoffice_holds_the_same_strings) {
    const std::string python = python_with_openpyxl();
    if (python.empty()) GTEST_SKIP() << "python3-openpyxl is not installed";
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    write("table.csv", info(collection_args("--csv")).out);
    write("table.xlsx", info(collection_args("--xlsx")).out);
    std::filesystem::create_directories(path("home"));
    std::filesystem::create_directories(path("saved"));
    const std::string command = "cd " + dir + " && HOME=" + path("home") +
                                " soffice --headless --convert-to xlsx --outdir saved table.xlsx >soffice.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << read("soffice.txt");
    ASSERT_TRUE(exists("saved/table.xlsx")) << read("soffice.txt");
    EXPECT_NE(read("saved/table.xlsx"), read("table.xlsx"));
    EXPECT_EQ(compare_with_csv(python, "saved/table.xlsx", "table.csv"),
              "sheets ['tvsl']\n" + std::to_string(titles.size() + 1) + " rows, " +
                  std::to_string(titles.size() + 1) + " in the CSV\n");
}

// A file that fails is a row with its error, as in the CSV, and the
// status says it; -r walks as for the CSV.
TEST_F(xlsx_test, a_failing_file_is_an_error_row_and_the_status_is_2) {
    write("pics/a.P2", nocomm_with("=1+1"));
    write("pics/sub/text.P2", "plain text, no magic\n");
    const run_result r = info({"--xlsx", "-r", "pics", "missing"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tvsl-info: pics/sub/text.P2: not a Pic2 file\ntvsl-info: missing: no such file\n");
    const std::vector<std::vector<std::string>> cells = workbook_cells(r.out);
    ASSERT_EQ(cells.size(), 4u);
    std::string header;
    for (const std::string& name : cells[0]) header += (header.empty() ? "" : ",") + name;
    EXPECT_EQ(header + "\r\n", header_row);
    EXPECT_EQ(cells[1][0], "pics/a.P2");
    EXPECT_EQ(cells[1][2], "=1+1");
    EXPECT_EQ(cells[1][18], "746573746572202020202020202020202020");
    EXPECT_EQ(cells[1][23], "");
    for (const auto& [row, name, error] : {std::tuple{2, "pics/sub/text.P2", "not a Pic2 file"},
                                           std::tuple{3, "missing", "no such file"}}) {
        std::vector<std::string> expected(24);
        expected[0] = name;
        expected[23] = error;
        EXPECT_EQ(cells[static_cast<std::size_t>(row)], expected) << name;
    }
    // Nothing shown is a workbook of the header row alone.
    write("empty/notes.txt", "");
    const run_result none = info({"--xlsx", "-r", "empty"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(workbook_cells(none.out).size(), 1u);
}

// The same files give the same bytes: a workbook holds no date of its run.
TEST_F(xlsx_test, the_workbook_is_the_same_bytes_on_every_run_and_in_any_locale) {
    const run_result r = info(collection_args("--xlsx"));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with("PK\x03\x04")) << r.out.substr(0, 4);
    EXPECT_EQ(info(collection_args("--xlsx"), {"LC_ALL=C.UTF-8", "TZ=Asia/Tokyo"}).out, r.out);
}

// True once the process has a handler for SIGTERM (false when it is gone).
bool catches_sigterm(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigCgt:")) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
    }
    return true;
}

// A signal ends the run after the file it came in, and the workbook of the
// files done still goes out whole.
TEST_F(xlsx_test, a_signal_still_writes_a_whole_workbook_of_the_files_done) {
    std::vector<std::string> args = {"--xlsx"};
    for (int i = 0; i < 3000; ++i) {
        args.push_back("picture_" + std::to_string(10000 + i) + ".P2");
        write(args.back(), nocomm_with("=1+1"));
    }
    run_options options;
    options.program = TVSL_INFO_BINARY;
    options.args = args;
    options.output_file = path("out.xlsx");
    started_run started = start(options);
    // Once the run catches the signal it is among the files, and a
    // signal before would end it unseen.
    while (!catches_sigterm(started.pid)) {
    }
    kill(started.pid, SIGTERM);
    const run_result r = finish(started, "");
    EXPECT_EQ(r.status, 128 + SIGTERM);
    ASSERT_TRUE(r.err.starts_with("tvsl-info: interrupted: ")) << r.err;
    const std::size_t shown = std::stoul(r.err.substr(24));
    EXPECT_EQ(r.err, "tvsl-info: interrupted: " + std::to_string(shown) + " shown, 0 failed, the rest not reached\n");
    const std::vector<std::vector<std::string>> cells = workbook_cells(read("out.xlsx"));
    // With this many files the signal comes in the middle of them.
    EXPECT_LT(shown, args.size() - 1);
    ASSERT_EQ(cells.size(), shown + 1);
    for (std::size_t k = 1; k < cells.size(); ++k) EXPECT_EQ(cells[k][0], args[k]);
}

TEST_F(xlsx_test, xlsx_goes_with_r_alone_and_bom_with_csv_alone) {
    struct usage_case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<usage_case> cases = {
        {{"--xlsx", "--json", "t00.P2"}, "tvsl-info: --xlsx and --json cannot be given together\n"},
        {{"--json", "t00.P2", "--xlsx"}, "tvsl-info: --xlsx and --json cannot be given together\n"},
        {{"--csv", "--xlsx", "t00.P2"}, "tvsl-info: --xlsx and --csv cannot be given together\n"},
        {{"--csv", "--json", "--xlsx", "t00.P2"}, "tvsl-info: --csv and --json cannot be given together\n"},
        {{"--bom", "t00.P2"}, "tvsl-info: --bom is given with --csv only\n"},
        {{"--bom", "--json", "t00.P2"}, "tvsl-info: --bom is given with --csv only\n"},
        {{"--xlsx", "--bom", "t00.P2"}, "tvsl-info: --bom is given with --csv only\n"},
        {{"--xlsx=1", "t00.P2"}, "tvsl-info: unknown option --xlsx=1 (tvsl-info --help lists them)\n"},
        {{"--bom=yes", "--csv", "t00.P2"}, "tvsl-info: unknown option --bom=yes (tvsl-info --help lists them)\n"},
        {{"--xlsx"}, "tvsl-info: no file named (usage: tvsl-info [--json | --csv [--bom] | --xlsx] [-r] FILE...)\n"},
    };
    for (const usage_case& c : cases) {
        const run_result r = info(c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(r.err, c.err);
    }
}

using xlsx_terminal_test = terminal_test;

// A workbook's bytes are no text for a terminal: refused before any file is
// opened, and written when standard output is a file though the run has a
// terminal.
TEST_F(xlsx_terminal_test, a_workbook_is_refused_on_a_terminal_and_written_to_a_file) {
    write("PIC.P2", make_pic2({}));
    start({.args = {"--xlsx", "PIC.P2"}, .program = TVSL_INFO_BINARY});
    EXPECT_EQ(wait_for_exit(), 1);
    EXPECT_EQ(out,
              "tvsl-info: --xlsx writes a workbook: send it to a file, not a terminal (usage: tvsl-info --xlsx [-r] "
              "FILE... > TABLE.xlsx)\r\n");
    start({.args = {"--xlsx", "PIC.P2"}, .stdout_file = "out.xlsx", .program = TVSL_INFO_BINARY});
    EXPECT_EQ(wait_for_exit(), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(read("out.xlsx"), info({"--xlsx", "PIC.P2"}).out);
}

}  // namespace
}  // namespace tvsl_test
