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

std::string padded(const std::string& text, std::size_t width) { return (text + std::string(width, ' ')).substr(0, width); }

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
        ASSERT_TRUE(read_until(word_prompt)) << c.name;
        // Half a word, seen echoed: it is in the terminal's line by now.
        type("Hel");
        ASSERT_TRUE(read_until(word_prompt + "Hel")) << c.name;
        if (c.key.empty()) {
            signal_run(c.signal_number);
        } else {
            type(c.key);
        }
        EXPECT_EQ(wait_for_exit(), 128 + c.signal_number) << c.name;
        expect_settings_as_before();
        std::string shown = out;
        for (std::size_t at; (at = shown.find("^C")) != std::string::npos;) shown.erase(at, 2);
        EXPECT_TRUE(shown.ends_with(word_prompt + "Hel\033[m")) << c.name;
        // The half-typed line went with the run: the shell reads only "exit".
        EXPECT_EQ(run_shell_on_the_terminal(), 0) << c.name;
        EXPECT_EQ(read("PIC.P2"), make_pic2({})) << c.name;
    }
}

}  // namespace
}  // namespace tvsl_test
