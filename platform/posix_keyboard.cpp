// The POSIX host's keyboard: one key for the pager, words for the typed
// title and subtitle.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cwchar>

#include "codepage/codepage.hpp"
#include "platform/host.hpp"
#include "platform/posix_encoding.hpp"
#include "platform/typed_words.hpp"

namespace {

// The settings found at a pause, and the single-key, unechoed ones the
// pause works in.
struct termios saved_terminal;
struct termios single_key_terminal;
bool in_single_key_mode = false;

const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction saved_ending_actions[4];
struct sigaction saved_stop_action;
struct sigaction saved_continue_action;

// Run from signal handlers, so async-signal-safe calls only. Typed input is
// dropped too: what was typed for this run must not reach the shell.
void put_terminal_back() {
    if (in_single_key_mode) tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    tcflush(STDIN_FILENO, TCIFLUSH);
    // A word is echoed in colour: the shell's next output must not be.
    if (!host_colour_wanted()) return;
    static const char colour_reset[] = "\033[m";
    ssize_t ignored = write(STDOUT_FILENO, colour_reset, sizeof colour_reset - 1);
    (void)ignored;
}

void end_with_terminal_back(int signal_number) {
    put_terminal_back();
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void install_stop_handler();

// Ctrl-Z at a pause: the shell gets its own settings back while the tool is
// stopped, and the pause is single-key and unechoed again once continued.
void stop_with_terminal_back(int) {
    const int saved_errno = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop_signal;
    sigemptyset(&stop_signal);
    sigaddset(&stop_signal, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop_signal, nullptr);
    raise(SIGTSTP);
    // Continued.
    install_stop_handler();
    tcsetattr(STDIN_FILENO, TCSANOW, &single_key_terminal);
    errno = saved_errno;
}

// Continued after any stop, SIGSTOP's too, which no handler sees: the shell
// may have put its own settings back meanwhile, and the pause goes on
// single-key and unechoed.
void continue_single_key(int) {
    const int saved_errno = errno;
    if (in_single_key_mode) tcsetattr(STDIN_FILENO, TCSANOW, &single_key_terminal);
    errno = saved_errno;
}

// A signal that the tool was started ignoring (a background job of a
// shell without job control) stays ignored.
void catch_unless_ignored(int signal_number, void (*handler)(int), struct sigaction& saved) {
    sigaction(signal_number, nullptr, &saved);
    if (saved.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

void install_stop_handler() {
    struct sigaction action {};
    action.sa_handler = stop_with_terminal_back;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTSTP, &action, nullptr);
}

void guard_terminal() {
    for (int i = 0; i < 4; ++i) catch_unless_ignored(ending_signals[i], end_with_terminal_back, saved_ending_actions[i]);
}

void unguard_terminal() {
    for (int i = 0; i < 4; ++i) sigaction(ending_signals[i], &saved_ending_actions[i], nullptr);
}

void guard_pause() {
    guard_terminal();
    catch_unless_ignored(SIGTSTP, stop_with_terminal_back, saved_stop_action);
    catch_unless_ignored(SIGCONT, continue_single_key, saved_continue_action);
}

void unguard_pause() {
    sigaction(SIGCONT, &saved_continue_action, nullptr);
    sigaction(SIGTSTP, &saved_stop_action, nullptr);
    unguard_terminal();
}

// The signals that end the run or stop it wait while the terminal's
// settings and their handlers change, so that none of them finds one
// without the other.
sigset_t pause_signals;
sigset_t mask_before_pause;

void block_pause_signals() {
    sigemptyset(&pause_signals);
    for (const int s : ending_signals) sigaddset(&pause_signals, s);
    sigaddset(&pause_signals, SIGTSTP);
    sigaddset(&pause_signals, SIGCONT);
    sigprocmask(SIG_BLOCK, &pause_signals, &mask_before_pause);
}

void unblock_pause_signals() { sigprocmask(SIG_SETMASK, &mask_before_pause, nullptr); }

// Turns line input and echo off, under the signal handlers that turn them
// back on; false when standard input is no terminal.
bool enter_single_key_mode() {
    if (tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return false;
    single_key_terminal = saved_terminal;
    single_key_terminal.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    single_key_terminal.c_cc[VMIN] = 1;
    single_key_terminal.c_cc[VTIME] = 0;
    block_pause_signals();
    in_single_key_mode = true;
    guard_pause();
    tcsetattr(STDIN_FILENO, TCSANOW, &single_key_terminal);
    unblock_pause_signals();
    return true;
}

// Drops what is left of the input and gives the terminal its settings back.
void leave_single_key_mode() {
    block_pause_signals();
    tcflush(STDIN_FILENO, TCIFLUSH);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    unguard_pause();
    in_single_key_mode = false;
    unblock_pause_signals();
}

bool more_input_within(int ms) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    for (;;) {
        const int r = poll(&p, 1, ms);
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

// A paste goes on arriving after the key or the words it was typed for:
// what the terminal had queued so far is only its start. So input is
// dropped until the terminal has been quiet for a moment, and for no longer
// than a bound, so that input that never stops cannot hold the run. Run in
// single-key mode, where bytes can be read as they come, not a line at a time.
constexpr auto quiet_moment = std::chrono::milliseconds(100);
constexpr auto longest_drop = std::chrono::seconds(2);

void drop_input_until_quiet() {
    using std::chrono::steady_clock;
    const auto deadline = steady_clock::now() + longest_drop;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0 || !more_input_within(static_cast<int>(std::min(left, quiet_moment).count()))) return;
        char dropped[4096];
        const ssize_t n = read(STDIN_FILENO, dropped, sizeof dropped);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return;
    }
}

// What was typed or pasted for the run's words and is left when it ends.
void drop_typed_input() {
    if (!enter_single_key_mode()) {
        tcflush(STDIN_FILENO, TCIFLUSH);
        return;
    }
    drop_input_until_quiet();
    leave_single_key_mode();
}

// While a word is typed at a terminal: a signal that ends the run puts the
// terminal back, and whatever ends the run drops what is left of the typed
// line, anything typed ahead and the rest of a paste still arriving, so
// that none of it runs as a command. The words of one line are all the
// run's (Ww takes two), so the drop comes when the run ends, not after
// each word. From a pipe or a file the rest stays for the next run.
class typed_word_guard {
public:
    typed_word_guard() : on_terminal(isatty(STDIN_FILENO) != 0) {
        if (!on_terminal) return;
        static bool drop_registered = false;
        if (!drop_registered) drop_registered = std::atexit(drop_typed_input) == 0;
        guard_terminal();
    }
    ~typed_word_guard() {
        if (on_terminal) unguard_terminal();
    }
    typed_word_guard(const typed_word_guard&) = delete;
    typed_word_guard& operator=(const typed_word_guard&) = delete;

private:
    bool on_terminal;
};

// Bytes read ahead of a word and given back: what a word leaves in the
// input stays for the next word of the same run.
std::string input_pushback;

// One byte at a time: a run takes from a shared input (a shell loop's file
// of titles) only what it uses.
int next_input_byte() {
    if (!input_pushback.empty()) {
        const auto c = static_cast<unsigned char>(input_pushback.back());
        input_pushback.pop_back();
        return c;
    }
    unsigned char c = 0;
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        // A closed standard input is the end of input, not a failure.
        return n < 0 && errno != EBADF ? input_error : end_of_input;
    }
}

bool input_is_regular_file() {
    struct stat status {};
    return fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode);
}

// The bytes just read go back where they came from when standard input is a
// file, so that they also stay for the next run (a shell loop's next file);
// a pipe or a terminal cannot take them back, and they stay for this run only.
void give_back_input(const std::string& bytes) {
    if (input_pushback.empty() && input_is_regular_file() &&
        lseek(STDIN_FILENO, -static_cast<off_t>(bytes.size()), SEEK_CUR) >= 0)
        return;
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) input_pushback.push_back(*it);
}

// One character of host text starting with `first`; false when the bytes
// are not a valid character of the host's encoding.
bool read_host_character(int first, std::string& character) {
    character.assign(1, static_cast<char>(first));
    for (;;) {
        const character_bytes r = host_character_bytes(character.data(), character.size());
        if (r == character_bytes::cut) {
            const int c = next_input_byte();
            if (c < 0) return false;  // cut short: not a whole character
            character.push_back(static_cast<char>(c));
            continue;
        }
        return r == character_bytes::whole;
    }
}

// A character of the host's encoding, converted to Shift-JIS.
character_read read_converted_character(const byte_input&, int first, std::string& raw, std::string& cp932) {
    if (!read_host_character(first, raw) || !host_bytes_to_cp932(raw.data(), raw.size(), cp932))
        return character_read::unconvertible;
    return character_read::whole;
}

void keep_input_byte(char byte) { input_pushback.push_back(byte); }

// Whether `key` holds all the bytes of one key press: an escape sequence
// (an arrow, a function key, Alt with a key) or a whole UTF-8 character.
bool is_whole_key(const unsigned char* key, std::size_t size) {
    if (size == 0) return false;
    if (key[0] == 0x1B) {
        if (size == 1) return false;  // Esc alone, or the start of a sequence
        if (key[1] == 'O') return size >= 3;
        if (key[1] != '[') return is_whole_key(key + 1, size - 1);
        // The Linux console's F1 to F5 are Esc [ [ and a letter.
        if (size > 2 && key[2] == '[') return size >= 4;
        for (std::size_t i = 2; i < size; ++i)
            if (key[i] >= 0x40 && key[i] <= 0x7E) return true;
        return false;
    }
    std::size_t length = 1;
    if (key[0] >= 0xC2 && key[0] <= 0xDF) length = 2;
    if (key[0] >= 0xE0 && key[0] <= 0xEF) length = 3;
    if (key[0] >= 0xF0 && key[0] <= 0xF4) length = 4;
    return size >= length;
}

// The bytes after the first may trail it on a slow line; a key that is
// still not whole after this long is taken as it is (Esc on its own).
constexpr int trailing_byte_ms = 200;

void consume_one_key() {
    unsigned char key[16];
    std::size_t size = 0;
    while (size < sizeof key) {
        if (size > 0 && (is_whole_key(key, size) || !more_input_within(trailing_byte_ms))) return;
        const ssize_t n = read(STDIN_FILENO, key + size, sizeof key - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        size += static_cast<std::size_t>(n);
    }
}

}  // namespace

void host_wait_key() {
    host_console_flush();
    // A pause waits for a person: one at a terminal who sees the prompt.
    // Anything else (a pipe, a file, a shell loop's list of names) is not
    // an answer to it, and takes nothing from the input.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
    if (!enter_single_key_mode()) return;
    consume_one_key();
    // Keys pressed ahead, and a paste, belong to no one: the next pause
    // waits for its own key.
    drop_input_until_quiet();
    leave_single_key_mode();
}

word_result host_read_word(std::size_t max_bytes, std::string& word) {
    host_console_flush();
    const typed_word_guard guard;
    // In Shift-JIS as it stands, or converted from the host's encoding,
    // with the byte limit counting Shift-JIS bytes.
    const byte_input standard_input{next_input_byte, keep_input_byte, give_back_input};
    return read_word_of_bytes(standard_input, host_converts_text() ? read_converted_character : read_shift_jis_character,
                              max_bytes, word);
}

