// The built tool on a real pseudo-terminal: it runs on the slave side, the
// test types at the master side and reads what the tool shows there.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

#include "tests/support.hpp"

namespace tvsl_test {

struct terminal_options {
    std::vector<std::string> args{};  // after the program name
    std::vector<std::string> env{};   // NAME=value on top of LC_ALL=C and TZ=UTC
    std::string stdout_file{};        // standard output to this file of the directory
    int stdin_fd = -1;              // standard input from this descriptor, not the terminal
    // Run as the foreground job of a shell with job control, so that Ctrl-Z
    // really stops it (a session leader's own group would never stop).
    bool as_job = false;
    std::string program{};  // the built program to run; empty for tvsl
};

terminal_options tool_args(std::vector<std::string> args, std::vector<std::string> env = {});

// While the tool waits for a key or a word at a terminal, the terminal is
// asked to bracket a paste.
extern const std::string brackets_on;
extern const std::string brackets_off;
// `text` as the terminal sends it when it is pasted.
std::string bracketed(const std::string& text);
// `first`, then `line` again and again up to `size` bytes or a little more:
// a paste of many lines.
std::string lines_of(const std::string& first, const std::string& line, std::size_t size);

class terminal_test : public tool_dir {
protected:
    void TearDown() override;

    // Starts a run; a run still going from before is killed first.
    void start(const terminal_options& options);
    void type(const std::string& keys);
    // Types `keys` as a terminal pastes them: in pieces of `piece` bytes,
    // `gap_ms` apart, reading what the tool shows meanwhile. The count of
    // bytes the terminal took within ten seconds.
    std::size_t paste(const std::string& keys, std::size_t piece = 1024, int gap_ms = 10);
    // Sends a signal to the run (not to a run started as a job).
    void signal_run(int signal_number);

    // Reads what the tool shows until `text` has been seen `count` times, or
    // ten seconds have passed; true when it has.
    bool read_until(const std::string& text, int count = 1);
    // Reads what the tool shows for this long.
    void read_for(int ms);
    int times_seen(const std::string& text) const;
    // Brackets were asked for, and the last thing said of them turned them off.
    bool brackets_left_off() const;

    // The pauses turn echo and line input off, a word is typed with both on.
    bool wait_for_single_key_mode();
    bool wait_for_line_mode();

    // Exit status, 128 + signal, or -1 when the run does not end in ten seconds.
    int wait_for_exit();
    bool exited_yet();

    void expect_settings_as_before();
    // Bytes typed at the terminal that nobody has read.
    int unread_input();
    // A shell reads the terminal next, as the user's shell would after the
    // run: it runs whatever the run left there, then the "exit" typed now.
    int run_shell_on_the_terminal();

    // For a run started as a job: true once it is stopped; then go on.
    bool wait_until_stopped();
    void continue_job();
    // Sends a signal to the job (the terminal's foreground process group).
    void signal_job(int signal_number);
    // What a shell does when its job stops: the terminal's settings from
    // before the run back.
    void put_shell_settings_back();

    std::string out;

private:
    void read_some(int timeout_ms);
    void close_all();
    int poll_status(int options);

    int master = -1;
    int slave = -1;  // kept open so that the input queue outlives the run
    int stop_report[2] = {-1, -1};
    int go_on[2] = {-1, -1};
    pid_t pid = -1;
    bool reaped = false;
    termios before{};
};

}  // namespace tvsl_test
