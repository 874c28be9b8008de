// The usage screen's pager on a real terminal: the tool runs on the slave
// side of a pseudo-terminal and the test types at the master side.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "tests/support.hpp"

namespace tvsl_test {
namespace {

const std::string prompt = "\033[32m ---- more ----";

class pager_test : public ::testing::Test {
protected:
    void start() {
        pid = forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            char* argv[] = {const_cast<char*>(TVSL_BINARY), nullptr};
            char* envp[] = {const_cast<char*>("LC_ALL=C"), const_cast<char*>("TZ=UTC"), nullptr};
            execve(argv[0], argv, envp);
            _exit(127);
        }
        ASSERT_EQ(tcgetattr(master, &before), 0);
    }

    void TearDown() override {
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
    }

    // Reads what the tool prints until `count` prompts have been seen, or
    // the time runs out.
    void read_until_prompts(int count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (prompts_seen() < count && std::chrono::steady_clock::now() < deadline) read_some(100);
    }

    void read_some(int timeout_ms) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return;
        char chunk[4096];
        const ssize_t n = read(master, chunk, sizeof chunk);
        if (n > 0) out.append(chunk, static_cast<std::size_t>(n));
    }

    int prompts_seen() const {
        int n = 0;
        for (std::size_t at = out.find(prompt); at != std::string::npos; at = out.find(prompt, at + 1)) ++n;
        return n;
    }

    // The tool turns echo off just after its prompt: wait for that before typing.
    bool wait_for_raw_mode() {
        for (int i = 0; i < 1000; ++i) {
            termios now{};
            tcgetattr(master, &now);
            if ((now.c_lflag & (ECHO | ICANON)) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    int wait_for_exit() {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            read_some(20);
            if (waitpid(pid, &status, WNOHANG) == pid) {
                reaped = true;
                while (true) {
                    const std::size_t size = out.size();
                    read_some(20);
                    if (out.size() == size) break;
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }

    void expect_settings_restored() {
        termios after{};
        ASSERT_EQ(tcgetattr(master, &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
        EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
    }

    int master = -1;
    pid_t pid = -1;
    bool reaped = false;
    termios before{};
    std::string out;
};

TEST_F(pager_test, stops_after_lines_14_and_28_and_shows_no_key) {
    start();
    const std::string line_15 = cp932("作品番号を１にする");
    const std::string line_29 = cp932("が必要ないオプションはこの後から実行されます。");

    read_until_prompts(1);
    ASSERT_EQ(prompts_seen(), 1);
    ASSERT_TRUE(wait_for_raw_mode());
    read_some(200);
    EXPECT_EQ(out.find(line_15), std::string::npos) << "went on without a key";
    ASSERT_EQ(write(master, "q", 1), 1);

    read_until_prompts(2);
    ASSERT_EQ(prompts_seen(), 2);
    EXPECT_NE(out.find(line_15), std::string::npos);
    ASSERT_TRUE(wait_for_raw_mode());
    read_some(200);
    EXPECT_EQ(out.find(line_29), std::string::npos) << "went on without a key";
    ASSERT_EQ(write(master, "q", 1), 1);

    EXPECT_EQ(wait_for_exit(), 1);
    EXPECT_NE(out.find(line_29), std::string::npos);
    EXPECT_EQ(out.find('q'), std::string::npos) << "the key was echoed";
    EXPECT_EQ(prompts_seen(), 2);
    expect_settings_restored();
}

TEST_F(pager_test, restores_the_terminal_when_interrupted_while_waiting) {
    for (const char* how : {"ctrl-c", "sigterm"}) {
        out.clear();
        reaped = false;
        start();
        read_until_prompts(1);
        ASSERT_TRUE(wait_for_raw_mode()) << how;
        if (std::string(how) == "ctrl-c") {
            ASSERT_EQ(write(master, "\x03", 1), 1);
        } else {
            kill(pid, SIGTERM);
        }
        EXPECT_EQ(wait_for_exit(), 128 + (std::string(how) == "ctrl-c" ? SIGINT : SIGTERM)) << how;
        expect_settings_restored();
        close(master);
        master = -1;
    }
}

}  // namespace
}  // namespace tvsl_test
