// Whole runs of the built tool: the command line, the usage screen, the
// header block's read, test and write, and the failures that end a run.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support.hpp"

namespace tvsl_test {
namespace {

// Each test writes files into a scratch directory, runs the built tool there, and compares the
// whole output, the exit status and the bytes left on disk with what it expects. Expected files
// are the input put through small edits at fixed offsets, so a byte changed by mistake anywhere
// shows up as well. Three endings recur: status 0 after a completed run, 1 with the usage screen,
// and 255 for a file that is not Pic2 or cannot be updated. Tests of untouched files often set an
// old modification time first, because a rewrite with the same bytes would otherwise go unnoticed.
class run_test : public tool_dir {};

// A file run with no letters: only the time of day of its stamp changes.
bytes after_plain_run(const bytes& file) { return with_stamp(file, noon_of(stamp_of(file))); }

TEST_F(run_test, no_arguments_show_the_usage_screen) {
    // The vector type is spelled out because run also takes run_options, which an empty pair of
    // braces could stand for just as well.
    const run_result r = run(std::vector<std::string>{});
    EXPECT_EQ(r.out, banner() + usage_screen());
    EXPECT_EQ(r.status, 1);
}

// With descriptor 0 closed no key can ever arrive, so a pause that insisted on one would hang the
// run; the full screen and the usual status 1 are expected instead.
TEST_F(run_test, the_usage_screen_never_waits_on_closed_input) {
    run_options options;
    options.input_closed = true;
    const run_result r = run(options);
    EXPECT_EQ(r.out, banner() + usage_screen());
    EXPECT_EQ(r.status, 1);
}

// Without its standard descriptors a run must not open the target as one
// of them: W and w read the end of input then, not the file's own bytes,
// and nothing is printed into the file.
TEST_F(run_test, a_closed_standard_descriptor_is_never_taken_by_a_file) {
    struct closed_case {
        const char* name;
        bool input, output, error;
    };
    const std::vector<closed_case> cases = {
        {"standard input", true, false, false},
        {"standard output", false, true, false},
        {"standard error", false, false, true},
        {"all three", true, true, true},
    };
    const bytes prompts = line("\033[33m》タイトルを入力して下さい。(最大半角３０文字)") + ">> \033[36m" + line("\n") +
                          line("\033[33m》サブタイトルを入力して下さい。(最大半角８文字)") + ">> \033[36m" + line("\n");
    for (const closed_case& c : cases) {
        const bytes file = make_pic2({}, 400);
        write("PIC.P2", file);
        run_options options = on_pic({"Ww"});
        options.input_closed = c.input;
        options.output_closed = c.output;
        options.error_closed = c.error;
        const run_result r = run(options);
        // "Fine." that reached no standard output is lost output.
        EXPECT_EQ(r.status, c.output ? 2 : 0) << c.name;
        EXPECT_EQ(r.err, c.output && !c.error ? "tvsl: standard output: Bad file descriptor\n" : "") << c.name;
        EXPECT_EQ(r.out, c.output ? "" : banner() + file_line("PIC.P2") + prompts + run_end()) << c.name;
        const bytes blanked = with_field(with_field(file, 32, std::string(30, ' ')), 22, std::string(8, ' '));
        EXPECT_EQ(read("PIC.P2"), with_stamp(blanked, noon_of(stamp_of(file)))) << c.name;
    }
}

// The usage screen's pauses wait for a person only: in a shell loop that
// reads names from a list, a missing name takes nothing from the list, so
// the next run gets the next name whole.
TEST_F(run_test, a_missing_name_in_a_while_read_loop_leaves_the_next_names_whole) {
    const bytes file = make_pic2({});
    write("aaa.P2", file);
    // This file is a trap for lost input. The usage screen has two pauses, so if each took one
    // byte from the list, the next name "aaa" would arrive as "a" and this file would be edited.
    write("a.P2", file);
    write("list", "missing\naaa\n");
    // The tool's path follows the script as an argument, so the inner shell sees it as $0, while
    // $f is the name just read. The list is the standard input of the whole loop, hence of each
    // run inside it too.
    const std::string command = "cd " + dir + " && env -i LC_ALL=C TZ=UTC sh -c " +
                                "'while read -r f; do \"$0\" \"$f\" a; done < list > out.txt' " + TVSL_BINARY;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(read("out.txt"), banner() + usage_screen() + banner() + file_line("aaa.P2") +
                                   line("\033[33m》アスペクト比を４：３に設定しました。") + run_end());
    // The aspect ratio is two 16-bit numbers, high byte first, at offsets 112 and 114, here 4 and
    // 3. The length is given because the literal starts with a zero byte, at which a plain C
    // string would end.
    EXPECT_EQ(read("aaa.P2").substr(112, 4), bytes("\0\x04\0\x03", 4));
    EXPECT_EQ(read("a.P2"), file);
}

// OTHER.P2 shows that a neighbouring file is not taken in place of the missing one.
TEST_F(run_test, a_missing_file_shows_the_usage_screen_without_a_file_line) {
    write("OTHER.P2", make_pic2({}));
    const run_result r = run({"PIC", "a"});
    EXPECT_EQ(r.out, banner() + usage_screen());
    EXPECT_EQ(r.status, 1);
}

TEST_F(run_test, a_special_letter_without_third_shows_the_file_line_then_usage) {
    // "aN" puts an ordinary edit ahead of the letter that lacks its argument: the edit of a must
    // be neither announced nor written, so the missing argument has to be noticed before any
    // letter takes effect.
    for (const char* letters : {"N", "C", "c", "1", "2", "3", "aN"}) {
        const bytes file = make_pic2({});
        write("PIC.P2", file);
        const run_result r = run({"PIC", letters});
        EXPECT_EQ(r.out, banner() + file_line("PIC.P2") + usage_screen()) << letters;
        EXPECT_EQ(r.status, 1) << letters;
        EXPECT_EQ(read("PIC.P2"), file) << letters;
    }
}

TEST_F(run_test, the_example_run_prints_each_step_in_order) {
    const bytes file = make_pic2({});
    write("PIC.P2", file);
    const run_result r = run({"PIC", "a"});
    EXPECT_EQ(r.out, banner() + file_line("PIC.P2") + line("\033[33m》アスペクト比を４：３に設定しました。") + run_end());
    EXPECT_EQ(r.status, 0);
    // The expected file starts from a plain run, since an edit without X moves the stamp to noon
    // as well; the two ratio numbers then go on top.
    EXPECT_EQ(read("PIC.P2"), with_u16(with_u16(after_plain_run(file), 112, 4), 114, 3));
}

// "Fine." that does not reach standard output (a full device, a reader
// gone) is no success: the header and the date are set all the same, one
// line on standard error says what became of the output, and the status
// is 2. A run that fails, or shows the usage screen, keeps its status.
TEST_F(run_test, output_that_does_not_arrive_ends_a_finished_run_with_2) {
    struct output_case {
        const char* file;  // standard output to this file; null: a pipe without a reader
        const char* error;
    };
    for (const output_case& o : {output_case{"/dev/full", "No space left on device"}, output_case{nullptr, "Broken pipe"}}) {
        const bytes file = make_pic2({});
        write("PIC.P2", file);
        set_mtime("PIC.P2", 1000000000);
        run_options options = on_pic({"a"});
        if (o.file != nullptr) options.output_file = o.file;
        options.output_reader_gone = o.file == nullptr;
        run_result r = run(options);
        EXPECT_EQ(r.status, 2) << o.error;
        EXPECT_EQ(r.err, std::string("tvsl: standard output: ") + o.error + "\n");
        const bytes edited = with_u16(with_u16(after_plain_run(file), 112, 4), 114, 3);
        EXPECT_EQ(read("PIC.P2"), edited) << o.error;
        EXPECT_NE(mtime("PIC.P2"), 1000000000) << o.error;

        write("PIC.P2", "not a Pic2 file, long enough to hold a header of 120 bytes" + std::string(100, '.'));
        r = run(options);
        EXPECT_EQ(r.status, 255) << o.error;
        EXPECT_EQ(r.err, "") << o.error;
        options.args = {"missing"};
        r = run(options);
        EXPECT_EQ(r.status, 1) << o.error;
        EXPECT_EQ(r.err, "") << o.error;
    }
}

TEST_F(run_test, letters_that_set_nothing_and_an_unused_third_change_nothing_but_the_time_of_day) {
    // The digits leave out 1, 2 and 3, which are special letters that need a third argument. The
    // bytes 0x80 and 0xff are negative where char is signed, so they catch a letter lookup that
    // cannot take such values.
    const std::vector<std::vector<std::string>> command_lines = {
        {"PIC"}, {"PIC", ""}, {"PIC", "Zq?0"}, {"PIC", "0456789\x80\xff"}, {"PIC", "Zq", "ignored"}};
    for (const auto& args : command_lines) {
        const bytes file = make_pic2({});
        write("PIC.P2", file);
        const run_result r = run(args);
        EXPECT_EQ(r.out, banner() + file_line("PIC.P2") + run_end()) << args.size();
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read("PIC.P2"), after_plain_run(file));
    }
}

TEST_F(run_test, files_that_are_not_pic2_end_the_run_untouched) {
    const bytes good = make_pic2({});
    // Three rows keep everything after the first four bytes of a good file, so only the magic can
    // be the reason to refuse them: wrong case, a zero byte, a wrong last letter. The others are
    // also too short to hold a block.
    const std::vector<bytes> contents = {
        "",
        "p2dt" + good.substr(4),
        bytes("P2D\0", 4) + good.substr(4),
        "P2DX" + good.substr(4),
        "P2",
        "GIF89a and more",
    };
    for (const bytes& content : contents) {
        write("PIC.P2", content);
        set_mtime("PIC.P2", 1000000000);
        const run_result r = run({"PIC", "aOn"});
        EXPECT_EQ(r.out, banner() + file_line("PIC.P2") + not_pic2()) << content.size();
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(read("PIC.P2"), content);
        EXPECT_EQ(mtime("PIC.P2"), 1000000000);
    }
}

// A file cut short (a broken download) is no Pic2 file, even when it
// starts with the magic: writing the block back would make it grow. As the
// copy source it would copy zero bytes into the target's fields.
TEST_F(run_test, a_file_shorter_than_the_block_is_not_a_pic2_file_as_target_or_copy_source) {
    const bytes whole = make_pic2({});
    // The sizes are the magic alone, a cut inside the title field (bytes 32 to 61), and one byte
    // less than the full 120.
    for (const std::size_t size : {4, 50, 119}) {
        const bytes cut = whole.substr(0, size);
        struct case_row {
            std::string role;
            std::vector<std::string> args;
            bytes target;
            bytes source;
        };
        // The second row has a sound source, so the refusal must come from the target. In the
        // third, C fails on its source before a is reached, which is why no aspect ratio line is
        // expected.
        const std::vector<case_row> rows = {
            {"target", {"PIC", "aOn"}, cut, whole},
            {"target with a whole copy source", {"PIC", "C", "SRC"}, cut, whole},
            {"copy source", {"PIC", "Ca", "SRC"}, whole, cut},
        };
        for (const case_row& row : rows) {
            const std::string where = row.role + ", " + std::to_string(size) + " bytes";
            write("PIC.P2", row.target);
            write("SRC.P2", row.source);
            set_mtime("PIC.P2", 1000000000);
            set_mtime("SRC.P2", 1100000000);
            const run_result r = run(row.args);
            EXPECT_EQ(r.out, banner() + file_line("PIC.P2") + not_pic2()) << where;
            EXPECT_EQ(r.status, 255) << where;
            EXPECT_EQ(read("PIC.P2"), row.target) << where;
            EXPECT_EQ(read("SRC.P2"), row.source) << where;
            EXPECT_EQ(mtime("PIC.P2"), 1000000000) << where;
            EXPECT_EQ(mtime("SRC.P2"), 1100000000) << where;
        }
    }
}

// This is the lower edge of what is accepted, one byte more than the longest cut file above. X
// leaves the stamp alone, so the file must come back identical.
TEST_F(run_test, a_file_of_exactly_the_block_is_edited) {
    const bytes file = make_header({});
    ASSERT_EQ(file.size(), 120u);
    write("PIC.P2", file);
    const run_result r = run({"PIC", "X"});
    EXPECT_EQ(r.out, banner() + file_line("PIC.P2") + run_end());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read("PIC.P2"), file);
}

TEST_F(run_test, a_long_file_keeps_its_image_bytes_and_length) {
    const bytes file = make_pic2({}, 5000);
    write("PIC.P2", file);
    const run_result r = run({"PIC", "X"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read("PIC.P2"), file);
}

// Mode 0444 lets the tool read the block and announce its edits; only the later opening for update
// fails. The failure text therefore comes after the lines of a and T, though neither edit reaches
// the file.
TEST_F(run_test, a_file_that_cannot_be_opened_for_update_fails_untouched) {
    const bytes file = make_pic2({});
    write("PIC.P2", file);
    chmod(path("PIC.P2").c_str(), 0444);
    set_mtime("PIC.P2", 1000000000);
    run_options options;
    options.args = {"PIC", "aT"};
    // Permission bits do not hold back root, so the run needs an ordinary user for the mode to
    // matter.
    options.unprivileged = true;
    const run_result r = run(options);
    EXPECT_EQ(r.out, banner() + file_line("PIC.P2") + line("\033[33m》アスペクト比を４：３に設定しました。") +
                         line("\033[33m》タイトルを空白にしました。") + "\033[m" +
                         line("\n\033[31mFail : File Open.\n"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(read("PIC.P2"), file);
    EXPECT_EQ(mtime("PIC.P2"), 1000000000);
}

// A directory can be opened for reading but gives no bytes. It therefore gets its file line and
// then the Pic2 failure, unlike a file that cannot be opened at all.
TEST_F(run_test, a_directory_named_like_the_target_is_not_a_pic2_file) {
    std::filesystem::create_directory(path("X.P2"));
    const run_result r = run({"X", "a"});
    EXPECT_EQ(r.out, banner() + file_line("X.P2") + not_pic2());
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(std::filesystem::is_directory(path("X.P2")));
}

// When the first opening fails the run ends as for a missing name: usage screen, no file line,
// status 1.
TEST_F(run_test, a_file_without_read_permission_cannot_be_opened) {
    const bytes file = make_pic2({});
    write("PIC.P2", file);
    chmod(path("PIC.P2").c_str(), 0200);
    set_mtime("PIC.P2", 1000000000);
    run_options options;
    options.args = {"PIC", "a"};
    options.unprivileged = true;
    const run_result r = run(options);
    EXPECT_EQ(r.out, banner() + usage_screen());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read("PIC.P2"), file);
    EXPECT_EQ(mtime("PIC.P2"), 1000000000);
}

TEST_F(run_test, a_failed_write_is_reported_and_ends_the_run_with_the_old_header_put_back) {
    // The size limit bars writing past its offset even inside the file:
    // the block's write stops at 60 bytes, or at once. The old header's
    // write stops at the same place, which is as far as the new one got.
    struct case_row {
        rlim_t limit;
        std::size_t written;
    };
    for (const case_row row : {case_row{60, 60}, case_row{0, 0}}) {
        const bytes file = make_pic2({});
        write("PIC.P2", file);
        set_mtime("PIC.P2", 1000000000);
        run_options options;
        options.args = {"PIC", "OX"};
        options.file_size_limit = row.limit;
        const run_result r = run(options);
        EXPECT_EQ(r.out, banner() + file_line("PIC.P2") + line("\033[33m》作者名を空白にしました。") + "\033[m" +
                             line("\n\033[31mFail : Writting."))
            << row.limit;
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, "") << row.limit;
        EXPECT_EQ(read("PIC.P2"), file) << row.limit;
        if (row.written == 0) {
            EXPECT_EQ(mtime("PIC.P2"), 1000000000);
        }
    }
}

// Each row's `decoy` is the file that the first dot of the name would
// lead to, or a hidden ".P2"; it is there and must stay untouched.
TEST_F(run_test, the_extension_is_what_follows_the_last_dot_of_the_last_component) {
    struct case_row {
        std::string argument;
        std::string opened;
        std::string decoy;
    };
    const std::vector<case_row> rows = {
        // DOS-style names open what they always opened.
        {"PIC", "PIC.P2", ".P2"},
        {"PIC.BMP", "PIC.P2", ".P2"},
        {"pic.p2", "pic.P2", ".P2"},
        {"old.dir/pic", "old.dir/pic.P2", "old.P2"},
        {"../PIC", "../PIC.P2", "../.P2"},
        // Several dots: only the last one begins the extension.
        {"2024.01.01.P2", "2024.01.01.P2", "2024.P2"},
        {"img.001.P2", "img.001.P2", "img.P2"},
        {"A.B.C", "A.B.P2", "A.P2"},
        {"./sub.d/x.y.z", "./sub.d/x.y.P2", "./sub.d/x.P2"},
        // A leading dot begins none.
        {".hidden.P2", ".hidden.P2", ".P2"},
        {".hidden", ".hidden.P2", ".P2"},
    };
    // The directory is emptied for each row because rows share names: the .P2 decoy of one would
    // still be there for the next.
    for (const case_row& row : rows) {
        // Runs start in "work".
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(path("work"));
        const bytes file = make_pic2({});
        write("work/" + row.decoy, file);
        write("work/" + row.opened, file);
        run_options options;
        options.args = {row.argument, "a"};
        // Running one level down keeps "../PIC" and its decoy inside the test's own directory.
        options.subdir = "work";
        const run_result r = run(options);
        // The file line shows the name that was opened, not the argument as typed: "A.B.C" is
        // reported as "A.B.P2".
        EXPECT_EQ(r.out, banner() + file_line(row.opened) + line("\033[33m》アスペクト比を４：３に設定しました。") +
                             run_end())
            << row.argument;
        EXPECT_EQ(r.status, 0) << row.argument;
        EXPECT_EQ(read("work/" + row.opened).substr(112, 4), bytes("\0\x04\0\x03", 4)) << row.argument;
        EXPECT_EQ(read("work/" + row.decoy), file) << row.argument << ": " << row.decoy << " was edited";
    }
}

// A name that leads nowhere under the last-dot rule shows the usage screen,
// even where the first dot would lead to a file.
TEST_F(run_test, a_name_with_dots_that_does_not_exist_edits_no_other_file) {
    const bytes file = make_pic2({});
    write("2024.P2", file);
    // The last dot leads to 2024.01.01.P2, which does not exist; cutting at the first would put
    // the title NEW into 2024.P2.
    const run_result r = run({"2024.01.01.P2", "1", "NEW"});
    EXPECT_EQ(r.out, banner() + usage_screen());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read("2024.P2"), file);
}

TEST_F(run_test, the_copy_source_follows_the_same_name_rule) {
    header_fields versioned;
    versioned.title = "from src.v2";
    header_fields plain;
    plain.title = "from src";
    write("PIC.P2", make_pic2({}));
    write("src.v2.P2", make_pic2(versioned));
    write("src.P2", make_pic2(plain));
    // Both spellings lose only their last extension and lead to src.v2.P2. Cutting at the first
    // dot would reach src.P2 and bring in the title "from src".
    for (const std::string& third : {std::string("src.v2.P2"), std::string("src.v2.bmp")}) {
        const run_result r = run({"PIC", "CX", third});
        EXPECT_EQ(r.status, 0) << third;
        EXPECT_EQ(read("PIC.P2").substr(32, 30), read("src.v2.P2").substr(32, 30)) << third;
    }
}

// Used as a format string, this name would make the print call look for arguments that were never
// passed.
TEST_F(run_test, a_percent_sign_in_a_name_is_printed_as_it_stands) {
    write("100%s%d.P2", make_pic2({}));
    const run_result r = run({"100%s%d", "X"});
    EXPECT_EQ(r.out, banner() + file_line("100%s%d.P2") + run_end());
}

TEST_F(run_test, names_of_any_length_are_handled) {
    // The path comes to 446 bytes with its extension, while each component stays below the 255
    // bytes that common file systems allow. The 5000-byte title must be cut to the 30 bytes of its
    // field.
    const std::string long_name = "d/" + std::string(200, 'x') + "/" + std::string(240, 'y');
    write(long_name + ".P2", make_pic2({}));
    const run_result r = run({long_name, "1X", std::string(5000, 'T')});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + file_line(long_name + ".P2") + line("\033[36m特殊処理：タイトル") + run_end());
    EXPECT_EQ(read(long_name + ".P2").substr(32, 30), std::string(30, 'T'));
}

}  // namespace
}  // namespace tvsl_test
