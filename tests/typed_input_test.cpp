// Words typed at a real terminal for W and w: what the run does not use is
// dropped when it ends, so that none of it reaches the shell as a command.
#include <signal.h>

#include <string>
#include <vector>

#include "tests/terminal.hpp"

namespace tvsl_test {
namespace {

const std::string word_prompt = ">> \033[36m";

using typed_input_test = terminal_test;

std::string field(const bytes& file, std::size_t offset, std::size_t width) { return file.substr(offset, width); }

TEST_F(typed_input_test, what_the_run_does_not_use_never_reaches_the_shell) {
    struct typed_case {
        const char* name;
        std::string locale;
        std::string letters;
        std::string typed;
        int status;
        std::string title;
        std::string subtitle;
    };
    const std::string letters30 = "abcdefghijklmnopqrstuvwxyzABCD";
    const std::vector<typed_case> cases = {
        {"the rest of the line", "C", "W", "Hello touch marker\n", 0, "Hello", "sub"},
        {"a line typed ahead", "C", "W", "Hello\ntouch marker\n", 0, "Hello", "sub"},
        {"a word too long", "C", "W", letters30 + "EFGH;touch marker\n", 0, letters30, "sub"},
        {"title and subtitle from one line", "C", "Ww", "Hello World touch marker\n", 0, "Hello", "World"},
        {"a Japanese character that does not fit", "C.UTF-8", "W",
         letters30.substr(0, 29) + "あ;touch marker\n", 0, letters30.substr(0, 29), "sub"},
        {"a character without a Shift-JIS form", "C.UTF-8", "W", "\xF0\x9F\x98\x80 touch marker\n", 255, "a title",
         "sub"},
    };
    for (const typed_case& c : cases) {
        write("PIC.P2", make_pic2({}));
        start(tool_args({"PIC", c.letters}, {"LC_ALL=" + c.locale}));
        ASSERT_TRUE(read_until(word_prompt)) << c.name;
        type(c.typed);
        EXPECT_EQ(wait_for_exit(), c.status) << c.name;
        EXPECT_EQ(unread_input(), 0) << c.name;
        EXPECT_EQ(run_shell_on_the_terminal(), 0) << c.name;
        EXPECT_FALSE(exists("marker")) << c.name << ": the shell ran what was typed for the run";
        const bytes file = read("PIC.P2");
        EXPECT_EQ(field(file, 32, 30), padded(c.title, 30)) << c.name;
        EXPECT_EQ(field(file, 22, 8), padded(c.subtitle, 8)) << c.name;
        expect_settings_as_before();
    }
}

// A paste goes on arriving after the word it began with, long after what
// the terminal had queued when the word was read: the run drops it until
// the terminal is quiet, so the shell after it runs none of it.
TEST_F(typed_input_test, a_large_paste_at_a_prompt_never_reaches_the_shell) {
    std::string pasted = "Pasted ";
    while (pasted.size() < 30 * 1024) pasted += "touch marker\n";
    write("PIC.P2", make_pic2({}));
    start(tool_args({"PIC", "W"}));
    ASSERT_TRUE(read_until(word_prompt));
    EXPECT_EQ(paste(pasted), pasted.size());
    EXPECT_EQ(wait_for_exit(), 0);
    EXPECT_EQ(unread_input(), 0);
    EXPECT_EQ(run_shell_on_the_terminal(), 0);
    EXPECT_FALSE(exists("marker")) << "the shell ran what was pasted at the prompt";
    EXPECT_EQ(field(read("PIC.P2"), 32, 30), padded("Pasted", 30));
    expect_settings_as_before();
}

// A paste that the terminal brackets is known as one however slowly it
// comes, for longer than any quiet moment: it gives its first word and
// nothing else. Its brackets are not shown.
TEST_F(typed_input_test, a_slow_bracketed_paste_gives_its_first_word_and_never_reaches_the_shell) {
    const std::string pasted = lines_of("題名 ", "touch marker\n", 30 * 1024);
    write("PIC.P2", make_pic2({}));
    start(tool_args({"PIC", "W"}, {"LC_ALL=C.UTF-8"}));
    ASSERT_TRUE(read_until(word_prompt + brackets_on));
    // 30 pieces a tenth of a second apart or more: some three seconds.
    EXPECT_EQ(paste(bracketed(pasted), 1024, 100), pasted.size() + 12);
    EXPECT_EQ(wait_for_exit(), 0);
    EXPECT_TRUE(brackets_left_off());
    EXPECT_EQ(out.find("^["), std::string::npos) << "a bracket was shown";
    EXPECT_EQ(unread_input(), 0);
    EXPECT_EQ(run_shell_on_the_terminal(), 0);
    EXPECT_FALSE(exists("marker")) << "the shell ran what was pasted at the prompt";
    EXPECT_EQ(field(read("PIC.P2"), 32, 30), padded(cp932("題名"), 30));
    expect_settings_as_before();
}

// A paste that begins after the word, on the line that ends it, is the
// rest of that line: dropped when the run ends, and to its end.
TEST_F(typed_input_test, a_slow_paste_after_the_word_never_reaches_the_shell) {
    const std::string pasted = lines_of("Pasted ", "touch marker\n", 30 * 1024);
    write("PIC.P2", make_pic2({}));
    start(tool_args({"PIC", "W"}));
    ASSERT_TRUE(read_until(word_prompt + brackets_on));
    type("Typed ");
    EXPECT_EQ(paste(bracketed(pasted), 1024, 100), pasted.size() + 12);
    EXPECT_EQ(wait_for_exit(), 0);
    EXPECT_TRUE(brackets_left_off());
    EXPECT_EQ(unread_input(), 0);
    EXPECT_EQ(run_shell_on_the_terminal(), 0);
    EXPECT_FALSE(exists("marker")) << "the shell ran what was pasted after the word";
    EXPECT_EQ(field(read("PIC.P2"), 32, 30), padded("Typed", 30));
    expect_settings_as_before();
}

// A paste stands for its first word, as if that word alone were typed.
TEST_F(typed_input_test, a_bracketed_paste_counts_as_its_first_word_typed) {
    struct paste_case {
        const char* name;
        std::string letters;
        std::string typed_before;
        std::string pasted;
        std::string typed_after;
        int prompt_before_typing;  // the prompt typed_after answers
        std::string title;
        std::string subtitle;
    };
    const std::string letters30 = "abcdefghijklmnopqrstuvwxyzABCD";
    const std::vector<paste_case> cases = {
        {"the subtitle waits for its own word", "Ww", "", "Title Rest touch marker\n", "Sub\n", 2, "Title", "Sub"},
        {"a paste that ends no line waits for Enter", "W", "", "Hello World", "\n", 1, "Hello", "sub"},
        {"a paste goes on with the word begun", "W", "Hel", "lo World\ntouch marker\n", "", 1, "Hello", "sub"},
        {"a word too long goes on into the subtitle", "Ww", "", letters30 + "EFGH touch marker\n", "", 1, letters30,
         "EFGH"},
        // The terminal keeps 4095 bytes of a line and drops the rest of
        // it, the closing bracket too: the paste ends with that line.
        {"a line longer than the terminal keeps", "W", "", "Word " + std::string(5000, 'A') + " touch marker", "\n", 1,
         "Word", "sub"},
    };
    for (const paste_case& c : cases) {
        write("PIC.P2", make_pic2({}));
        start(tool_args({"PIC", c.letters}));
        ASSERT_TRUE(read_until(word_prompt + brackets_on)) << c.name;
        type(c.typed_before + bracketed(c.pasted));
        if (!c.typed_after.empty()) {
            ASSERT_TRUE(read_until(word_prompt + brackets_on, c.prompt_before_typing)) << c.name;
            type(c.typed_after);
        }
        EXPECT_EQ(wait_for_exit(), 0) << c.name;
        EXPECT_TRUE(brackets_left_off()) << c.name;
        EXPECT_EQ(out.find("^["), std::string::npos) << c.name << ": a bracket was shown";
        EXPECT_EQ(unread_input(), 0) << c.name;
        EXPECT_EQ(run_shell_on_the_terminal(), 0) << c.name;
        EXPECT_FALSE(exists("marker")) << c.name << ": the shell ran what was pasted";
        const bytes file = read("PIC.P2");
        EXPECT_EQ(field(file, 32, 30), padded(c.title, 30)) << c.name;
        EXPECT_EQ(field(file, 22, 8), padded(c.subtitle, 8)) << c.name;
        expect_settings_as_before();
    }
}

TEST_F(typed_input_test, ctrl_c_during_a_slow_paste_ends_the_run) {
    write("PIC.P2", make_pic2({}));
    start(tool_args({"PIC", "W"}));
    ASSERT_TRUE(read_until(word_prompt + brackets_on));
    const std::string begun = "\033[200~" + lines_of("Pasted ", "touch marker\n", 8 * 1024);
    EXPECT_EQ(paste(begun, 1024, 100), begun.size());
    type("\x03");
    EXPECT_EQ(wait_for_exit(), 128 + SIGINT);
    EXPECT_TRUE(brackets_left_off());
    expect_settings_as_before();
    EXPECT_EQ(run_shell_on_the_terminal(), 0);
    EXPECT_FALSE(exists("marker"));
    EXPECT_EQ(read("PIC.P2"), make_pic2({}));
}

// Stopped at the prompt, the shell gets the terminal as it had it, brackets
// off; continued, the prompt asks for brackets again.
TEST_F(typed_input_test, ctrl_z_at_a_prompt_turns_the_brackets_off_until_continued) {
    write("PIC.P2", make_pic2({}));
    terminal_options job = tool_args({"PIC", "W"});
    job.as_job = true;
    start(job);
    ASSERT_TRUE(read_until(word_prompt + brackets_on));
    type("\x1a");
    ASSERT_TRUE(wait_until_stopped());
    read_for(100);
    expect_settings_as_before();
    EXPECT_TRUE(brackets_left_off());

    continue_job();
    ASSERT_TRUE(read_until(brackets_on, 2));
    type("Hello\n");
    EXPECT_EQ(wait_for_exit(), 0);
    EXPECT_TRUE(brackets_left_off());
    EXPECT_EQ(field(read("PIC.P2"), 32, 30), padded("Hello", 30));
    expect_settings_as_before();
}

// Brackets are asked of a terminal that shows the prompt only: output to
// a file gets the run's bytes and nothing else.
TEST_F(typed_input_test, output_to_a_file_gets_no_brackets) {
    write("PIC.P2", make_pic2({}));
    terminal_options to_file = tool_args({"PIC", "W"});
    to_file.stdout_file = "out.txt";
    start(to_file);
    type("Hello\n");
    EXPECT_EQ(wait_for_exit(), 0);
    EXPECT_EQ(read("out.txt").find("\033[?2004"), std::string::npos);
    EXPECT_EQ(out.find("\033[?2004"), std::string::npos);
    EXPECT_EQ(field(read("PIC.P2"), 32, 30), padded("Hello", 30));
    expect_settings_as_before();
}

TEST_F(typed_input_test, a_signal_while_a_word_is_typed_restores_the_terminal_and_the_colour) {
    struct signal_case {
        const char* name;
        std::string key;  // typed; none: the signal is sent
        int signal_number;
    };
    const std::vector<signal_case> cases = {
        {"ctrl-c", "\x03", SIGINT},
        {"sigterm", "", SIGTERM},
    };
    for (const signal_case& c : cases) {
        write("PIC.P2", make_pic2({}));
        start(tool_args({"PIC", "W"}));
        ASSERT_TRUE(read_until(word_prompt + brackets_on)) << c.name;
        // Half a word, seen echoed: it is in the terminal's line by now.
        type("Hel");
        ASSERT_TRUE(read_until(word_prompt + brackets_on + "Hel")) << c.name;
        if (c.key.empty()) {
            signal_run(c.signal_number);
        } else {
            type(c.key);
        }
        EXPECT_EQ(wait_for_exit(), 128 + c.signal_number) << c.name;
        expect_settings_as_before();
        // Ctrl-C is echoed as the byte it is while a word is typed.
        std::string shown = out;
        for (std::size_t at; (at = shown.find('\x03')) != std::string::npos;) shown.erase(at, 1);
        EXPECT_TRUE(shown.ends_with(word_prompt + brackets_on + "Hel" + brackets_off + "\033[m")) << c.name;
        // The half-typed line went with the run: the shell reads only "exit".
        EXPECT_EQ(run_shell_on_the_terminal(), 0) << c.name;
        EXPECT_EQ(read("PIC.P2"), make_pic2({})) << c.name;
    }
}

}  // namespace
}  // namespace tvsl_test
