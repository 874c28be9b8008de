/*
 * Runs a program on the slave side of a pseudo-terminal and drives it from the master side.
 * `start` opens the terminal, saves its settings and forks the run, so it comes before everything
 * else. Typed keys go in at the master; what comes back gathers in `out`, which the text checks
 * search from its beginning. The slave stays open here too, so leftover input can be counted and
 * given to a shell after the run. `reaped` records that the run's status was collected, which
 * decides whether `close_all` still has a process to kill.
 */
#include "tests/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace tvsl_test {

namespace {

using clock = std::chrono::steady_clock;
// One limit for the waiting loops, on a steady clock so that setting the system time cannot
// stretch or cut it.
constexpr auto patience = std::chrono::seconds(10);

// A change replaces the entry of the same name: "LC_ALL=C.UTF-8" removes "LC_ALL=C" and leaves
// TZ=UTC, LC_ALL=C.UTF-8.
std::vector<std::string> environment(const std::vector<std::string>& changes) {
    std::vector<std::string> env = {"LC_ALL=C", "TZ=UTC"};
    for (const std::string& change : changes) {
        // The '=' is kept in the name, so that TZ= cannot match a longer name that begins with TZ.
        // Each change needs one.
        const std::string name = change.substr(0, change.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
        env.push_back(change);
    }
    return env;
}

// The pointers lead into the two parameters, which live until execve replaces the process. There
// is no PATH search, so the first argument must be a path.
[[noreturn]] void exec_tool(std::vector<std::string> argv_storage, std::vector<std::string> env_storage) {
    std::vector<char*> argv;
    for (std::string& a : argv_storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env_storage) envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    // _exit skips the exit handlers and stream buffers copied from the test process by fork.
    _exit(127);
}

// What a shell with job control does for a foreground job: the job gets a
// process group of its own and the terminal, and is continued when it stops
// once the test says so. Ends with the job's status.
[[noreturn]] void run_as_job(std::vector<std::string> argv, std::vector<std::string> env, int stop_report,
                             int go_on) {
    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        // Taking the terminal from a background group raises SIGTTOU, which would stop the job
        // here. The default comes back afterwards because an ignored signal stays ignored across
        // execve.
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        close(stop_report);
        close(go_on);
        exec_tool(std::move(argv), std::move(env));
    }
    // Set on both sides of the fork, so the group exists whichever process runs first.
    setpgid(job, job);
    for (;;) {
        int status = 0;
        if (waitpid(job, &status, WUNTRACED) < 0) _exit(126);
        if (WIFSTOPPED(status)) {
            char c = 's';
            // One byte reports the stop, then the read blocks until `continue_job` sends one back.
            if (write(stop_report, &c, 1) != 1 || read(go_on, &c, 1) != 1) _exit(126);
            kill(job, SIGCONT);
            continue;
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
}

}  // namespace

const std::string brackets_on = "\033[?2004h";
const std::string brackets_off = "\033[?2004l";

// Each marker is six bytes, so the result is twelve bytes longer than `text`.
std::string bracketed(const std::string& text) { return "\033[200~" + text + "\033[201~"; }

std::string lines_of(const std::string& first, const std::string& line, std::size_t size) {
    // Whole lines are added, so the result passes `size` by less than one line.
    std::string text = first;
    while (text.size() < size) text += line;
    return text;
}

terminal_options tool_args(std::vector<std::string> args, std::vector<std::string> env) {
    terminal_options options;
    options.args = std::move(args);
    options.env = std::move(env);
    return options;
}

void terminal_test::close_all() {
    // Once reaped, the number may belong to another process and must not be signalled.
    if (pid > 0 && !reaped) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // Closing the master hangs the terminal up, which ends a job left behind.
    for (int* fd : {&master, &slave, &stop_report[0], &stop_report[1], &go_on[0], &go_on[1]}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    pid = -1;
    reaped = false;
}

void terminal_test::TearDown() {
    close_all();
    tool_dir::TearDown();
}

void terminal_test::start(const terminal_options& options) {
    close_all();
    out.clear();
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(master, &before), 0);
    ASSERT_EQ(pipe(stop_report), 0);
    ASSERT_EQ(pipe(go_on), 0);
    std::vector<std::string> argv = {options.program.empty() ? std::string(TVSL_BINARY) : options.program};
    argv.insert(argv.end(), options.args.begin(), options.args.end());
    std::vector<std::string> env = environment(options.env);
    const std::string stdout_path = options.stdout_file.empty() ? "" : path(options.stdout_file);

    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(master);
        // Makes the child a session leader with the slave as its controlling terminal and standard
        // streams, so Ctrl-C raises a signal. The redirections below must follow it, or it would
        // overwrite them.
        if (login_tty(slave) != 0) _exit(126);
        close(stop_report[0]);
        close(go_on[1]);
        if (chdir(dir.c_str()) != 0) _exit(126);
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        if (options.stdin_fd >= 0 && dup2(options.stdin_fd, STDIN_FILENO) < 0) _exit(126);
        if (!stdout_path.empty()) {
            const int fd = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
            close(fd);
        }
        if (options.as_job) run_as_job(std::move(argv), std::move(env), stop_report[1], go_on[0]);
        close(stop_report[1]);
        close(go_on[0]);
        exec_tool(std::move(argv), std::move(env));
    }
    // With the child's ends closed here, `wait_until_stopped` sees end of file when the run dies
    // instead of waiting out its limit.
    close(stop_report[1]);
    close(go_on[0]);
    stop_report[1] = go_on[0] = -1;
}

void terminal_test::type(const std::string& keys) {
    ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

// Reads between writes, since a run blocked on a full output queue would stop taking input. With
// `piece` 1024, 2500 bytes end at 1024, 2048 and 2500; `piece` must be above zero.
std::size_t terminal_test::paste(const std::string& keys, std::size_t piece, int gap_ms) {
    const int flags = fcntl(master, F_GETFL);
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    std::size_t done = 0;
    const auto deadline = clock::now() + patience;
    while (done < keys.size() && clock::now() < deadline) {
        const std::size_t end = std::min(keys.size(), done + piece);
        while (done < end && clock::now() < deadline) {
            pollfd p{master, POLLIN | POLLOUT, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            if ((p.revents & POLLIN) != 0) read_some(0);
            if ((p.revents & POLLOUT) == 0) continue;
            const ssize_t n = ::write(master, keys.data() + done, end - done);
            if (n > 0) done += static_cast<std::size_t>(n);
        }
        read_for(gap_ms);
    }
    // `type` expects a blocking master again.
    fcntl(master, F_SETFL, flags);
    return done;
}

void terminal_test::signal_run(int signal_number) { kill(pid, signal_number); }

void terminal_test::read_some(int timeout_ms) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return;
    char chunk[4096];
    const ssize_t n = ::read(master, chunk, sizeof chunk);
    if (n > 0) out.append(chunk, static_cast<std::size_t>(n));
}

void terminal_test::read_for(int ms) {
    const auto end = clock::now() + std::chrono::milliseconds(ms);
    while (clock::now() < end) read_some(10);
}

int terminal_test::times_seen(const std::string& text) const {
    int n = 0;
    // Stepping by one counts overlapping matches too: "aa" is seen twice in "aaa".
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
}

bool terminal_test::brackets_left_off() const {
    const std::size_t on = out.rfind(brackets_on);
    const std::size_t off = out.rfind(brackets_off);
    return on != std::string::npos && off != std::string::npos && off > on;
}

bool terminal_test::read_until(const std::string& text, int count) {
    const auto deadline = clock::now() + patience;
    while (times_seen(text) < count && clock::now() < deadline) read_some(100);
    return times_seen(text) >= count;
}

namespace {

bool wait_for_local_modes(int master, bool single_key) {
    const auto deadline = clock::now() + patience;
    while (clock::now() < deadline) {
        termios now{};
        tcgetattr(master, &now);
        // Both flags must agree; with just one of them changed, neither mode is reached yet.
        const bool off = (now.c_lflag & (ECHO | ICANON)) == 0;
        const bool on = (now.c_lflag & (ECHO | ICANON)) == (ECHO | ICANON);
        if (single_key ? off : on) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace

bool terminal_test::wait_for_single_key_mode() { return wait_for_local_modes(master, true); }
bool terminal_test::wait_for_line_mode() { return wait_for_local_modes(master, false); }

int terminal_test::poll_status(int options) {
    int status = 0;
    // Under WNOHANG a run still going gives 0 here, hence -1.
    if (waitpid(pid, &status, options) != pid) return -1;
    reaped = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool terminal_test::exited_yet() {
    if (reaped) return true;
    siginfo_t info{};
    // WNOWAIT leaves the status to be collected by `wait_for_exit`; `si_pid` stays 0 while the run
    // is going.
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

int terminal_test::wait_for_exit() {
    const auto deadline = clock::now() + patience;
    while (clock::now() < deadline) {
        read_some(20);
        const int status = poll_status(WNOHANG);
        if (status >= 0) {
            // Output can still be queued when the status arrives, so reading goes on until a pass
            // adds nothing.
            for (std::size_t size = 0; size != out.size();) {
                size = out.size();
                read_some(20);
            }
            return status;
        }
    }
    return -1;
}

void terminal_test::expect_settings_as_before() {
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
}

int terminal_test::unread_input() {
    int n = -1;
    if (ioctl(slave, FIONREAD, &n) != 0) return -1;
    return n;
}

int terminal_test::run_shell_on_the_terminal() {
    const pid_t shell = fork();
    if (shell == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (dup2(slave, STDIN_FILENO) < 0 || dup2(null, STDOUT_FILENO) < 0 || dup2(null, STDERR_FILENO) < 0 ||
            chdir(dir.c_str()) != 0)
            _exit(126);
        // PATH lets a leftover command such as touch really run and leave its trace in the
        // directory.
        char* argv[] = {const_cast<char*>("/bin/sh"), nullptr};
        char* envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
        execve(argv[0], argv, envp);
        _exit(127);
    }
    if (shell < 0) return -1;
    type("exit\n");
    const auto deadline = clock::now() + patience;
    int status = 0;
    while (waitpid(shell, &status, WNOHANG) != shell) {
        if (clock::now() > deadline) {
            kill(shell, SIGKILL);
            waitpid(shell, &status, 0);
            return -1;
        }
        read_some(20);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool terminal_test::wait_until_stopped() {
    pollfd p{stop_report[0], POLLIN, 0};
    char c = 0;
    return poll(&p, 1, 10000) == 1 && ::read(stop_report[0], &c, 1) == 1;
}

void terminal_test::continue_job() {
    const char c = 'c';
    // The byte waits in the pipe, so one sent early would release the next stop at once.
    ASSERT_EQ(::write(go_on[1], &c, 1), 1);
}

void terminal_test::signal_job(int signal_number) {
    const pid_t group = tcgetpgrp(master);
    ASSERT_GT(group, 0);
    // Without a job, the foreground group is the session leader's own, whose number is `pid`.
    ASSERT_NE(group, pid) << "no job in the foreground";
    // A negative number signals the whole group.
    ASSERT_EQ(kill(-group, signal_number), 0);
}

// TCSANOW changes the settings without discarding typed input.
void terminal_test::put_shell_settings_back() { ASSERT_EQ(tcsetattr(master, TCSANOW, &before), 0); }

}  // namespace tvsl_test
