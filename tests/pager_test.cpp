// The usage screen's pager on a real terminal.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/terminal.hpp"

namespace tvsl_test {
namespace {

const std::string prompt = "\033[32m ---- more ----";

using pager_test = terminal_test;

TEST_F(pager_test, stops_after_lines_14_and_28_and_shows_no_key) {
    start({});
    const std::string line_15 = cp932("作品番号を１にする");
    const std::string line_29 = cp932("が必要ないオプションはこの後から実行されます。");

    ASSERT_TRUE(read_until(prompt, 1));
    ASSERT_TRUE(wait_for_single_key_mode());
    read_for(200);
    EXPECT_EQ(out.find(line_15), std::string::npos) << "went on without a key";
    type("q");

    ASSERT_TRUE(read_until(prompt, 2));
    EXPECT_NE(out.find(line_15), std::string::npos);
    ASSERT_TRUE(wait_for_single_key_mode());
    read_for(200);
    EXPECT_EQ(out.find(line_29), std::string::npos) << "went on without a key";
    type("q");

    EXPECT_EQ(wait_for_exit(), 1);
    EXPECT_NE(out.find(line_29), std::string::npos);
    EXPECT_EQ(out.find('q'), std::string::npos) << "the key was echoed";
    EXPECT_EQ(times_seen(prompt), 2);
    expect_settings_as_before();
}

// Whatever one key press sends passes one pause only, and none of it is
// left for the shell.
TEST_F(pager_test, one_key_press_passes_one_pause) {
    struct key_case {
        const char* name;
        std::string bytes;
        std::string trailing;  // sent a moment later, as over a slow line
    };
    const std::vector<key_case> cases = {
        {"up arrow", "\033[A", ""},
        {"F1", "\033OP", ""},
        {"F1 of the Linux console", "\033[[A", ""},
        {"page down", "\033[6~", ""},
        {"a Japanese character", "あ", ""},
        {"an arrow cut in two", "\033[", "A"},
        {"a character cut in two", "\xE3\x81", "\x82"},
        {"Esc alone", "\033", ""},
        {"a key and keys typed ahead", "qwer", ""},
    };
    for (const key_case& c : cases) {
        start(tool_args({}, {"LC_ALL=C.UTF-8"}));
        ASSERT_TRUE(read_until(prompt, 1)) << c.name;
        ASSERT_TRUE(wait_for_single_key_mode()) << c.name;
        type(c.bytes);
        if (!c.trailing.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            type(c.trailing);
        }
        ASSERT_TRUE(read_until(prompt, 2)) << c.name;
        ASSERT_TRUE(wait_for_single_key_mode()) << c.name;
        read_for(400);
        EXPECT_FALSE(exited_yet()) << c.name << ": passed the second pause too";
        type("q");
        EXPECT_EQ(wait_for_exit(), 1) << c.name;
        EXPECT_EQ(unread_input(), 0) << c.name;
        expect_settings_as_before();
    }
}

TEST_F(pager_test, a_signal_while_waiting_restores_the_terminal_and_the_colour) {
    struct signal_case {
        const char* name;
        std::string key;  // typed; none: the signal is sent
        int signal_number;
    };
    const std::vector<signal_case> cases = {
        {"ctrl-c", "\x03", SIGINT},
        {"ctrl-backslash", "\x1c", SIGQUIT},
        {"sigterm", "", SIGTERM},
        {"sighup", "", SIGHUP},
    };
    for (const signal_case& c : cases) {
        start({});
        ASSERT_TRUE(read_until(prompt, 1)) << c.name;
        ASSERT_TRUE(wait_for_single_key_mode()) << c.name;
        if (c.key.empty()) {
            signal_run(c.signal_number);
        } else {
            type(c.key);
        }
        EXPECT_EQ(wait_for_exit(), 128 + c.signal_number) << c.name;
        expect_settings_as_before();
        EXPECT_TRUE(out.ends_with("\033[m")) << c.name;
        EXPECT_TRUE(brackets_left_off()) << c.name;
    }
}

TEST_F(pager_test, ctrl_z_gives_the_shell_its_settings_and_the_pause_goes_on_after_it) {
    terminal_options job = tool_args({});
    job.as_job = true;
    start(job);
    ASSERT_TRUE(read_until(prompt, 1));
    ASSERT_TRUE(wait_for_single_key_mode());
    type("\x1a");
    ASSERT_TRUE(wait_until_stopped());
    expect_settings_as_before();
    read_for(100);
    EXPECT_TRUE(brackets_left_off());

    continue_job();
    ASSERT_TRUE(wait_for_single_key_mode());
    EXPECT_TRUE(read_until(brackets_on, 2)) << "no brackets after the continue";
    read_for(200);
    EXPECT_EQ(times_seen(prompt), 1) << "went on without a key";
    type("q");
    ASSERT_TRUE(read_until(prompt, 2)) << "the key did not end the pause";
    ASSERT_TRUE(wait_for_single_key_mode());
    read_for(200);
    EXPECT_FALSE(exited_yet()) << "one key passed both pauses";
    type("q");
    EXPECT_EQ(wait_for_exit(), 1);
    EXPECT_EQ(out.find('q'), std::string::npos) << "a key was echoed";
    expect_settings_as_before();
}

// A paste at a pause goes on arriving after its first byte, the key: all of
// it is dropped, the next pause waits for a key of its own, and none of it
// reaches the shell after the run.
TEST_F(pager_test, a_large_paste_at_a_pause_passes_that_pause_only_and_never_reaches_the_shell) {
    std::string pasted;
    while (pasted.size() < 30 * 1024) pasted += "touch marker\n";
    start({});
    ASSERT_TRUE(read_until(prompt, 1));
    ASSERT_TRUE(wait_for_single_key_mode());
    EXPECT_EQ(paste(pasted), pasted.size());
    ASSERT_TRUE(read_until(prompt, 2));
    ASSERT_TRUE(wait_for_single_key_mode());
    read_for(400);
    EXPECT_FALSE(exited_yet()) << "the paste passed the second pause too";
    type("q");
    EXPECT_EQ(wait_for_exit(), 1);
    EXPECT_EQ(unread_input(), 0);
    EXPECT_EQ(run_shell_on_the_terminal(), 0);
    EXPECT_FALSE(exists("marker")) << "the shell ran what was pasted at the pause";
    expect_settings_as_before();
}

// A paste that the terminal brackets is one key however slowly it comes,
// for longer than any quiet moment.
TEST_F(pager_test, a_slow_bracketed_paste_is_one_key_and_never_reaches_the_shell) {
    const std::string pasted = lines_of("", "touch marker\n", 30 * 1024);
    start({});
    ASSERT_TRUE(read_until(brackets_on, 1));
    ASSERT_TRUE(wait_for_single_key_mode());
    // 30 pieces a tenth of a second apart or more: some three seconds.
    EXPECT_EQ(paste(bracketed(pasted), 1024, 100), pasted.size() + 12);
    ASSERT_TRUE(read_until(prompt, 2));
    ASSERT_TRUE(wait_for_single_key_mode());
    read_for(400);
    EXPECT_FALSE(exited_yet()) << "the paste passed the second pause too";
    type("q");
    EXPECT_EQ(wait_for_exit(), 1);
    EXPECT_TRUE(brackets_left_off());
    EXPECT_EQ(times_seen(brackets_on), 2);
    EXPECT_EQ(unread_input(), 0);
    EXPECT_EQ(run_shell_on_the_terminal(), 0);
    EXPECT_FALSE(exists("marker")) << "the shell ran what was pasted at the pause";
    expect_settings_as_before();
}

// Keys pressed after the one that passes a pause are dropped, a paste
// among them too, up to its end however slowly it comes: one that comes in
// the same read as the key, or one that begins after it.
TEST_F(pager_test, a_slow_paste_after_the_key_passes_no_pause_and_never_reaches_the_shell) {
    const std::string pasted = bracketed(lines_of("", "touch marker\n", 30 * 1024));
    for (const bool key_apart : {false, true}) {
        start({});
        ASSERT_TRUE(read_until(brackets_on, 1)) << key_apart;
        ASSERT_TRUE(wait_for_single_key_mode()) << key_apart;
        if (key_apart) {
            type("q");
            EXPECT_EQ(paste(pasted, 1024, 100), pasted.size()) << key_apart;
        } else {
            EXPECT_EQ(paste("q" + pasted, 1024, 100), pasted.size() + 1) << key_apart;
        }
        ASSERT_TRUE(read_until(prompt, 2)) << key_apart;
        ASSERT_TRUE(wait_for_single_key_mode()) << key_apart;
        read_for(400);
        EXPECT_FALSE(exited_yet()) << key_apart << ": the paste passed the second pause";
        type("q");
        EXPECT_EQ(wait_for_exit(), 1) << key_apart;
        EXPECT_TRUE(brackets_left_off()) << key_apart;
        EXPECT_EQ(unread_input(), 0) << key_apart;
        EXPECT_EQ(run_shell_on_the_terminal(), 0) << key_apart;
        EXPECT_FALSE(exists("marker")) << key_apart << ": the shell ran what was pasted after the key";
        expect_settings_as_before();
    }
}

TEST_F(pager_test, ctrl_c_during_a_slow_paste_ends_the_run) {
    start({});
    ASSERT_TRUE(read_until(prompt, 1));
    ASSERT_TRUE(wait_for_single_key_mode());
    const std::string begun = "\033[200~" + lines_of("", "touch marker\n", 8 * 1024);
    EXPECT_EQ(paste(begun, 1024, 100), begun.size());
    type("\x03");
    EXPECT_EQ(wait_for_exit(), 128 + SIGINT);
    EXPECT_EQ(times_seen(prompt), 1);
    EXPECT_TRUE(brackets_left_off());
    expect_settings_as_before();
    EXPECT_EQ(run_shell_on_the_terminal(), 0);
    EXPECT_FALSE(exists("marker"));
}

// A pause waits for a person at the terminal. Input from a file or a pipe is
// no answer to it: the screen goes on without waiting and takes nothing from
// that input, which stays for whoever reads it next (a shell loop's list).
TEST_F(pager_test, does_not_wait_or_take_a_byte_when_the_input_is_a_file_or_a_pipe) {
    write("keys.txt", "xy\nzw\n");
    const int file = open(path("keys.txt").c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    ASSERT_EQ(::write(pipe_ends[1], "xy\nzw\n", 6), 6);
    close(pipe_ends[1]);
    for (const int input : {file, pipe_ends[0]}) {
        terminal_options from_input = tool_args({});
        from_input.stdin_fd = input;
        start(from_input);
        EXPECT_EQ(wait_for_exit(), 1);
        EXPECT_EQ(times_seen(prompt), 2);
        EXPECT_NE(out.find("Our thanks go to its designer."), std::string::npos);
        expect_settings_as_before();
    }
    EXPECT_EQ(lseek(file, 0, SEEK_CUR), 0) << "a pause took bytes from the file";
    char left[16];
    EXPECT_EQ(::read(pipe_ends[0], left, sizeof left), 6) << "a pause took bytes from the pipe";
    close(file);
    close(pipe_ends[0]);
}

// A stop that no handler sees (SIGSTOP, or SIGTTIN and SIGTTOU from
// outside) leaves the settings to the shell, which puts its own back; once
// continued the pause is single-key again.
TEST_F(pager_test, after_a_stop_by_any_signal_and_a_continue_the_pause_takes_one_key_again) {
    for (const int stop_signal : {SIGSTOP, SIGTTIN, SIGTTOU}) {
        terminal_options job = tool_args({});
        job.as_job = true;
        start(job);
        ASSERT_TRUE(read_until(prompt, 1)) << stop_signal;
        ASSERT_TRUE(wait_for_single_key_mode()) << stop_signal;
        signal_job(stop_signal);
        ASSERT_TRUE(wait_until_stopped()) << stop_signal;
        put_shell_settings_back();

        continue_job();
        ASSERT_TRUE(wait_for_single_key_mode()) << stop_signal << ": still in line mode after the continue";
        read_for(200);
        EXPECT_EQ(times_seen(prompt), 1) << stop_signal << ": went on without a key";
        type("q");
        ASSERT_TRUE(read_until(prompt, 2)) << stop_signal << ": the key did not end the pause";
        ASSERT_TRUE(wait_for_single_key_mode()) << stop_signal;
        type("q");
        EXPECT_EQ(wait_for_exit(), 1) << stop_signal;
        EXPECT_EQ(out.find('q'), std::string::npos) << stop_signal << ": a key was echoed";
        expect_settings_as_before();
    }
}

// Nobody sees a prompt that goes to a file: the screen does not wait for a key.
TEST_F(pager_test, does_not_wait_when_the_screen_goes_to_a_file) {
    terminal_options to_file = tool_args({});
    to_file.stdout_file = "usage.txt";
    start(to_file);
    EXPECT_EQ(wait_for_exit(), 1);
    EXPECT_EQ(read("usage.txt"), banner() + usage_screen());
    EXPECT_EQ(unread_input(), 0);
    expect_settings_as_before();
}

}  // namespace
}  // namespace tvsl_test
