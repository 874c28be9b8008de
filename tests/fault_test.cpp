// Every host call of the typical runs fails in turn, inside the process
// through the in-memory host. Whatever fails, the file is changed only as far
// as the run got, and no failure ends as "Fine." with status 0 except the
// one the rules allow: "Fail : Time set.".
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "platform/host.hpp"
#include "tests/fake/fake_host.hpp"
#include "workbook/workbook_read.hpp"
#include "tests/support.hpp"

namespace tvsl_test {
namespace {

enum class file_state {
    untouched,       // bytes and date as before the run
    header_written,  // the new header, the old date
    all_done,        // the new header and the new date
};

struct fault_row {
    std::string call;  // the failing host call, as the log names it
    bytes tail;        // what the console ends with
    int status;
    file_state state;
};

struct typical_run {
    std::string name;
    std::vector<std::string> args;
    std::vector<fault_row> rows;  // one for every host call of the run, in order
    int status = 0;               // of the run without failures
    std::set<std::string> held_elsewhere = {};  // files that another program holds locked
};

const bytes fine = "Fine.\033[m\n";
const bytes usage_tail = usage_screen();

fault_row open_target(const std::string& name) { return {"open_read " + name, usage_tail, 1, file_state::untouched}; }
fault_row read_of(const std::string& name) { return {"read " + name, not_pic2(), 255, file_state::untouched}; }
fault_row close_read(const std::string& name) {
    return {"close " + name, line("\n\033[31mFail : File close!!"), 255, file_state::untouched};
}
fault_row lock_of(const std::string& kind, const std::string& name) {
    return {"try_lock_" + kind + " " + name, line("\n\033[31mFail : File lock."), 255, file_state::untouched};
}
// The wait for a lock that another program holds.
fault_row wait_for_lock_of(const std::string& kind, const std::string& name) {
    return {"wait_lock_" + kind + " " + name, line("\n\033[31mFail : File lock."), 255, file_state::untouched};
}

const std::string read_back = "the header is written and the file's date set, but the date cannot be read back";

const bytes changed = line("\n\033[31mFail : The file has changed.");

// The calls from the reopening for update to the end of the run. A check
// that cannot be made counts as a file that has changed.
std::vector<fault_row> write_phases() {
    return {
        {"open_update PIC.P2", "\033[m" + line("\n\033[31mFail : File Open.\n"), 255, file_state::untouched},
        {"same_file PIC.P2 PIC.P2", changed, 255, file_state::untouched},
        {"read_at_start PIC.P2", changed, 255, file_state::untouched},
        // The date the file had, for a put-back after a write that fails.
        {"get_file_time PIC.P2", line("\n\033[31mFail : Writting."), 255, file_state::untouched},
        {"write PIC.P2", line("\n\033[31mFail : Writting."), 255, file_state::untouched},
        {"close PIC.P2", line("\n\033[31mFail : Writting."), 255, file_state::header_written},
        {"open_update PIC.P2", line("\n\033[31mFail : File open."), 255, file_state::header_written},
        {"same_file PIC.P2 PIC.P2", changed, 255, file_state::header_written},
        {"set_mtime PIC.P2", line("\n\033[31mFail : Time set.") + fine, 0, file_state::header_written},
        // A date that cannot be read back is not known to be set.
        {"get_mtime PIC.P2", line("\n\033[31mFail : Time set.") + fine, 0, file_state::all_done},
        {"close PIC.P2", line("\n\033[31mFail : File close!!"), 255, file_state::all_done},
        // The descriptor kept for the run, and its lock, go last.
        {"close PIC.P2", line("\n\033[31mFail : File close!!"), 255, file_state::all_done},
        // Everything is done, but "Fine." did not arrive.
        {"output_kept", fine, 2, file_state::all_done},
    };
}

std::vector<fault_row> join(std::vector<fault_row> a, const std::vector<fault_row>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<fault_row> target_read = {open_target("PIC.P2"), lock_of("exclusive", "PIC.P2"), read_of("PIC.P2")};

std::vector<typical_run> typical_runs() {
    const bytes d_notice = line("\033[33m》ＤＯＳのタイムスタンプを吸い込みました。");
    const bytes unconvertible = line("\n\033[31mFail : Cannot convert PIC_USER to Shift-JIS.");
    return {
        // A key that cannot be read is no key: the screen goes on.
        {"usage screen", {}, {{"wait_key", usage_tail, 1, file_state::untouched},
                              {"wait_key", usage_tail, 1, file_state::untouched}}, 1},
        {"no letters", {"PIC"}, join(target_read, write_phases())},
        {"a", {"PIC", "a"}, join(target_read, write_phases())},
        {"D",
         {"PIC", "D"},
         join(join(target_read,
                   {
                       // Without the file's date the run goes on, keeps the
                       // header's stamp, and ends as failed.
                       {"open_read PIC.P2", "\033[mOK : Time set.\033[m\n", 255, file_state::all_done},
                       {"get_mtime PIC.P2", "\033[mOK : Time set.\033[m\n", 255, file_state::all_done},
                       close_read("PIC.P2"),
                   }),
              write_phases())},
        // The source is read, under its shared lock, before the target
        // is locked and read.
        {"C with a source",
         {"PIC", "C", "SRC"},
         join({open_target("PIC.P2"),
               {"open_read SRC.P2", not_pic2(), 255, file_state::untouched},
               // Not known to be the target: read under its own lock.
               {"same_file SRC.P2 PIC.P2", "", -1, file_state::all_done},
               lock_of("shared", "SRC.P2"), read_of("SRC.P2"), close_read("SRC.P2"),
               lock_of("exclusive", "PIC.P2"), read_of("PIC.P2")},
              write_phases())},
        // The target as its own source is read under the run's exclusive
        // lock, taken early; asking for it again keeps it.
        {"C from the target itself",
         {"PIC", "C", "PIC"},
         join({open_target("PIC.P2"),
               {"open_read PIC.P2", not_pic2(), 255, file_state::untouched},
               // Taken for another file, the source gets a shared lock,
               // let go before the target's.
               {"same_file PIC.P2 PIC.P2", "", -1, file_state::all_done},
               lock_of("exclusive", "PIC.P2"), read_of("PIC.P2"), close_read("PIC.P2"),
               lock_of("exclusive", "PIC.P2"), read_of("PIC.P2")},
              write_phases())},
        // Another program holds the target: the run waits for it.
        {"a held target",
         {"PIC"},
         join({open_target("PIC.P2"), lock_of("exclusive", "PIC.P2"), wait_for_lock_of("exclusive", "PIC.P2"),
               read_of("PIC.P2")},
              write_phases()),
         0,
         {"PIC.P2"}},
        {"a held copy source",
         {"PIC", "C", "SRC"},
         join({open_target("PIC.P2"),
               {"open_read SRC.P2", not_pic2(), 255, file_state::untouched},
               {"same_file SRC.P2 PIC.P2", "", -1, file_state::all_done},
               lock_of("shared", "SRC.P2"), wait_for_lock_of("shared", "SRC.P2"), read_of("SRC.P2"),
               close_read("SRC.P2"), lock_of("exclusive", "PIC.P2"), read_of("PIC.P2")},
              write_phases()),
         0,
         {"SRC.P2"}},
        {"W",
         {"PIC", "W"},
         join(join(target_read, {{"read_word", line("\n\033[31mFail : Cannot read the typed title."), 255,
                                  file_state::untouched}}),
              write_phases())},
        {"o",
         {"PIC", "o"},
         join(join(target_read,
                   {
                       // A failed look-up is an unset variable: USER is asked next.
                       {"getenv PIC_USER", "", -1, file_state::all_done},
                       {"convert", unconvertible, 255, file_state::untouched},
                   }),
              write_phases())},
    };
}

void set_up_world(fake_host::world& w) {
    header_fields source;
    source.title = "source title";
    source.stamp = 0x31390B30 + 77;
    w = fake_host::world{};
    w.files["PIC.P2"] = {make_pic2({}), 1000000000};
    w.files["SRC.P2"] = {make_pic2(source), 1100000000};
    w.env = {{"PIC_USER", "picuser"}, {"USER", "login"}};
    w.input = "typed words\n";
    // A write that fails gets part of the block in first, as one cut short
    // by a full disk does; the old header must then be put back.
    w.failing_write_keeps = {60};
}

TEST(fault_injection, every_host_call_of_the_typical_runs_fails_safely) {
    fake_host::world& w = fake_host::current();
    const bytes wait_line = line("Wait : Another program is using the file; waiting until it is done.");
    for (const typical_run& run : typical_runs()) {
        set_up_world(w);
        w.held_elsewhere = run.held_elsewhere;
        const fake_host::file_entry before = w.files["PIC.P2"];
        ASSERT_EQ(fake_host::run(run.args), run.status) << run.name;
        ASSERT_EQ(w.out.ends_with(fine), run.status == 0) << run.name;
        // A run says once that it waits, and only when it does.
        const std::size_t wait_at = w.out.find(wait_line);
        ASSERT_EQ(wait_at != std::string::npos, !run.held_elsewhere.empty()) << run.name;
        if (wait_at != std::string::npos) {
            ASSERT_EQ(w.out.find(wait_line, wait_at + 1), std::string::npos) << run.name;
        }
        const fake_host::file_entry done = w.files["PIC.P2"];
        const std::vector<std::string> calls = w.calls;

        // The table names every call of the run, in order.
        std::vector<std::string> named;
        for (const fault_row& row : run.rows) named.push_back(row.call);
        ASSERT_EQ(calls, named) << run.name;

        for (std::size_t k = 0; k < run.rows.size(); ++k) {
            const fault_row& row = run.rows[k];
            set_up_world(w);
            w.held_elsewhere = run.held_elsewhere;
            const fake_host::file_entry source_before = w.files["SRC.P2"];
            w.fail_call = static_cast<long>(k);
            const int status = fake_host::run(run.args);
            const std::string where = run.name + ", call " + std::to_string(k) + " " + row.call;
            EXPECT_EQ(w.files["SRC.P2"].bytes, source_before.bytes) << where;
            if (row.status < 0) {  // not a failure: the run ends as it would anyway
                EXPECT_EQ(status, 0) << where;
                continue;
            }
            EXPECT_EQ(status, row.status) << where;
            EXPECT_TRUE(w.out.ends_with(row.tail)) << where << "\n" << utf8_from_cp932(w.out);
            const bool got_through = row.status == 0 || row.call == "output_kept";
            if (row.call == "output_kept") {
                EXPECT_EQ(w.err, "tvsl: standard output: lost\n") << where;
            }
            EXPECT_EQ(w.out.find("Fine."), got_through ? w.out.size() - fine.size() : std::string::npos) << where;
            const fake_host::file_entry& after = w.files["PIC.P2"];
            switch (row.state) {
                case file_state::untouched:
                    EXPECT_EQ(after.bytes, before.bytes) << where;
                    EXPECT_EQ(after.mtime, before.mtime) << where;
                    break;
                case file_state::header_written:
                    EXPECT_EQ(after.bytes, done.bytes) << where;
                    EXPECT_EQ(after.mtime, before.mtime) << where;
                    break;
                case file_state::all_done:
                    EXPECT_EQ(after.bytes.substr(120), before.bytes.substr(120)) << where;
                    EXPECT_EQ(after.bytes.substr(0, 4), "P2DT") << where;
                    break;
            }
        }
    }
}

// tvsl-info shows the files it could look at and fails the others; a
// failed close of a file it only read loses nothing; output that did not
// arrive fails the run.
TEST(fault_injection, every_host_call_of_tvsl_info_fails_as_that_file_alone) {
    struct info_row {
        std::string call;
        int status;
        std::string err;
    };
    const std::vector<info_row> rows = {
        {"catch_signals", 0, ""},
        {"open_regular PIC.P2", 2, "tvsl-info: PIC.P2: cannot be opened\n"},
        {"read PIC.P2", 2, "tvsl-info: PIC.P2: cannot be read\n"},
        {"close PIC.P2", 0, ""},
        {"open_regular SRC.P2", 2, "tvsl-info: SRC.P2: cannot be opened\n"},
        {"read SRC.P2", 2, "tvsl-info: SRC.P2: cannot be read\n"},
        {"close SRC.P2", 0, ""},
        // Both files were read and shown, but the output did not arrive.
        {"output_kept", 2, "tvsl-info: standard output: lost\n"},
    };
    fake_host::world& w = fake_host::current();
    for (const char* form : {"", "--json", "--csv"}) {
        std::vector<std::string> args = {"PIC.P2", "SRC.P2"};
        if (*form != '\0') args.insert(args.begin(), form);
        set_up_world(w);
        ASSERT_EQ(fake_host::run_info(args), 0);
        std::vector<std::string> named;
        for (const info_row& row : rows) named.push_back(row.call);
        ASSERT_EQ(w.calls, named);
        const std::string whole = w.out;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            set_up_world(w);
            const fake_host::world before = w;
            w.fail_call = static_cast<long>(k);
            EXPECT_EQ(fake_host::run_info(args), rows[k].status) << form << " " << rows[k].call;
            EXPECT_EQ(w.err, rows[k].err) << form << " " << rows[k].call;
            // The other file is shown all the same.
            const std::string other = k < 4 ? "SRC.P2" : "PIC.P2";
            EXPECT_NE(w.out.find(other), std::string::npos) << form << " " << rows[k].call;
            if (rows[k].status == 0) {
                EXPECT_EQ(w.out, whole) << form << " " << rows[k].call;
            }
            for (const auto& [name, entry] : before.files) {
                EXPECT_EQ(w.files.at(name).bytes, entry.bytes) << form << " " << rows[k].call;
                EXPECT_EQ(w.files.at(name).mtime, entry.mtime) << form << " " << rows[k].call;
            }
        }
    }
}

// Each row of a workbook as its first cell, and its last (the error
// column's, after ": ") when it has one: "file: error" first, then
// "PIC.P2" or "PIC.P2: cannot be read". Its problem when it is no workbook.
std::vector<std::string> workbook_files(const std::string& workbook) {
    std::vector<workbook_row> rows;
    std::string problem;
    if (!read_workbook(workbook, rows, problem)) return {problem};
    std::vector<std::string> files;
    for (const workbook_row& row : rows) {
        std::string file;
        for (const workbook_cell& cell : row.cells) {
            if (cell.column == 0) file += cell.text;
            if (cell.column == 23) file += ": " + cell.text;
        }
        files.push_back(file);
    }
    return files;
}

// tvsl-info --xlsx asks first whether standard output is a terminal; a look
// that fails is none, and the workbook goes out. Otherwise it fails as the
// other forms do: a file alone, or the output.
TEST(fault_injection, every_host_call_of_tvsl_info_xlsx_fails_as_that_file_alone) {
    struct xlsx_row {
        std::string call;
        int status;
        std::string err;
        std::vector<std::string> files;  // the workbook's first column
    };
    const std::string header = "file: error";
    const std::vector<std::string> both = {header, "PIC.P2", "SRC.P2"};
    const std::vector<xlsx_row> rows = {
        {"output_is_terminal", 0, "", both},
        {"catch_signals", 0, "", both},
        {"open_regular PIC.P2", 2, "tvsl-info: PIC.P2: cannot be opened\n", {header, "PIC.P2: cannot be opened", "SRC.P2"}},
        {"read PIC.P2", 2, "tvsl-info: PIC.P2: cannot be read\n", {header, "PIC.P2: cannot be read", "SRC.P2"}},
        {"close PIC.P2", 0, "", both},
        {"open_regular SRC.P2", 2, "tvsl-info: SRC.P2: cannot be opened\n", {header, "PIC.P2", "SRC.P2: cannot be opened"}},
        {"read SRC.P2", 2, "tvsl-info: SRC.P2: cannot be read\n", {header, "PIC.P2", "SRC.P2: cannot be read"}},
        {"close SRC.P2", 0, "", both},
        // The workbook went out whole; it did not arrive.
        {"output_kept", 2, "tvsl-info: standard output: lost\n", both},
    };
    const std::vector<std::string> args = {"--xlsx", "PIC.P2", "SRC.P2"};
    fake_host::world& w = fake_host::current();
    set_up_world(w);
    ASSERT_EQ(fake_host::run_info(args), 0);
    std::vector<std::string> named;
    for (const xlsx_row& row : rows) named.push_back(row.call);
    ASSERT_EQ(w.calls, named);
    const std::string whole = w.out;
    ASSERT_EQ(workbook_files(whole), both);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        set_up_world(w);
        const fake_host::world before = w;
        w.fail_call = static_cast<long>(k);
        EXPECT_EQ(fake_host::run_info(args), rows[k].status) << rows[k].call;
        EXPECT_EQ(w.err, rows[k].err) << rows[k].call;
        EXPECT_EQ(workbook_files(w.out), rows[k].files) << rows[k].call;
        if (rows[k].status == 0) {
            EXPECT_EQ(w.out, whole) << rows[k].call;
        }
        for (const auto& [name, entry] : before.files) {
            EXPECT_EQ(w.files.at(name).bytes, entry.bytes) << rows[k].call;
            EXPECT_EQ(w.files.at(name).mtime, entry.mtime) << rows[k].call;
        }
    }
    // On a terminal the run ends before it catches a signal or opens a file.
    set_up_world(w);
    w.output_terminal = true;
    EXPECT_EQ(fake_host::run_info(args), 1);
    EXPECT_EQ(w.calls, std::vector<std::string>{"output_is_terminal"});
    EXPECT_EQ(w.out, "");
    EXPECT_EQ(w.err,
              "tvsl-info: --xlsx writes a workbook: send it to a file, not a terminal (usage: tvsl-info --xlsx [-r] "
              "FILE... > TABLE.xlsx)\n");
}

// tvsl-set edits each file alone: whatever host call fails, the file it
// concerns is changed only as far as the run got with it, the other files
// are edited all the same, and the run ends with status 2; a failure
// before the first file ends it with status 1 and touches nothing.
struct set_row {
    std::string call;
    int status;       // -1: not a failure, the run ends with 0 (its edit may differ)
    std::string err;  // the one line on standard error
    file_state state;  // of the file the call concerns; every file when the status is 1
    std::string about = "";  // the file a call concerns when the call's name does not say
};

struct set_run {
    std::string name;
    std::vector<std::string> args;
    std::vector<set_row> rows;  // one for every host call of the run, in order
    std::vector<std::string> targets = {"A.P2", "B.P2"};
    std::set<std::string> held_elsewhere = {};  // files that another program holds locked
    std::string said = "";                      // standard error of the run without failures
};

// The calls of one file edited in place, and what failing each leaves.
std::vector<set_row> edit_calls(const std::string& name) {
    const auto why = [&](const std::string& text) { return "tvsl-set: " + name + ": " + text + "\n"; };
    return {
        {"open_regular_update " + name, 2, why("cannot be opened"), file_state::untouched},
        {"try_lock_exclusive " + name, 2, why("cannot be locked"), file_state::untouched},
        {"read " + name, 2, why("cannot be read"), file_state::untouched},
        // A check that cannot be made counts as a file that has changed.
        {"name_leads_to " + name, 2, why("the file has changed"), file_state::untouched},
        {"read_at_start " + name, 2, why("the file has changed"), file_state::untouched},
        {"write_at_start " + name, 2, why("the header could not be written"), file_state::untouched},
        {"set_file_time " + name, 2, why("the header is written, but the file's date could not be set"),
         file_state::header_written},
        {"get_file_time " + name, 2, why(read_back), file_state::all_done},
        {"close " + name, 2, why("the file could not be closed after the write"), file_state::all_done},
    };
}

// With --sync: one flush, once the date is read back, before the close.
std::vector<set_row> synced_edit_calls(const std::string& name) {
    std::vector<set_row> rows = edit_calls(name);
    rows.insert(rows.end() - 1,
                {"flush " + name, 2,
                 "tvsl-set: " + name + ": the header is written and the file's date set, but they could not be flushed "
                 "to the disk\n",
                 file_state::all_done});
    return rows;
}

// A look that writes nothing: a failed close loses nothing.
std::vector<set_row> dry_run_calls(const std::string& name) {
    const auto why = [&](const std::string& text) { return "tvsl-set: " + name + ": " + text + "\n"; };
    return {
        {"open_regular_update " + name, 2, why("cannot be opened"), file_state::untouched},
        {"try_lock_shared " + name, 2, why("cannot be locked"), file_state::untouched},
        {"read " + name, 2, why("cannot be read"), file_state::untouched},
        {"name_leads_to " + name, 2, why("the file has changed"), file_state::untouched},
        {"close " + name, -1, "", file_state::untouched},
    };
}

// The last call of every run: a report that did not arrive is a failure
// too, though every file is edited.
const set_row report_kept = {"output_kept", 2, "tvsl-set: standard output: lost\n", file_state::all_done};
// The first call once everything is checked: from here on a signal ends the
// run between two files.
const set_row signals_caught = {"catch_signals", -1, "", file_state::all_done};

std::vector<set_row> joined(std::vector<std::vector<set_row>> parts) {
    std::vector<set_row> all;
    for (const std::vector<set_row>& part : parts) all.insert(all.end(), part.begin(), part.end());
    all.push_back(report_kept);
    return all;
}

const std::string no_shift_jis = ": the text has a character that Shift-JIS lacks, or bytes that are no text of the locale\n";
// A failed conversion stands for a title without a Shift-JIS form.
const set_row title_conversion = {"convert", 1, "tvsl-set: --title" + no_shift_jis, file_state::untouched};

// A text made from a file's path that has no Shift-JIS form fails that
// file alone.
set_row path_conversion(const std::string& name) {
    return {"convert", 2, "tvsl-set: " + name + ": its path" + no_shift_jis.substr(std::string(": the text").size()),
            file_state::untouched, name};
}

// A file that another program holds locked is waited for after a line
// that says so; from then on that line is on standard error too.
set_run waiting_run() {
    const std::string waiting = "tvsl-set: A.P2: another program is using the file; waiting until it is done\n";
    std::vector<set_row> rows = edit_calls("A.P2");
    rows.insert(rows.begin() + 2, {"wait_lock_exclusive A.P2", 2, "tvsl-set: A.P2: cannot be locked\n", file_state::untouched});
    rows = joined({{signals_caught}, rows, edit_calls("B.P2")});
    rows[0].err = waiting;
    for (std::size_t k = 3; k < rows.size(); ++k) rows[k].err = waiting + rows[k].err;
    return {"waiting", {"--aspect", "1:1", "A.P2", "B.P2"}, rows, {"A.P2", "B.P2"}, {"A.P2"}, waiting};
}

std::vector<set_run> set_runs() {
    const std::string source_failed = "tvsl-set: --copy-from SRC.P2: ";
    return {
        {"fields",
         {"--title", "T", "--aspect", "4:3", "A.P2", "B.P2"},
         joined({{title_conversion, signals_caught}, edit_calls("A.P2"), edit_calls("B.P2")})},
        {"file date into the stamp, date kept",
         {"A.P2", "--stamp", "file-date", "--file-date", "keep", "B.P2"},
         joined({{signals_caught}, edit_calls("A.P2"), edit_calls("B.P2")})},
        {"JSON", {"--json", "--number", "9", "A.P2", "B.P2"}, joined({{signals_caught}, edit_calls("A.P2"), edit_calls("B.P2")})},
        {"synced", {"--sync", "--aspect", "4:3", "A.P2", "B.P2"},
         joined({{signals_caught}, synced_edit_calls("A.P2"), synced_edit_calls("B.P2")})},
        {"dry run",
         {"--dry-run", "--title", "T", "A.P2", "B.P2"},
         joined({{title_conversion, signals_caught}, dry_run_calls("A.P2"), dry_run_calls("B.P2")})},
        // The source is read once, under its shared lock, before any file.
        {"copy",
         {"--copy-from", "SRC.P2", "--title", "T", "A.P2", "B.P2"},
         joined({{title_conversion,
                  {"open_regular SRC.P2", 1, source_failed + "cannot be opened\n", file_state::untouched},
                  {"try_lock_shared SRC.P2", 1, source_failed + "cannot be locked\n", file_state::untouched},
                  {"read SRC.P2", 1, source_failed + "cannot be read\n", file_state::untouched},
                  {"close SRC.P2", -1, "", file_state::all_done}, signals_caught},
                 edit_calls("A.P2"), edit_calls("B.P2")})},
        {"author from the environment",
         {"--author-from-env", "A.P2", "B.P2"},
         joined({{// A failed look-up is an unset variable: USER is asked next.
                  {"getenv PIC_USER", -1, "", file_state::all_done},
                  {"convert", 1, "tvsl-set: PIC_USER" + no_shift_jis, file_state::untouched}, signals_caught},
                 edit_calls("A.P2"), edit_calls("B.P2")})},
        waiting_run(),
        // The table is read whole before any file; its size only makes
        // room for it, so a size that cannot be asked loses nothing.
        {"table",
         {"--from", "t.csv"},
         joined({{{"open_regular t.csv", 1, "tvsl-set: --from t.csv: cannot be opened\n", file_state::untouched},
                  {"file_size t.csv", -1, "", file_state::all_done},
                  {"read t.csv", 1, "tvsl-set: --from t.csv: cannot be read\n", file_state::untouched},
                  // The read that finds the end.
                  {"read t.csv", 1, "tvsl-set: --from t.csv: cannot be read\n", file_state::untouched},
                  {"close t.csv", -1, "", file_state::all_done}, signals_caught},
                 edit_calls("A.P2"), edit_calls("B.P2")})},
        // {dir} of a name given without a folder: the current folder's,
        // asked for that file alone.
        {"texts from the path",
         {"--title", "{dir}", "--subtitle", "{stem}", "A.P2", "top/sub/B.P2"},
         joined({{title_conversion,
                  {"convert", 1, "tvsl-set: --subtitle" + no_shift_jis, file_state::untouched},
                  signals_caught,
                  {"current_folder", 2, "tvsl-set: A.P2: the current folder's name, for {dir}, cannot be told\n",
                   file_state::untouched, "A.P2"},
                  path_conversion("A.P2"), path_conversion("A.P2")},
                 edit_calls("A.P2"),
                 {path_conversion("top/sub/B.P2"), path_conversion("top/sub/B.P2")},
                 edit_calls("top/sub/B.P2")}),
         {"A.P2", "top/sub/B.P2"}},
        // A directory that cannot be opened or listed is one failure, and
        // the walk goes on beside it; one only walked loses nothing when
        // its close fails.
        {"walk",
         {"-r", "--aspect", "1:1", "top"},
         joined({{signals_caught,
                  {"open_directory top", 2, "tvsl-set: top: cannot be read\n", file_state::untouched},
                  {"list top", 2, "tvsl-set: top: cannot be read\n", file_state::untouched}},
                 edit_calls("top/A.P2"),
                 {{"open_directory_at top/sub", 2, "tvsl-set: top/sub: cannot be read\n", file_state::untouched},
                  {"close_directory top", -1, "", file_state::all_done},
                  {"list top/sub", 2, "tvsl-set: top/sub: cannot be read\n", file_state::untouched}},
                 edit_calls("top/sub/B.P2"),
                 {{"close_directory top/sub", -1, "", file_state::all_done}}}),
         {"top/A.P2", "top/sub/B.P2"}},
    };
}

void set_up_set_world(fake_host::world& w) {
    header_fields a;
    a.title = "first";
    header_fields b;
    b.title = "second";
    b.stamp = 0x31390B30 + 12345;
    header_fields source;
    source.author = "source author";
    source.stamp = 0x31390B30 + 77;
    w = fake_host::world{};
    w.files["A.P2"] = {make_pic2(a), jst(2001, 2, 3, 4, 5, 6)};
    w.files["B.P2"] = {make_pic2(b, 10), jst(2002, 3, 4, 5, 6, 8)};
    w.files["SRC.P2"] = {make_pic2(source), 1100000000};
    // A tree for the walk, with a file and a FIFO that it passes over.
    fake_host::file_entry directory;
    directory.regular = false;
    directory.directory = true;
    fake_host::file_entry fifo;
    fifo.regular = false;
    w.files["top"] = directory;
    w.files["top/sub"] = directory;
    w.files["top/A.P2"] = w.files["A.P2"];
    w.files["top/sub/B.P2"] = w.files["B.P2"];
    w.files["top/notes.txt"] = w.files["A.P2"];
    w.files["top/fifo.P2"] = fifo;
    w.files["t.csv"] = {"file,title,aspect_x,aspect_y\r\nA.P2,from the table,4,3\r\nB.P2,second,1,1\r\n", 1100000000};
    w.env = {{"PIC_USER", "picuser"}, {"USER", "login"}};
    w.failing_write_keeps = {60};
}

TEST(fault_injection, every_host_call_of_tvsl_set_fails_as_that_file_alone) {
    fake_host::world& w = fake_host::current();
    for (const set_run& run : set_runs()) {
        set_up_set_world(w);
        w.held_elsewhere = run.held_elsewhere;
        const fake_host::world before = w;
        ASSERT_EQ(fake_host::run_set(run.args), 0) << run.name << "\n" << w.err;
        ASSERT_EQ(w.err, run.said) << run.name;
        const fake_host::world done = w;
        std::vector<std::string> named;
        for (const set_row& row : run.rows) named.push_back(row.call);
        ASSERT_EQ(w.calls, named) << run.name;

        for (std::size_t k = 0; k < run.rows.size(); ++k) {
            const set_row& row = run.rows[k];
            const std::string where = run.name + ", call " + std::to_string(k) + " " + row.call;
            set_up_set_world(w);
            w.held_elsewhere = run.held_elsewhere;
            w.fail_call = static_cast<long>(k);
            const int status = fake_host::run_set(run.args);
            EXPECT_EQ(w.err, row.err) << where;
            EXPECT_EQ(status, row.status < 0 ? 0 : row.status) << where;
            for (const char* other : {"SRC.P2", "top/notes.txt"}) {
                EXPECT_EQ(w.files.at(other).bytes, before.files.at(other).bytes) << where << " " << other;
            }
            if (row.status < 0) continue;
            const bool json = run.args[0] == "--json";
            // The file or the directory the failing call was about.
            const std::string object = !row.about.empty() ? row.about : row.call.substr(row.call.find(' ') + 1);
            for (const std::string& name : run.targets) {
                const bool concerned = row.status == 1 || object == name || name.starts_with(object + "/");
                const file_state state = concerned ? row.state : file_state::all_done;
                const fake_host::file_entry& after = w.files.at(name);
                const fake_host::file_entry& old = before.files.at(name);
                const fake_host::file_entry& edited = done.files.at(name);
                EXPECT_EQ(after.bytes, state == file_state::untouched ? old.bytes : edited.bytes) << where << " " << name;
                EXPECT_EQ(after.mtime, state == file_state::all_done ? edited.mtime : old.mtime) << where << " " << name;
                if (json && row.status == 2) {
                    // The record holds the line's reason, or what changed.
                    const std::string line_start = "tvsl-set: " + name + ": ";
                    const std::string record =
                        "{\"file\": \"" + name + "\", " +
                        (concerned ? "\"error\": \"" + row.err.substr(line_start.size(), row.err.size() - line_start.size() - 1) + "\"}"
                                   : std::string("\"changed\": ["));
                    EXPECT_NE(w.out.find(record), std::string::npos) << where << "\n" << w.out;
                }
            }
        }
    }
}

// A logged run: whatever host call fails, the run ends with 2, no file is
// written that the log on the disk does not describe, and --undo then
// brings every file back to its bytes and its date to the nanosecond.
// Whatever call of --undo fails, a second --undo finishes the work.
struct logged_row {
    std::string call;
    int status;       // -1: not a failure, the run ends with 0
    std::string err;  // standard error
};

std::vector<logged_row> logged_file_calls(const std::string& name) {
    const auto why = [&](const std::string& text) { return "tvsl-set: " + name + ": " + text + "\n"; };
    return {
        {"open_regular_update " + name, 2, why("cannot be opened")},
        {"identity " + name, 2, why("cannot be opened")},
        {"try_lock_exclusive " + name, 2, why("cannot be locked")},
        {"read " + name, 2, why("cannot be read")},
        {"name_leads_to " + name, 2, why("the file has changed")},
    };
}

std::vector<logged_row> written_file_calls(const std::string& name) {
    const auto why = [&](const std::string& text) { return "tvsl-set: " + name + ": " + text + "\n"; };
    return {
        {"read_at_start " + name, 2, why("the file has changed")},
        {"write_at_start " + name, 2, why("the header could not be written")},
        {"set_file_time " + name, 2, why("the header is written, but the file's date could not be set")},
        {"get_file_time " + name, 2, why(read_back)},
        {"close " + name, 2, why("the file could not be closed after the write")},
    };
}

const std::string removed = "; it is removed again, and no file is edited\n";

std::vector<logged_row> logged_run_rows() {
    const std::string log = "tvsl-set: --undo-log undo.log: ";
    const std::string stops = "; the run stops before the next file is written\n";
    std::vector<logged_row> rows = {
        // Not a failure: a room that cannot be told gives groups of 16 files.
        {"descriptor_room", -1, ""},
        {"create undo.log", 2, log + "cannot be created\n"},
        // The log holds no record yet: it goes again.
        {"current_directory", 2, log + "the working directory or the time cannot be had for the undo log" + removed},
        {"clock", 2, log + "the working directory or the time cannot be had for the undo log" + removed},
        {"append undo.log", 2, log + "the undo log could not be written" + removed},
        // Not a failure: a run whose signals could not be caught goes on.
        {"catch_signals", -1, ""},
    };
    for (const std::string name : {"A.P2", "B.P2"}) {
        const std::vector<logged_row> file = logged_file_calls(name);
        rows.insert(rows.end(), file.begin(), file.end());
    }
    rows.push_back({"append undo.log", 2, log + "the undo log could not be written" + stops});
    // The first line goes to the disk with the first group, and with the
    // first flush the log's entry in its directory.
    rows.push_back({"flush undo.log", 2, log + "the undo log could not be flushed to the disk" + stops});
    rows.push_back({"flush_directory_of undo.log", 2, log + "the undo log could not be flushed to the disk" + stops});
    for (const std::string name : {"A.P2", "B.P2"}) {
        const std::vector<logged_row> file = written_file_calls(name);
        rows.insert(rows.end(), file.begin(), file.end());
    }
    rows.push_back({"close undo.log", 2, log + "the undo log could not be closed\n"});
    rows.push_back({"output_kept", 2, "tvsl-set: standard output: lost\n"});
    return rows;
}

std::vector<logged_row> undo_rows() {
    const std::string log = "tvsl-set: --undo undo.log: ";
    std::vector<logged_row> rows = {
        {"open_regular undo.log", 1, log + "cannot be opened\n"},
        {"read undo.log", 2, log + "cannot be read; nothing is undone\n"},
        {"read undo.log", 2, log + "cannot be read; nothing is undone\n"},
        {"change_directory /work", 2, log + "the run's working directory /work cannot be entered; nothing is undone\n"},
        // Not a failure: an undo whose signals could not be caught goes on.
        {"catch_signals", -1, ""},
    };
    // The records read back at once, then taken back last file first.
    rows.push_back({"read_at undo.log", 2, log + "has changed or cannot be read since it was checked; the undo stops\n"});
    for (const std::string name : {"B.P2", "A.P2"}) {
        const auto why = [&](const std::string& text) { return "tvsl-set: " + name + ": " + text + "\n"; };
        const std::vector<logged_row> file = {
            {"open_regular_update " + name, 2, why("cannot be opened")},
            {"try_lock_exclusive " + name, 2, why("cannot be locked")},
            {"identity " + name, 2, why("cannot be opened")},
            {"read " + name, 2, why("cannot be read")},
            {"name_leads_to " + name, 2, why("the file has changed")},
            {"read_at_start " + name, 2, why("the file has changed")},
            {"write_at_start " + name, 2, why("the header could not be written")},
            {"set_file_time " + name, 2, why("the header is written, but the file's date could not be set")},
            {"get_file_time " + name, 2, why(read_back)},
            {"close " + name, 2, why("the file could not be closed after the write")},
        };
        rows.insert(rows.end(), file.begin(), file.end());
    }
    // The log is only read: a failed close loses nothing.
    rows.push_back({"close undo.log", -1, ""});
    rows.push_back({"output_kept", 2, "tvsl-set: standard output: lost\n"});
    return rows;
}

void expect_named_calls(const std::vector<std::string>& calls, const std::vector<logged_row>& rows, const char* what) {
    std::vector<std::string> named;
    for (const logged_row& row : rows) named.push_back(row.call);
    ASSERT_EQ(calls, named) << what;
}

void expect_files_as(const fake_host::world& w, const fake_host::world& was, const std::string& where) {
    for (const char* name : {"A.P2", "B.P2"}) {
        EXPECT_EQ(w.files.at(name).bytes, was.files.at(name).bytes) << where << " " << name;
        EXPECT_EQ(w.files.at(name).mtime, was.files.at(name).mtime) << where << " " << name;
        EXPECT_EQ(w.files.at(name).mtime_ns, was.files.at(name).mtime_ns) << where << " " << name;
    }
}

// A log that holds at least its first line; a log that lost even that was
// made before any file was touched.
bool has_log(const fake_host::world& w) {
    const auto it = w.files.find("undo.log");
    return it != w.files.end() && it->second.bytes.find('\n') != std::string::npos;
}

TEST(fault_injection, every_host_call_of_a_logged_run_and_of_its_undo_fails_safely) {
    fake_host::world& w = fake_host::current();
    const std::vector<std::string> run_args = {"--undo-log", "undo.log", "--aspect", "4:3", "A.P2", "B.P2"};
    const std::vector<std::string> undo_args = {"--undo", "undo.log"};
    const auto set_up = [&w] {
        set_up_set_world(w);
        w.files["A.P2"].mtime_ns = 123456789;
    };
    set_up();
    const fake_host::world before = w;
    ASSERT_EQ(fake_host::run_set(run_args), 0) << w.err;
    expect_named_calls(w.calls, logged_run_rows(), "logged run");
    const fake_host::world edited = w;
    EXPECT_NE(edited.files.at("A.P2").bytes, before.files.at("A.P2").bytes);
    ASSERT_EQ(fake_host::run_set(undo_args), 0) << w.err;
    EXPECT_EQ(w.out, "tvsl-set: 2 files undone\n");
    expect_named_calls(w.calls, undo_rows(), "undo");
    expect_files_as(w, before, "undo");

    const std::vector<logged_row> rows = logged_run_rows();
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::string where = "logged run, call " + std::to_string(k) + " " + rows[k].call;
        set_up();
        w.fail_call = static_cast<long>(k);
        EXPECT_EQ(fake_host::run_set(run_args), rows[k].status < 0 ? 0 : rows[k].status) << where;
        EXPECT_EQ(w.err, rows[k].err) << where;
        w.fail_call = -1;
        if (rows[k].err.ends_with(removed)) {
            EXPECT_EQ(w.files.count("undo.log"), 0u) << where;
        }
        if (has_log(w)) {
            EXPECT_EQ(fake_host::run_set(undo_args), 0) << where << "\n" << w.err;
        }
        expect_files_as(w, before, where);
    }

    const std::vector<logged_row> undo = undo_rows();
    for (std::size_t k = 0; k < undo.size(); ++k) {
        const std::string where = "undo, call " + std::to_string(k) + " " + undo[k].call;
        w = edited;
        w.fail_call = static_cast<long>(k);
        EXPECT_EQ(fake_host::run_set(undo_args), undo[k].status < 0 ? 0 : undo[k].status) << where;
        EXPECT_EQ(w.err, undo[k].err) << where;
        w.fail_call = -1;
        EXPECT_EQ(fake_host::run_set(undo_args), 0) << where << "\n" << w.err;
        expect_files_as(w, before, where);
    }
}

// The log's first line cannot be written, nor can the log be removed
// again: it is left without a record, the line says so, and no file is
// edited.
TEST(fault_injection, a_log_begun_in_vain_that_cannot_be_removed_is_said_to_hold_no_record) {
    fake_host::world& w = fake_host::current();
    set_up_set_world(w);
    const fake_host::world before = w;
    w.fail_call = 4;  // descriptor_room, create, current_directory, clock, append
    w.fail_also = 5;  // remove
    EXPECT_EQ(fake_host::run_set({"--undo-log", "undo.log", "--aspect", "4:3", "A.P2", "B.P2"}), 2);
    EXPECT_EQ(w.calls.at(4), "append undo.log !");
    EXPECT_EQ(w.calls.at(5), "remove undo.log !");
    EXPECT_EQ(w.err, "tvsl-set: --undo-log undo.log: the undo log could not be written; it could not be removed again "
                     "(it holds no record), and no file is edited\n");
    EXPECT_EQ(w.files.count("undo.log"), 1u);
    expect_files_as(w, before, "a log begun in vain");
}

// A record's name (a table's, an undo log's) with a link on its way now
// fails alone, nothing else asked of it, and the other records go on.
// A run that writes no file gives its log no record; the log still goes to
// the disk, with its entry, before the run ends, and a flush that fails
// says so.
TEST(fault_injection, a_log_without_records_is_flushed_at_the_end) {
    fake_host::world& w = fake_host::current();
    const std::vector<std::string> args = {"--undo-log", "undo.log", "--aspect", "4:3", "NONE.P2"};
    const std::string missing = "tvsl-set: NONE.P2: no such file\n";
    set_up_set_world(w);
    ASSERT_EQ(fake_host::run_set(args), 2) << w.err;
    EXPECT_EQ(w.err, missing);
    const auto flush = std::find(w.calls.begin(), w.calls.end(), "flush undo.log");
    ASSERT_NE(flush, w.calls.end());
    ASSERT_LT(flush + 2, w.calls.end());
    EXPECT_EQ(*(flush + 1), "flush_directory_of undo.log");
    EXPECT_EQ(*(flush + 2), "close undo.log");
    for (const long k : {flush - w.calls.begin(), flush - w.calls.begin() + 1}) {
        set_up_set_world(w);
        w.fail_call = k;
        EXPECT_EQ(fake_host::run_set(args), 2) << k;
        EXPECT_EQ(w.err, missing + "tvsl-set: --undo-log undo.log: the undo log could not be flushed to the disk\n")
            << k;
    }
}

TEST(fault_injection, a_record_through_a_link_fails_alone_and_the_others_go_on) {
    fake_host::world& w = fake_host::current();
    set_up_set_world(w);
    ASSERT_EQ(fake_host::run_info({"--json", "top/A.P2", "top/sub/B.P2"}), 0) << w.err;
    const std::string table = w.out;
    const std::string failed = "tvsl-set: top/sub/B.P2: leads through a link: left alone\n";
    const auto asked_of_b = [&w] {
        std::vector<std::string> calls;
        for (const std::string& call : w.calls) {
            if (call.ends_with(" top/sub/B.P2")) calls.push_back(call);
        }
        return calls;
    };

    set_up_set_world(w);
    w.files["t.json"] = {table, 0};
    w.files["top/sub"].link = true;
    EXPECT_EQ(fake_host::run_set({"--from", "t.json"}), 2);
    EXPECT_EQ(w.err, failed);
    EXPECT_EQ(w.out, "tvsl-set: 0 files edited, 1 unchanged, 1 failed\n");
    EXPECT_EQ(asked_of_b(), std::vector<std::string>{"open_regular_update top/sub/B.P2"});

    set_up_set_world(w);
    const fake_host::world before = w;
    ASSERT_EQ(fake_host::run_set({"--undo-log", "undo.log", "--aspect", "4:3", "top/A.P2", "top/sub/B.P2"}), 0) << w.err;
    const fake_host::world edited = w;
    w.files["top/sub"].link = true;
    EXPECT_EQ(fake_host::run_set({"--undo", "undo.log"}), 2);
    EXPECT_EQ(w.err, failed);
    EXPECT_EQ(w.out, "tvsl-set: 1 file undone, 1 failed\n");
    EXPECT_EQ(asked_of_b(), std::vector<std::string>{"open_regular_update top/sub/B.P2"});
    EXPECT_EQ(w.files.at("top/A.P2").bytes, before.files.at("top/A.P2").bytes);
    EXPECT_EQ(w.files.at("top/sub/B.P2").bytes, edited.files.at("top/sub/B.P2").bytes);
}

// A header write cut short, and the put-back of the old header cut short
// too: the failure says which bytes are new, which are those written and
// not put back that differ from the old ones (the author's first six
// bytes, 4 to 9, are all that both edits below change before byte 60).
TEST(fault_injection, a_put_back_that_fails_too_says_which_bytes_are_new) {
    struct put_back_row {
        std::size_t written;     // what the header's write got in
        std::size_t put_back;    // what the put-back got in
        std::string new_bytes;   // "" when the file is as it was
    };
    const std::vector<put_back_row> rows = {
        {60, 0, "bytes 4 to 9 are new"},  {8, 0, "bytes 4 to 7 are new"}, {60, 6, "bytes 6 to 9 are new"},
        {60, 9, "byte 9 is new"},         {60, 60, ""},                  {3, 0, ""},
        {0, 0, ""},
    };
    struct program_run {
        std::string label;
        std::string target;
        std::string write_call;
        std::function<int()> run;
        std::function<std::string(const std::string&)> failure;  // standard error for these new bytes
        int status;
    };
    const std::vector<program_run> programs = {
        {"tvsl", "PIC.P2", "write PIC.P2", [] { return fake_host::run({"PIC", "O"}); },
         [](const std::string& new_bytes) {
             return new_bytes.empty() ? "" : "tvsl: PIC.P2: the old header could not be put back: " + new_bytes + "\n";
         },
         255},
        {"tvsl-set", "A.P2", "write_at_start A.P2", [] { return fake_host::run_set({"--author", "NEW", "A.P2", "B.P2"}); },
         [](const std::string& new_bytes) {
             return "tvsl-set: A.P2: the header could not be written" +
                    (new_bytes.empty() ? "" : ", and the old one could not be put back: " + new_bytes) + "\n";
         },
         2},
    };
    fake_host::world& w = fake_host::current();
    for (const program_run& program : programs) {
        const auto set_up = [&] { program.label == "tvsl" ? set_up_world(w) : set_up_set_world(w); };
        set_up();
        ASSERT_EQ(program.run(), 0) << program.label;
        const std::string done = w.files.at(program.target).bytes;
        const auto write_at = std::find(w.calls.begin(), w.calls.end(), program.write_call);
        ASSERT_NE(write_at, w.calls.end()) << program.label;
        const long write_index = write_at - w.calls.begin();
        for (const put_back_row& row : rows) {
            const std::string where = program.label + ", " + std::to_string(row.written) + " written, " +
                                      std::to_string(row.put_back) + " put back";
            set_up();
            const std::string old = w.files.at(program.target).bytes;
            w.fail_call = write_index;
            w.fail_also = w.fail_call + 1;
            w.failing_write_keeps = {row.written, row.put_back};
            EXPECT_EQ(program.run(), program.status) << where;
            EXPECT_EQ(w.calls.at(static_cast<std::size_t>(w.fail_also)), "write_at_start " + program.target + " !") << where;
            EXPECT_EQ(w.err, program.failure(row.new_bytes)) << where;
            std::string expected = old;
            for (std::size_t i = row.put_back; i < row.written; ++i) expected[i] = done[i];
            EXPECT_EQ(w.files.at(program.target).bytes, expected) << where;
            if (program.label == "tvsl") {
                EXPECT_TRUE(w.out.ends_with(line("\n\033[31mFail : Writting."))) << where;
            }
        }
    }
}

// The wait for a lock another program holds: tvsl waits as long as it is
// held; tvsl-set waits 10 seconds unless told otherwise, and a file still
// held then is busy while the others are edited; a copy source still held
// is a usage error.
TEST(fault_injection, the_wait_for_a_lock_is_bounded_in_tvsl_set_only) {
    struct wait_row {
        std::string label;
        std::vector<std::string> args;
        std::set<std::string> held_past_wait;
        std::vector<long> waits;  // the bound of each wait
        int status;
        std::string err;
    };
    const std::string waiting = "tvsl-set: A.P2: another program is using the file; waiting until it is done\n";
    const std::string busy = "tvsl-set: A.P2: busy: another program holds its lock\n";
    const std::vector<wait_row> rows = {
        {"tvsl", {}, {"PIC.P2"}, {host_wait_forever}, 0, ""},
        {"default", {"--aspect", "1:1", "A.P2", "B.P2"}, {"A.P2"}, {10}, 2, waiting + busy},
        {"5 seconds", {"--wait", "5", "--aspect", "1:1", "A.P2", "B.P2"}, {"A.P2"}, {5}, 2, waiting + busy},
        {"no wait", {"--wait", "0", "--aspect", "1:1", "A.P2", "B.P2"}, {"A.P2"}, {}, 2, busy},
        {"forever", {"--wait=forever", "--aspect", "1:1", "A.P2", "B.P2"}, {"A.P2"}, {host_wait_forever}, 0, waiting},
        {"dry run", {"--dry-run", "--wait", "1", "--aspect", "1:1", "A.P2", "B.P2"}, {"A.P2"}, {1}, 2, waiting + busy},
        {"copy source",
         {"--wait", "3", "--copy-from", "SRC.P2", "A.P2", "B.P2"},
         {"SRC.P2"},
         {3},
         1,
         "tvsl-set: SRC.P2: another program is using the file; waiting until it is done\n"
         "tvsl-set: --copy-from SRC.P2: busy: another program holds its lock\n"},
    };
    fake_host::world& w = fake_host::current();
    for (const wait_row& row : rows) {
        const bool tvsl = row.label == "tvsl";
        if (tvsl) {
            set_up_world(w);
        } else {
            set_up_set_world(w);
        }
        const fake_host::world before = w;
        w.held_past_wait = row.held_past_wait;
        EXPECT_EQ(tvsl ? fake_host::run({"PIC", "a"}) : fake_host::run_set(row.args), row.status) << row.label;
        EXPECT_EQ(w.lock_waits, row.waits) << row.label;
        EXPECT_EQ(w.err, row.err) << row.label;
        if (tvsl) {
            EXPECT_TRUE(w.out.ends_with(fine)) << row.label;
            continue;
        }
        const bool edits = row.status != 1 && row.args[0] != "--dry-run";
        EXPECT_EQ(w.files.at("B.P2").bytes != before.files.at("B.P2").bytes, edits) << row.label;
        EXPECT_EQ(w.files.at("A.P2").bytes != before.files.at("A.P2").bytes, row.status == 0) << row.label;
    }
}

// The walk of tvsl-info -r: a directory that cannot be listed is one
// failure and the walk goes on beside it; a file that fails is that file
// alone.
TEST(fault_injection, every_host_call_of_a_walk_fails_as_that_directory_or_file_alone) {
    struct walk_row {
        std::string call;
        std::string err;
        std::vector<std::string> shown;  // the files still shown
    };
    const std::vector<std::string> all = {"top/A.P2", "top/b.p2", "top/sub/c.P2"};
    const std::vector<walk_row> rows = {
        {"catch_signals", "", all},
        {"open_directory top", "tvsl-info: top: cannot be read\n", {}},
        {"list top", "tvsl-info: top: cannot be read\n", {}},
        {"open_regular top/A.P2", "tvsl-info: top/A.P2: cannot be opened\n", {"top/b.p2", "top/sub/c.P2"}},
        {"read top/A.P2", "tvsl-info: top/A.P2: cannot be read\n", {"top/b.p2", "top/sub/c.P2"}},
        {"close top/A.P2", "", all},
        {"open_regular top/b.p2", "tvsl-info: top/b.p2: cannot be opened\n", {"top/A.P2", "top/sub/c.P2"}},
        {"read top/b.p2", "tvsl-info: top/b.p2: cannot be read\n", {"top/A.P2", "top/sub/c.P2"}},
        {"close top/b.p2", "", all},
        {"open_directory_at top/empty", "tvsl-info: top/empty: cannot be read\n", all},
        {"list top/empty", "tvsl-info: top/empty: cannot be read\n", all},
        {"close_directory top/empty", "", all},
        {"open_directory_at top/sub", "tvsl-info: top/sub: cannot be read\n", {"top/A.P2", "top/b.p2"}},
        {"close_directory top", "", all},
        {"list top/sub", "tvsl-info: top/sub: cannot be read\n", {"top/A.P2", "top/b.p2"}},
        {"open_regular top/sub/c.P2", "tvsl-info: top/sub/c.P2: cannot be opened\n", {"top/A.P2", "top/b.p2"}},
        {"read top/sub/c.P2", "tvsl-info: top/sub/c.P2: cannot be read\n", {"top/A.P2", "top/b.p2"}},
        {"close top/sub/c.P2", "", all},
        {"close_directory top/sub", "", all},
        {"output_kept", "tvsl-info: standard output: lost\n", all},
    };
    fake_host::world& w = fake_host::current();
    const auto set_up_tree = [&w] {
        w = fake_host::world{};
        fake_host::file_entry directory;
        directory.regular = false;
        directory.directory = true;
        fake_host::file_entry fifo;
        fifo.regular = false;
        for (const char* name : {"top", "top/sub", "top/empty"}) w.files[name] = directory;
        for (const char* name : {"top/A.P2", "top/b.p2", "top/sub/c.P2", "top/notes.txt", "top/c.P2.bak"})
            w.files[name] = {make_pic2({}), 1000000000};
        w.files["top/fifo.P2"] = fifo;
    };
    const auto shown_files = [&w] {
        std::vector<std::string> shown;
        for (std::size_t at = 0; (at = w.out.find("File        : ", at)) != std::string::npos;) {
            at += 14;
            shown.push_back(w.out.substr(at, w.out.find('\n', at) - at));
        }
        return shown;
    };
    set_up_tree();
    ASSERT_EQ(fake_host::run_info({"-r", "top"}), 0);
    std::vector<std::string> named;
    for (const walk_row& row : rows) named.push_back(row.call);
    ASSERT_EQ(w.calls, named);
    ASSERT_EQ(shown_files(), all);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        set_up_tree();
        const fake_host::world before = w;
        w.fail_call = static_cast<long>(k);
        EXPECT_EQ(fake_host::run_info({"-r", "top"}), rows[k].err.empty() ? 0 : 2) << rows[k].call;
        EXPECT_EQ(w.err, rows[k].err) << rows[k].call;
        EXPECT_EQ(shown_files(), rows[k].shown) << rows[k].call;
        for (const auto& [name, entry] : before.files) {
            EXPECT_EQ(w.files.at(name).bytes, entry.bytes) << rows[k].call;
            EXPECT_EQ(w.files.at(name).mtime, entry.mtime) << rows[k].call;
        }
    }
}

// A signal that ends a batch comes during each host call of a run in turn,
// from the moment the run catches it: the file (or directory) that call
// belongs to is finished, nothing after it is opened or listed, and the
// report holds the files done, the JSON array closed.
struct signal_run {
    std::string name;
    bool info;  // tvsl-info, else tvsl-set
    std::vector<std::string> args;
};

// Whether a call starts the work on another file or directory, or on a
// directory's entries.
bool starts_a_unit(const std::string& call) {
    return call.starts_with("open_regular") || call.starts_with("open_directory") || call.starts_with("list ");
}

// The directories that `calls` opened and did not close again.
std::set<std::string> left_open(const std::vector<std::string>& calls) {
    std::set<std::string> open;
    for (const std::string& call : calls) {
        const std::string name = call.substr(call.find(' ') + 1);
        if (call.starts_with("open_directory")) open.insert(name);
        if (call.starts_with("close_directory ")) open.erase(name);
    }
    return open;
}

// The records of a whole JSON array that the first `count` of them
// would make.
std::string first_records(const std::string& whole, std::size_t count) {
    std::string out = "[\n";
    std::size_t at = 2;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t end = whole.find('\n', at);
        std::string record = whole.substr(at, end - at);
        if (k + 1 == count && record.ends_with(",")) record.pop_back();
        out += record + (k + 1 == count ? "" : "\n");
        at = end + 1;
    }
    return out + "\n]\n";
}

// The first `count` lines of a table, its header row among them.
std::string first_lines(const std::string& whole, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t k = 0; k < count; ++k) end = whole.find('\n', end) + 1;
    return whole.substr(0, end);
}

TEST(signal_injection, a_signal_during_any_call_of_a_batch_ends_it_after_that_file) {
    const std::vector<signal_run> runs = {
        {"tvsl-set names", false, {"--json", "--number", "9", "A.P2", "B.P2"}},
        {"tvsl-set plain", false, {"--number", "9", "A.P2", "B.P2"}},
        {"tvsl-set walk", false, {"--json", "-r", "--number", "9", "top"}},
        {"tvsl-info names", true, {"--json", "A.P2", "B.P2"}},
        {"tvsl-info walk", true, {"--json", "-r", "top"}},
        {"tvsl-info CSV", true, {"--csv", "A.P2", "B.P2"}},
        {"tvsl-info CSV walk", true, {"--csv", "-r", "top"}},
        {"tvsl-info workbook", true, {"--xlsx", "A.P2", "B.P2"}},
        {"tvsl-info workbook walk", true, {"--xlsx", "-r", "top"}},
    };
    fake_host::world& w = fake_host::current();
    for (const signal_run& run : runs) {
        const auto start = [&] { return run.info ? fake_host::run_info(run.args) : fake_host::run_set(run.args); };
        set_up_set_world(w);
        const fake_host::world before = w;
        ASSERT_EQ(start(), 0) << run.name;
        const fake_host::world done = w;
        const auto caught = std::find(done.calls.begin(), done.calls.end(), "catch_signals");
        ASSERT_NE(caught, done.calls.end()) << run.name;
        for (std::size_t k = static_cast<std::size_t>(caught - done.calls.begin()); k + 1 < done.calls.size(); ++k) {
            const std::string where = run.name + ", signal during call " + std::to_string(k) + " " + done.calls[k];
            set_up_set_world(w);
            w.signal_call = static_cast<long>(k);
            EXPECT_EQ(start(), 128 + 2) << where;
            // The calls up to the end of the unit the signal came in, then
            // only the closing of the directories still open, innermost
            // first, and the check of the output.
            std::size_t end = k + 1;
            while (end + 1 < done.calls.size() && !starts_a_unit(done.calls[end])) ++end;
            std::vector<std::string> expected(done.calls.begin(), done.calls.begin() + static_cast<long>(end));
            const std::set<std::string> open = left_open(expected);
            for (std::size_t j = end; j < done.calls.size(); ++j) {
                const std::string& call = done.calls[j];
                if (call.starts_with("close_directory ") && open.count(call.substr(call.find(' ') + 1)) != 0)
                    expected.push_back(call);
            }
            expected.push_back("output_kept");
            EXPECT_EQ(w.calls, expected) << where;
            std::size_t files = 0;
            for (const std::string& call : expected) files += call.starts_with("open_regular") ? 1 : 0;
            const std::string count = std::to_string(files);
            EXPECT_EQ(w.err, run.info ? "tvsl-info: interrupted: " + count + " shown, 0 failed, the rest not reached\n"
                                      : "tvsl-set: interrupted: " + count + " edited, 0 unchanged, 0 failed, the rest not reached\n")
                << where;
            if (run.args[0] == "--xlsx") {
                // A whole workbook, of the files done.
                std::vector<std::string> rows = workbook_files(done.out);
                rows.resize(files + 1);
                EXPECT_EQ(workbook_files(w.out), rows) << where;
            } else {
                const std::string out = run.args[0] == "--json"  ? first_records(done.out, files)
                                        : run.args[0] == "--csv" ? first_lines(done.out, files + 1)
                                                                 : "";
                EXPECT_EQ(w.out, out) << where << "\n" << w.out;
            }
            // Each file is as the whole run left it, or as it was.
            for (const auto& [name, entry] : before.files) {
                bool reached = false;
                for (const std::string& call : expected) reached = reached || call == "open_regular_update " + name;
                const fake_host::file_entry& want = reached ? done.files.at(name) : entry;
                EXPECT_EQ(w.files.at(name).bytes, want.bytes) << where << " " << name;
                EXPECT_EQ(w.files.at(name).mtime, want.mtime) << where << " " << name;
            }
        }
    }
}

// A failure of the system says why, where the system gave a reason: the
// line of the file (and its JSON record) ends with it. A check that finds
// another file says no reason of the system's.
TEST(fault_injection, a_failure_line_ends_with_the_system_reason) {
    struct reason_row {
        bool info;  // tvsl-info, else tvsl-set
        std::vector<std::string> args;
        std::string call;  // the failing host call
        std::string err;
    };
    const std::string ro = "Read-only file system";
    const std::vector<reason_row> rows = {
        {false, {"--aspect", "1:1", "A.P2"}, "open_regular_update A.P2", "tvsl-set: A.P2: cannot be opened: " + ro},
        {false, {"--aspect", "1:1", "A.P2"}, "read A.P2", "tvsl-set: A.P2: cannot be read: " + ro},
        {false, {"--aspect", "1:1", "A.P2"}, "name_leads_to A.P2", "tvsl-set: A.P2: the file has changed"},
        {false, {"--aspect", "1:1", "A.P2"}, "set_file_time A.P2",
         "tvsl-set: A.P2: the header is written, but the file's date could not be set: " + ro},
        {false, {"--json", "--number", "2", "A.P2"}, "read A.P2", "tvsl-set: A.P2: cannot be read: " + ro},
        {false, {"--copy-from", "SRC.P2", "A.P2"}, "read SRC.P2", "tvsl-set: --copy-from SRC.P2: cannot be read: " + ro},
        {false, {"-r", "--aspect", "1:1", "top"}, "list top", "tvsl-set: top: cannot be read: " + ro},
        {false, {"-r", "--aspect", "1:1", "top"}, "open_directory_at top/sub", "tvsl-set: top/sub: cannot be read: " + ro},
        {true, {"A.P2"}, "open_regular A.P2", "tvsl-info: A.P2: cannot be opened: " + ro},
        {true, {"-r", "top"}, "read top/sub/B.P2", "tvsl-info: top/sub/B.P2: cannot be read: " + ro},
    };
    fake_host::world& w = fake_host::current();
    for (const reason_row& row : rows) {
        const auto run = [&] { return row.info ? fake_host::run_info(row.args) : fake_host::run_set(row.args); };
        set_up_set_world(w);
        ASSERT_EQ(run(), 0) << row.call;
        const long at = std::find(w.calls.begin(), w.calls.end(), row.call) - w.calls.begin();
        ASSERT_LT(at, static_cast<long>(w.calls.size())) << row.call;
        set_up_set_world(w);
        w.fail_call = at;
        w.reason = ro;
        EXPECT_NE(run(), 0) << row.call;
        EXPECT_EQ(w.err, row.err + "\n") << row.call;
        if (row.args[0] == "--json") {
            EXPECT_NE(w.out.find("\"error\": \"" + row.err.substr(std::string("tvsl-set: A.P2: ").size()) + "\"}"), std::string::npos)
                << w.out;
        }
    }
}

// A wait for another program's lock is cut short by the signal: that file
// is left as it was, busy, and no other is opened.
TEST(signal_injection, a_signal_during_a_wait_for_a_lock_ends_the_run_there) {
    fake_host::world& w = fake_host::current();
    set_up_set_world(w);
    const fake_host::world before = w;
    w.held_elsewhere = {"A.P2"};
    w.signal_call = 3;  // catch_signals, open, try_lock, wait_lock
    EXPECT_EQ(fake_host::run_set({"--json", "--aspect", "1:1", "A.P2", "B.P2"}), 128 + 2);
    ASSERT_EQ(w.calls.size(), 6u);
    EXPECT_EQ(w.calls[3], "wait_lock_exclusive A.P2");
    EXPECT_EQ(w.calls[4], "close A.P2");
    EXPECT_EQ(w.out, "[\n{\"file\": \"A.P2\", \"error\": \"busy: another program holds its lock\"}\n]\n");
    EXPECT_EQ(w.err,
              "tvsl-set: A.P2: another program is using the file; waiting until it is done\n"
              "tvsl-set: A.P2: busy: another program holds its lock\n"
              "tvsl-set: interrupted: 0 edited, 0 unchanged, 1 failed, the rest not reached\n");
    for (const char* name : {"A.P2", "B.P2"}) {
        EXPECT_EQ(w.files.at(name).bytes, before.files.at(name).bytes) << name;
        EXPECT_EQ(w.files.at(name).mtime, before.files.at(name).mtime) << name;
    }
}

// The file dates at the ends of what a host can report: D cannot take them
// into the header, which keeps its stamp, and tvsl-info shows them; nothing
// overflows on the way (this test runs under the sanitizers too).
TEST(extreme_file_dates, fail_d_and_are_shown_by_tvsl_info_without_overflow) {
    const std::int64_t dates[] = {INT64_MIN,         INT64_MIN + 1,     -1, INT64_MAX - 32400,
                                  INT64_MAX - 32399, INT64_MAX - 1,     INT64_MAX};
    fake_host::world& w = fake_host::current();
    for (const std::int64_t date : dates) {
        set_up_world(w);
        w.files["PIC.P2"].mtime = date;
        const bytes before = w.files["PIC.P2"].bytes;
        EXPECT_EQ(fake_host::run({"PIC", "D"}), 255) << date;
        EXPECT_NE(w.out.find(line("\n\033[31mFail : Get time-stamp.")), std::string::npos) << date;
        EXPECT_EQ(w.files["PIC.P2"].bytes, before) << date;

        set_up_world(w);
        w.files["PIC.P2"].mtime = date;
        EXPECT_EQ(fake_host::run_info({"PIC.P2"}), 0) << date;
        EXPECT_NE(w.out.find(", differs from the time stamp\n"), std::string::npos) << date << w.out;
        EXPECT_EQ(fake_host::run_info({"--json", "PIC.P2"}), 0) << date;
        EXPECT_NE(w.out.find("\"file_date_matches\": false"), std::string::npos) << date << w.out;
    }
}

}  // namespace
}  // namespace tvsl_test
