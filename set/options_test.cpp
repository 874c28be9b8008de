/*
 * Checks how tvsl-set reads its command line: the options, the file names among them, the line
 * printed for a usage error, and the help text. Except for the help text, which is compared
 * directly, every test hands an argument list to parse, which runs the option parser and then the
 * file name walk over the same argv. The two are separate calls, so the tests also hold them to
 * one view of which argument is an option's value and which is a file. The larger tests are tables
 * of argument lists with their expected results, run in a loop.
 */
#include "set/options.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What the two calls made of one argument list. The tests read it after the strings behind argv
// are gone, so the names are copied into strings here, and the texts in the options must not point
// into argv either.
struct parsed {
    set_options options;
    std::vector<std::string> files;
};

// Takes the arguments by value because it puts the program's name in front and hands out writable
// pointers to them.
parsed parse(std::vector<std::string> args) {
    // The name fills argv[0], as it does for main, so the tables list the arguments alone and an
    // empty list still gives an argc of 1.
    args.insert(args.begin(), "tvsl-set");
    std::vector<char*> argv;
    // These pointers lead into the strings of args itself. Nothing may be added to args or changed
    // in it from here on, or they could dangle.
    for (std::string& a : args) argv.push_back(a.data());
    // C and C++ promise main a null at argv[argc], so the array made here ends in one too.
    argv.push_back(nullptr);
    // The null is not counted: {"a", "--title", "b", "c"} gives five strings with the program's
    // name, six pointers, and an argc of 5.
    const int argc = static_cast<int>(argv.size() - 1);
    parsed p{parse_set_options(argc, argv.data()), {}};
    // The loop passes the same argc and argv each time, so the place reached is kept in walk. It
    // has to start fresh for each argument list, and a null name ends the loop.
    set_name_walk walk;
    while (const char* name = next_set_file_name(argc, argv.data(), walk)) p.files.push_back(name);
    return p;
}

// Each case names a file and sets a field, because a list that lacks either is a usage error and
// would never come out as an edit.
TEST(set_options, options_anywhere_before_the_double_dash_and_their_values_are_no_files) {
    struct option_case {
        std::vector<std::string> args;
        std::vector<std::string> files;
    };
    // In the first case --title takes "b", which leaves a and c as files. In the second the value
    // sits inside the argument, so the "a" after it is a file. An empty argument is still a value:
    // in {"--title", "", "a"} the title is empty and "a" is not taken for it. After "--" even
    // --json and --title are names, while a lone "-" is a name on either side of it.
    const std::vector<option_case> cases = {
        {{"a", "--title", "b", "c"}, {"a", "c"}},
        {{"--title=b", "a", "--json", "c"}, {"a", "c"}},
        {{"a", "--title", "--json"}, {"a"}},  // a value may look like an option
        {{"--title", "x", "--", "--json", "-", "--title"}, {"--json", "-", "--title"}},
        {{"-", "--aspect", "4:3"}, {"-"}},
        {{"--title", "", "a"}, {"a"}},
        {{"-r", "dir", "--recursive", "--number", "1"}, {"dir"}},
        {{"--undo-log", "u.log", "a", "--sync", "--title", "t"}, {"a"}},
    };
    for (const option_case& c : cases) {
        const parsed p = parse(c.args);
        // The message reads args[0] without a check, so no case in this table may have an empty
        // list.
        EXPECT_EQ(p.options.action, set_action::edit) << c.args[0] << " " << p.options.problem;
        EXPECT_EQ(p.files, c.files) << c.args[0];
    }
}

TEST(set_options, values_are_taken_in_either_spelling_and_the_last_one_counts) {
    // Aspect and author are each given twice with different values, so the result shows which one
    // won. The title's value has an equals sign of its own: only the first one splits the
    // argument, which leaves "A=B".
    const parsed p = parse({"--aspect", "13:9", "--aspect=1:1", "--title=A=B", "--subtitle", "", "--number=65535",
                            "--author", "x", "--author-from-env", "--stamp", "noon", "--file-date=keep",
                            "--copy-from", "SRC", "--dry-run", "--json", "-r", "f"});
    const set_options& o = p.options;
    // Stops the test here on a refusal, since the fields below mean something only for an accepted
    // line.
    ASSERT_EQ(o.action, set_action::edit) << o.problem;
    EXPECT_TRUE(o.set_aspect);
    EXPECT_EQ(o.aspect_x, 1);
    EXPECT_EQ(o.aspect_y, 1);
    EXPECT_TRUE(o.set_title);
    EXPECT_EQ(o.title, "A=B");
    // The flag is apart from the text because an empty subtitle is a value to set: the text alone
    // could not tell it from an option that was not given.
    EXPECT_TRUE(o.set_subtitle);
    EXPECT_EQ(o.subtitle, "");
    EXPECT_TRUE(o.set_number);
    // The upper end of the range; the table of errors has 65536, the first number refused.
    EXPECT_EQ(o.number, 65535);
    EXPECT_EQ(o.author, author_source::environment);
    EXPECT_EQ(o.stamp, stamp_choice::noon);
    EXPECT_EQ(o.file_date, file_date_choice::keep);
    EXPECT_TRUE(o.copy);
    EXPECT_EQ(o.copy_from, "SRC");
    EXPECT_TRUE(o.dry_run);
    EXPECT_TRUE(o.json);
    EXPECT_TRUE(o.recursive);
    // The same two options the other way round: the later one wins by its place, not because one
    // source outranks the other.
    EXPECT_EQ(parse({"--author-from-env", "--author", "y", "f"}).options.author, author_source::text);
}

TEST(set_options, a_usage_error_is_one_line_that_says_why) {
    struct error_case {
        std::vector<std::string> args;
        // The whole line, with the program's name and the quoted value, so a case also pins which
        // argument is blamed.
        std::string problem;
    };
    // Some lists have more than one fault, and the text pins which is reported. {"--bad", "f"}
    // also changes nothing, but the unknown option is named; the empty list has neither a file nor
    // a field, and the missing file is named. For --number the form counts as well as the value:
    // 000000001 comes to 1 and is still refused. In "{{x}" the first two braces make one, so the
    // last stands without its partner.
    const std::vector<error_case> cases = {
        {{"--bad", "f"}, "tvsl-set: unknown option --bad (tvsl-set --help lists them)"},
        {{"f", "-x"}, "tvsl-set: unknown option -x (tvsl-set --help lists them)"},
        {{"--titl=x", "f"}, "tvsl-set: unknown option --titl=x (tvsl-set --help lists them)"},
        {{"f", "--title"}, "tvsl-set: --title needs a value"},
        {{"--json=yes", "--title", "x", "f"}, "tvsl-set: --json takes no value"},
        {{"--aspect", "16:9", "f"}, "tvsl-set: --aspect takes 13:9, 4:3 or 1:1, not 16:9"},
        {{"--number", "65536", "f"}, "tvsl-set: --number takes a whole number from 0 to 65535, not 65536"},
        {{"--number", "-1", "f"}, "tvsl-set: --number takes a whole number from 0 to 65535, not -1"},
        {{"--number", "+1", "f"}, "tvsl-set: --number takes a whole number from 0 to 65535, not +1"},
        {{"--number", " 1", "f"}, "tvsl-set: --number takes a whole number from 0 to 65535, not  1"},
        {{"--number", "1x", "f"}, "tvsl-set: --number takes a whole number from 0 to 65535, not 1x"},
        {{"--number=", "f"}, "tvsl-set: --number takes a whole number from 0 to 65535, not "},
        {{"--number", "000000001", "f"}, "tvsl-set: --number takes a whole number from 0 to 65535, not 000000001"},
        {{"--stamp", "today", "f"},
         "tvsl-set: --stamp takes keep, noon, file-date or a date YYYY-MM-DD[THH:MM[:SS]], not today"},
        {{"--stamp", "1979-12-31T23:59:59", "f"},
         "tvsl-set: --stamp 1979-12-31T23:59:59 is outside what the time stamp and a DOS date hold "
         "(1980-01-01T00:00:00 to 2106-02-07T15:28:15, UTC+9)"},
        {{"--file-date", "now", "f"}, "tvsl-set: --file-date takes stamp or keep, not now"},
        // The user's own bytes, but no control byte reaches the terminal.
        {{"--aspect", "4:3\x1b[2J", "f"}, "tvsl-set: --aspect takes 13:9, 4:3 or 1:1, not 4:3\\x1b[2J"},
        {{"--title", "x"}, "tvsl-set: no file named (usage: tvsl-set [OPTION]... FILE...)"},
        {{"--title", "x", "--"}, "tvsl-set: no file named (usage: tvsl-set [OPTION]... FILE...)"},
        {{}, "tvsl-set: no file named (usage: tvsl-set [OPTION]... FILE...)"},
        {{"f"}, "tvsl-set: nothing to change (give a field, --stamp, or --file-date stamp)"},
        {{"f", "--stamp", "keep", "--file-date", "keep", "--dry-run", "--json", "-r"},
         "tvsl-set: nothing to change (give a field, --stamp, or --file-date stamp)"},
        // Braces in a text: a part of the path, or doubled.
        {{"--title", "{dirs}", "f"},
         "tvsl-set: --title {dirs}: {dirs} is none of {name}, {stem} and {dir} (write {{ for a brace)"},
        {{"--author={}", "f"}, "tvsl-set: --author {}: {} is none of {name}, {stem} and {dir} (write {{ for a brace)"},
        {{"--subtitle", "{name", "f"}, "tvsl-set: --subtitle {name: a { without its } (write {{ for a brace)"},
        {{"--title", "a}b", "f"}, "tvsl-set: --title a}b: a } without its { (write }} for a brace)"},
        {{"--title", "{{x}", "f"}, "tvsl-set: --title {{x}: a } without its { (write }} for a brace)"},
        {{"--title", "{NAME}", "f"},
         "tvsl-set: --title {NAME}: {NAME} is none of {name}, {stem} and {dir} (write {{ for a brace)"},
        {{"--copy-fields", "title", "f"}, "tvsl-set: --copy-fields says what --copy-from takes; give --copy-from too"},
        {{"--copy-from", "S", "--copy-fields", "title,number,titel", "f"},
         "tvsl-set: --copy-fields takes a comma list of author, subtitle, title, saver, number and stamp, not titel"},
        {{"--copy-from", "S", "--copy-fields", "title,,stamp", "f"},
         "tvsl-set: --copy-fields takes a comma list of author, subtitle, title, saver, number and stamp, not an "
         "empty name"},
        {{"--copy-from", "S", "--copy-fields=", "f"},
         "tvsl-set: --copy-fields takes a comma list of author, subtitle, title, saver, number and stamp, not an "
         "empty name"},
        {{"--copy-from", "S", "--copy-fields", "Title", "f"},
         "tvsl-set: --copy-fields takes a comma list of author, subtitle, title, saver, number and stamp, not Title"},
        {{"--text-encoding", "utf8", "--title", "x", "f"}, "tvsl-set: --text-encoding takes utf-8 or shift-jis, not utf8"},
        {{"--text-encoding", "sjis", "--title", "x", "f"},
         "tvsl-set: --text-encoding takes utf-8 or shift-jis, not sjis"},
        // A bad option wins over --help.
        {{"--help", "--bad"}, "tvsl-set: unknown option --bad (tvsl-set --help lists them)"},
    };
    for (const error_case& c : cases) {
        // Only the options are compared, but parse walks the file names of a refused list too, so
        // the walk must come to an end even after a --title with no value.
        const set_options o = parse(c.args).options;
        EXPECT_EQ(o.action, set_action::usage_error) << c.problem;
        EXPECT_EQ(o.problem, c.problem);
    }
}

TEST(set_options, copy_fields_and_the_text_encoding) {
    struct fields_case {
        std::string list;
        // One bit for each field, joined with |.
        unsigned fields;
    };
    // The order of the names makes no difference, and a repeated one adds nothing:
    // "number,stamp,number" gives the same two bits as "number,stamp". All six names together must
    // equal all_copy_fields, so a field added to that set needs its name in the last case.
    const std::vector<fields_case> cases = {
        {"author", copy_author},
        {"subtitle,title", copy_subtitle | copy_title},
        {"saver", copy_saver},
        {"number,stamp,number", copy_number | copy_stamp},
        {"stamp,number,saver,title,subtitle,author", all_copy_fields},
    };
    for (const fields_case& c : cases) {
        const parsed p = parse({"--copy-from", "S", "--copy-fields", c.list, "f"});
        ASSERT_EQ(p.options.action, set_action::edit) << p.options.problem;
        EXPECT_EQ(p.options.copy_fields, c.fields) << c.list;
    }
    // Without --copy-fields the copy takes every field, the same mask as naming all six.
    EXPECT_EQ(parse({"--copy-from", "S", "f"}).options.copy_fields, all_copy_fields);
    EXPECT_EQ(parse({"--title", "x", "f"}).options.encoding, text_encoding::locale);
    EXPECT_EQ(parse({"--text-encoding", "utf-8", "--title", "x", "f"}).options.encoding, text_encoding::utf8);
    EXPECT_EQ(parse({"--text-encoding=shift-jis", "--title", "x", "f"}).options.encoding, text_encoding::shift_jis);
    // A text of braces alone is a text, and no file name.
    const parsed braces = parse({"--title", "{{}}", "f"});
    // The braces pair up from the left, so "{{}}" is a valid title that stands for "{}".
    ASSERT_EQ(braces.options.action, set_action::edit) << braces.options.problem;
    EXPECT_EQ(braces.files, std::vector<std::string>{"f"});
}

// Here the first option counts, where for values the last one does.
TEST(set_options, help_and_version_need_no_file_and_the_first_one_counts) {
    EXPECT_EQ(parse({"--help"}).options.action, set_action::help);
    // The file named before --version does not turn the run into an edit.
    EXPECT_EQ(parse({"f", "--version", "--help"}).options.action, set_action::version);
    // Asking for the file's date alone is an edit: the dates back from the headers.
    EXPECT_EQ(parse({"--file-date", "stamp", "f"}).options.action, set_action::edit);
    // --stamp keep changes nothing by itself, as the table of errors shows; the author makes this
    // an edit.
    EXPECT_EQ(parse({"--stamp", "keep", "--author-from-env", "f"}).options.action, set_action::edit);
}

TEST(set_options, an_undo_takes_its_log_and_only_the_options_that_do_not_edit) {
    // No file and no field is given, and an edit would be refused for either; an undo needs only
    // its log.
    const parsed p = parse({"--json", "--undo=u.log", "--dry-run", "--sync"});
    EXPECT_EQ(p.options.action, set_action::undo) << p.options.problem;
    EXPECT_EQ(p.options.undo_from, "u.log");
    EXPECT_TRUE(p.options.json && p.options.dry_run && p.options.sync);
    EXPECT_TRUE(p.files.empty());
    // Help wins although --undo comes before it: the rule that the first one counts is between
    // --help and --version.
    EXPECT_EQ(parse({"--undo", "u.log", "--help"}).options.action, set_action::help);
    // A field to set has no place in an undo, so the list is refused and the number is not
    // silently dropped.
    EXPECT_EQ(parse({"--undo", "u.log", "--number", "1"}).options.action, set_action::usage_error);
}

TEST(set_options, the_wait_for_a_lock_is_whole_seconds_or_forever_and_10_by_default) {
    struct wait_case {
        std::vector<std::string> args;
        // A long because the expected value may also be host_wait_forever, which stands for no
        // limit.
        long seconds;
    };
    // Unlike --number, which refuses 000000001, this takes leading zeros in 007. 2147483647 is the
    // largest signed 32-bit number, so it fits a long on every platform. The last case shows that
    // a later number replaces forever.
    const std::vector<wait_case> cases = {
        {{}, 10},
        {{"--wait", "0"}, 0},
        {{"--wait=1"}, 1},
        {{"--wait", "007"}, 7},
        {{"--wait", "2147483647"}, 2147483647},
        {{"--wait", "forever"}, host_wait_forever},
        {{"--wait", "forever", "--wait", "3"}, 3},
    };
    for (const wait_case& c : cases) {
        std::vector<std::string> args = c.args;
        // Added to each list, the empty one included, so that it is a complete edit and only the
        // wait differs between cases.
        args.insert(args.end(), {"--title", "T", "f"});
        const parsed p = parse(args);
        ASSERT_EQ(p.options.action, set_action::edit) << p.options.problem;
        // back() on an empty vector is undefined, so the case without arguments prints a word of
        // its own.
        EXPECT_EQ(p.options.wait_seconds, c.seconds) << (c.args.empty() ? "default" : c.args.back());
        // The value after --wait must not turn up as a file name.
        EXPECT_EQ(p.files, std::vector<std::string>{"f"});
    }
}

// The text of --help, made from the table of options, to the byte: the
// names' column, the lines that follow a name too long for it, and the
// lines of one option's help under each other.
TEST(set_options, the_help_text_is_these_bytes) {
    // Any change to an option's name or help has to be made here too. The help starts at column
    // 26, after two blanks and the name: "--file-date stamp|keep" is 22 characters and leaves two
    // blanks before it, while "--text-encoding utf-8|shift-jis" is 31, runs past the column, and
    // has its help start on the next line.
    const std::string expected =
        "Usage: tvsl-set [OPTION]... FILE...\n"
        "  or:  tvsl-set [OPTION]... --from TABLE\n"
        "Edits the headers of Pic2 files in place, all files in one run: the fields\n"
        "given, the time stamp, then the file's date. Reads and writes the first\n"
        "120 bytes of each file and nothing else.\n"
        "\n"
        "  --aspect 13:9|4:3|1:1   the aspect ratio\n"
        "  --author TEXT           the author (18 bytes of Shift-JIS)\n"
        "  --author-from-env       the author from PIC_USER, or USER when it is unset\n"
        "  --title TEXT            the title (30 bytes)\n"
        "  --subtitle TEXT         the subtitle (8 bytes)\n"
        "  --number N              the work number, 0 to 65535\n"
        "  --copy-from FILE        author, subtitle, title, saver and the line ends,\n"
        "                          work number and time stamp from the Pic2 file\n"
        "                          FILE; the fields given explicitly win over the copy\n"
        "  --copy-fields LIST      only these of the copy: a comma list of author,\n"
        "                          subtitle, title, saver (with the line ends),\n"
        "                          number, stamp\n"
        "  --text-encoding utf-8|shift-jis\n"
        "                          how the texts given are encoded, in any locale\n"
        "                          (shift-jis: their bytes are stored as they are)\n"
        "  --stamp RULE            the header's time stamp: keep (the default), noon\n"
        "                          (the same date at 12:00:00), file-date (the file's\n"
        "                          date and time), or a date YYYY-MM-DD[THH:MM[:SS]]\n"
        "                          in UTC+9 from 1980-01-01 to 2106-02-07T15:28:15\n"
        "                          (a date alone is taken at 12:00:00)\n"
        "  --file-date stamp|keep  the file's date afterwards: the header's stamp\n"
        "                          (the default) or the date it had\n"
        "  --from TABLE            the files and their fields from a table as tvsl-info\n"
        "                          --json or --csv writes it, or a workbook (.xlsx);\n"
        "                          - for standard input; the options given apply\n"
        "                          where a record is silent\n"
        "  --undo-log FILE         record every file before it is written, in the new\n"
        "                          file FILE, for --undo\n"
        "  --undo FILE             take back the run that wrote the log FILE, last\n"
        "                          file first (with --dry-run, --json, --sync, --wait)\n"
        "  --sync                  every header and date on the disk before the next\n"
        "                          file\n"
        "  --wait SECONDS|forever  how long to wait for a file that another program\n"
        "                          holds locked, 10 by default, 0 not at all; a file\n"
        "                          still locked then fails as busy\n"
        "  --dry-run               say what would change and write nothing\n"
        "  --json                  one JSON array in UTF-8, a record per file\n"
        "  -r, --recursive         walk directories, taking the files named *.P2 in\n"
        "                          any case\n"
        "  --help                  show this text\n"
        "  --version               show the version\n"
        "  --                      the names after it are files, even when they\n"
        "                          start with -\n"
        "\n"
        "Options may come before or after the names. Names are used as given. In a\n"
        "text, {name}, {stem} and {dir} stand for the file's name, that name without\n"
        "its last extension, and the name of the folder holding it; {{ and }} are\n"
        "braces. Texts in the locale's encoding are stored as Shift-JIS, cut at the\n"
        "end of a whole character (with a warning); in the C locale a text past\n"
        "ASCII needs --text-encoding.\n"
        "Exit status: 0 when every file was edited (or would be), 2 when any file\n"
        "failed or was left alone by --undo, 1 for a usage error, which touches no\n"
        "file.\n";
    EXPECT_EQ(std::string(set_usage()), expected);
}

}  // namespace
