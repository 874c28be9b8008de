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
#include <vector>

#include "codepage/codepage.hpp"
#include "platform/host.hpp"
#include "platform/posix_encoding.hpp"
#include "platform/posix_keyboard.hpp"
#include "platform/typed_words.hpp"

namespace {

// The settings found when the wait began, and the ones it works in: a pause
// single-key and unechoed, a typed word with control characters echoed as
// they are, the rest of a paste read as it comes and not shown.
struct termios saved_terminal;
struct termios current_terminal;
bool terminal_changed = false;

// While a person is asked for a key or a word, the terminal marks a paste
// with brackets, so that a paste of any length, however slowly it comes, is
// known as one from its first byte to its last.
bool brackets_on = false;
// Once asked for, a paste begun meanwhile comes bracketed to its end, even
// when the tool asks for brackets no more before that end.
bool brackets_asked = false;
constexpr char paste_brackets_on[] = "\033[?2004h";
constexpr char paste_brackets_off[] = "\033[?2004l";
constexpr char paste_start[] = "\033[200~";
constexpr char paste_end[] = "\033[201~";
constexpr std::size_t bracket_size = sizeof paste_start - 1;

const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction saved_ending_actions[4];
struct sigaction saved_stop_action;
struct sigaction saved_continue_action;

// Async-signal-safe: run from signal handlers too.
void write_to_terminal(const char* bytes, std::size_t size) {
    ssize_t ignored = write(STDOUT_FILENO, bytes, size);
    (void)ignored;
}

void send_paste_brackets(bool on) {
    if (on) {
        write_to_terminal(paste_brackets_on, sizeof paste_brackets_on - 1);
    } else {
        write_to_terminal(paste_brackets_off, sizeof paste_brackets_off - 1);
    }
}

// The terminal as the shell had it, brackets off: while the tool is
// stopped, and when it ends.
void give_terminal_to_shell() {
    if (terminal_changed) tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    if (brackets_on) send_paste_brackets(false);
}

// The terminal as the wait works in it, again after a stop.
void take_terminal_back() {
    if (terminal_changed) tcsetattr(STDIN_FILENO, TCSANOW, &current_terminal);
    if (brackets_on) send_paste_brackets(true);
}

// Run from signal handlers, so async-signal-safe calls only. Typed input is
// dropped too: what was typed for this run must not reach the shell.
void put_terminal_back() {
    give_terminal_to_shell();
    tcflush(STDIN_FILENO, TCIFLUSH);
    // A word is echoed in colour: the shell's next output must not be.
    if (!host_colour_wanted()) return;
    static const char colour_reset[] = "\033[m";
    write_to_terminal(colour_reset, sizeof colour_reset - 1);
}

void end_with_terminal_back(int signal_number) {
    put_terminal_back();
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void install_stop_handler();

// Ctrl-Z while waiting: the shell gets its own settings back while the tool
// is stopped, and the wait goes on in its own once continued.
void stop_with_terminal_back(int) {
    const int saved_errno = errno;
    give_terminal_to_shell();
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop_signal;
    sigemptyset(&stop_signal);
    sigaddset(&stop_signal, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop_signal, nullptr);
    raise(SIGTSTP);
    // Continued.
    install_stop_handler();
    take_terminal_back();
    errno = saved_errno;
}

// Continued after any stop, SIGSTOP's too, which no handler sees: the shell
// may have put its own settings back meanwhile (and turned the brackets
// off), and the wait goes on in its own.
void continue_waiting(int) {
    const int saved_errno = errno;
    take_terminal_back();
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
    for (int i = 0; i < 4; ++i)
        catch_unless_ignored(ending_signals[i], end_with_terminal_back, saved_ending_actions[i]);
}

void unguard_terminal() {
    for (int i = 0; i < 4; ++i) sigaction(ending_signals[i], &saved_ending_actions[i], nullptr);
}

void guard_wait() {
    guard_terminal();
    catch_unless_ignored(SIGTSTP, stop_with_terminal_back, saved_stop_action);
    catch_unless_ignored(SIGCONT, continue_waiting, saved_continue_action);
}

void unguard_wait() {
    sigaction(SIGCONT, &saved_continue_action, nullptr);
    sigaction(SIGTSTP, &saved_stop_action, nullptr);
    unguard_terminal();
}

// The signals that end the run or stop it wait while the terminal's
// settings and their handlers change, so that none of them finds one
// without the other.
sigset_t wait_signals;
sigset_t mask_before_wait;

void block_wait_signals() {
    sigemptyset(&wait_signals);
    for (const int s : ending_signals) sigaddset(&wait_signals, s);
    sigaddset(&wait_signals, SIGTSTP);
    sigaddset(&wait_signals, SIGCONT);
    sigprocmask(SIG_BLOCK, &wait_signals, &mask_before_wait);
}

void unblock_wait_signals() { sigprocmask(SIG_SETMASK, &mask_before_wait, nullptr); }

// Changes the terminal's settings from those found, under the signal
// handlers that put those back; with `brackets`, a paste comes bracketed.
// False when standard input is no terminal.
bool begin_wait(struct termios (*settings_for)(const struct termios& found), bool brackets) {
    if (tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return false;
    block_wait_signals();
    current_terminal = settings_for(saved_terminal);
    terminal_changed = true;
    guard_wait();
    tcsetattr(STDIN_FILENO, TCSANOW, &current_terminal);
    brackets_on = brackets;
    brackets_asked = brackets_asked || brackets;
    if (brackets) send_paste_brackets(true);
    unblock_wait_signals();
    return true;
}

// Other settings for the rest of the same wait.
void change_wait(struct termios (*settings_for)(const struct termios& found)) {
    block_wait_signals();
    current_terminal = settings_for(saved_terminal);
    tcsetattr(STDIN_FILENO, TCSANOW, &current_terminal);
    unblock_wait_signals();
}

// Brackets off before anything else is shown, and the settings found back.
void end_wait() {
    block_wait_signals();
    if (brackets_on) send_paste_brackets(false);
    brackets_on = false;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    unguard_wait();
    terminal_changed = false;
    unblock_wait_signals();
}

struct termios single_key(const struct termios& found) {
    struct termios settings = found;
    settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return settings;
}

// The terminal's own line input and echo, with control characters echoed as
// they are: the brackets of a paste then reach the terminal that sent them,
// which shows nothing for them, where "^[[200~" would be shown.
struct termios line_with_plain_echo(const struct termios& found) {
    struct termios settings = found;
    settings.c_lflag &= static_cast<tcflag_t>(~ECHOCTL);
    return settings;
}

// Turns line input and echo off; false when standard input is no terminal.
bool enter_single_key_mode(bool brackets) { return begin_wait(single_key, brackets); }

// Drops what is left of the input and gives the terminal its settings back.
void leave_single_key_mode() {
    tcflush(STDIN_FILENO, TCIFLUSH);
    end_wait();
}

bool more_input_within(int ms) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    for (;;) {
        const int r = poll(&p, 1, ms);
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

// Where a paste stands in the bytes dropped so far: open or not, and how
// much of the bracket that would change that they end with.
struct dropped_paste {
    bool open = false;
    std::size_t seen = 0;
};

void follow_paste(dropped_paste& paste_dropped, unsigned char c) {
    const char* bracket = paste_dropped.open ? paste_end : paste_start;
    if (c == static_cast<unsigned char>(bracket[paste_dropped.seen])) {
        ++paste_dropped.seen;
    } else {
        paste_dropped.seen = c == 0x1B ? 1 : 0;
    }
    if (paste_dropped.seen < bracket_size) return;
    paste_dropped.open = !paste_dropped.open;
    paste_dropped.seen = 0;
}

// Everything up to the closing bracket of a paste, as it comes.
void drop_until_paste_closed(dropped_paste& paste_dropped) {
    while (paste_dropped.open) {
        unsigned char dropped[4096];
        const ssize_t n = read(STDIN_FILENO, dropped, sizeof dropped);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i) follow_paste(paste_dropped, dropped[i]);
    }
}

// A paste goes on arriving after the key or the words it was typed for:
// what the terminal had queued so far is only its start. So input is
// dropped until the terminal has been quiet for a moment, and for no longer
// than a bound, so that input that never stops cannot hold the run. A
// bracketed paste is dropped to its end, before that when it has begun
// already, after it when it begins meanwhile. Run in single-key mode,
// where bytes can be read as they come, not a line at a time.
constexpr auto quiet_moment = std::chrono::milliseconds(100);
constexpr auto longest_drop = std::chrono::seconds(2);

void drop_input_until_quiet(dropped_paste& paste_dropped) {
    using std::chrono::steady_clock;
    drop_until_paste_closed(paste_dropped);
    const auto deadline = steady_clock::now() + longest_drop;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0 || !more_input_within(static_cast<int>(std::min(left, quiet_moment).count()))) break;
        unsigned char dropped[4096];
        const ssize_t n = read(STDIN_FILENO, dropped, sizeof dropped);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return;
        if (brackets_asked)
            for (ssize_t i = 0; i < n; ++i) follow_paste(paste_dropped, dropped[i]);
    }
    drop_until_paste_closed(paste_dropped);
}

// Set by the first word typed at a terminal: the run's end drops what is left.
bool typed_at_terminal = false;

// What was typed or pasted for the run's words and is left when it ends.
void drop_typed_input() {
    if (!enter_single_key_mode(false)) {
        tcflush(STDIN_FILENO, TCIFLUSH);
        return;
    }
    dropped_paste paste_dropped;
    drop_input_until_quiet(paste_dropped);
    leave_single_key_mode();
}

// While a word is typed at a terminal: a signal that ends the run puts the
// terminal back, and whatever ends the run drops what is left of the typed
// line, anything typed ahead and the rest of a paste still arriving, so
// that none of it runs as a command. The words of one line are all the
// run's (Ww takes two), so the drop comes when the run ends, not after
// each word. From a pipe or a file the rest stays for the next run.
// When the prompt is seen there too, a paste comes bracketed while the word
// is typed, and a stop gives the shell its settings.
class typed_word_guard {
public:
    typed_word_guard() : on_terminal(isatty(STDIN_FILENO) != 0) {
        if (!on_terminal) return;
        typed_at_terminal = true;
        bracketed = isatty(STDOUT_FILENO) != 0 && begin_wait(line_with_plain_echo, true);
        if (!bracketed) guard_terminal();
    }
    ~typed_word_guard() {
        if (bracketed) {
            end_wait();
        } else if (on_terminal) {
            unguard_terminal();
        }
    }
    typed_word_guard(const typed_word_guard&) = delete;
    typed_word_guard& operator=(const typed_word_guard&) = delete;

private:
    bool on_terminal;
    bool bracketed = false;
};

// Bytes read ahead of a word and given back: what a word leaves in the
// input stays for the next word of the same run. Made by the first word,
// so a run that reads none does not build it.
std::string& input_pushback() {
    static std::string bytes;
    return bytes;
}

// Bytes read from the terminal to see whether they are a bracket, and the
// end of input met meanwhile: what they are when they are not one.
std::vector<int> read_ahead;  // a few bytes: a vector builds nothing at start-up

// Line input keeps this many bytes of a line at most, and drops what
// comes after them up to the line's end (Linux): a longer line is cut.
#ifdef __linux__
constexpr std::size_t longest_kept_line = 4095;
#else
constexpr std::size_t longest_kept_line = static_cast<std::size_t>(-1);
#endif
std::size_t bytes_since_line_end = 0;
bool last_line_cut = false;

void count_line_bytes(unsigned char c) {
    if (c != '\n') {
        ++bytes_since_line_end;
        return;
    }
    last_line_cut = bytes_since_line_end >= longest_kept_line;
    bytes_since_line_end = 0;
}

int next_terminal_byte() {
    if (!read_ahead.empty()) {
        const int c = read_ahead.front();
        read_ahead.erase(read_ahead.begin());
        return c;
    }
    unsigned char c = 0;
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n == 1) {
            count_line_bytes(c);
            return c;
        }
        if (n < 0 && errno == EINTR) continue;
        // A closed standard input is the end of input, not a failure.
        return n < 0 && errno != EBADF ? input_error : end_of_input;
    }
}

// After an Esc: true when the rest of `bracket` follows, which is then
// taken. Otherwise what was read stays unread. A line of line input is
// whole before any of it can be read, so this never waits past its end.
bool bracket_follows(const char* bracket) {
    std::vector<int> seen;
    for (const char* b = bracket + 1; *b != '\0'; ++b) {
        seen.push_back(next_terminal_byte());
        if (seen.back() != static_cast<unsigned char>(*b)) {
            read_ahead.insert(read_ahead.begin(), seen.begin(), seen.end());
            return false;
        }
    }
    return true;
}

// A paste stands for its first word, as if only that had been typed: the
// blanks before it, the word and the blank after it; the rest is dropped.
// A paste begins on a line of line input. When that line was cut, its
// closing bracket went with the rest of the line: the paste ends there.
struct paste_progress {
    bool open = false;
    bool word_begun = false;
    bool word_ended = false;
    bool first_line_ended = false;
    bool cut = false;
};
paste_progress paste;

bool paste_keeps(int c) {
    if (c == '\n' && !paste.first_line_ended) {
        paste.first_line_ended = true;
        paste.cut = last_line_cut;
    }
    if (paste.word_ended) return false;
    if (!is_word_space(static_cast<char32_t>(c))) {
        paste.word_begun = true;
    } else if (paste.word_begun) {
        paste.word_ended = true;
    }
    return true;
}

// A byte typed for a word while pastes come bracketed: the brackets are
// taken away, and so is what a paste holds after its first word.
int next_bracketed_byte() {
    for (;;) {
        const int c = next_terminal_byte();
        if (c < 0) return c;
        if (c == 0x1B && !paste.open && bracket_follows(paste_start)) {
            paste = {true, false, false, false, false};
            continue;
        }
        if (c == 0x1B && paste.open && bracket_follows(paste_end)) {
            paste.open = false;
            continue;
        }
        if (!paste.open) return c;
        const bool kept = paste_keeps(c);
        if (paste.cut) paste.open = false;
        if (kept) return c;
    }
}

// The word has been read, and a paste it came from goes on arriving: what
// is left of its first word stays for the next word, as typed, and the
// rest is dropped up to the closing bracket however long it takes. Read as
// it comes (the paste need not end a line) and not shown.
void finish_paste() {
    change_wait(single_key);
    std::string rest_of_word;
    while (paste.open && !paste.cut) {
        const int c = next_terminal_byte();
        if (c < 0) break;
        if (c == 0x1B && bracket_follows(paste_end)) break;
        if (paste_keeps(c)) rest_of_word.push_back(static_cast<char>(c));
    }
    paste.open = false;
    // After what the word gave back: the pushback is read from its back.
    input_pushback().insert(input_pushback().begin(), rest_of_word.rbegin(), rest_of_word.rend());
}

// One byte at a time: a run takes from a shared input (a shell loop's file
// of titles) only what it uses.
int next_input_byte() {
    if (!input_pushback().empty()) {
        const auto c = static_cast<unsigned char>(input_pushback().back());
        input_pushback().pop_back();
        return c;
    }
    return brackets_on ? next_bracketed_byte() : next_terminal_byte();
}

bool input_is_regular_file() {
    struct stat status {};
    return fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode);
}

// The bytes just read go back where they came from when standard input is a
// file, so that they also stay for the next run (a shell loop's next file);
// a pipe or a terminal cannot take them back, and they stay for this run only.
void give_back_input(const std::string& bytes) {
    if (input_pushback().empty() && input_is_regular_file() &&
        lseek(STDIN_FILENO, -static_cast<off_t>(bytes.size()), SEEK_CUR) >= 0)
        return;
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) input_pushback().push_back(*it);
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

void keep_input_byte(char byte) { input_pushback().push_back(byte); }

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

// The bytes read with the key are followed for a paste: the key may be its
// opening bracket, or keys typed after it may have come in the same read.
void consume_one_key(dropped_paste& paste_dropped) {
    unsigned char key[16];
    std::size_t size = 0;
    while (size < sizeof key) {
        if (size > 0 && (is_whole_key(key, size) || !more_input_within(trailing_byte_ms))) break;
        const ssize_t n = read(STDIN_FILENO, key + size, sizeof key - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += static_cast<std::size_t>(n);
    }
    for (std::size_t i = 0; i < size; ++i) follow_paste(paste_dropped, key[i]);
}

}  // namespace

void host_wait_key() {
    host_console_flush();
    // A pause waits for a person: one at a terminal who sees the prompt.
    // Anything else (a pipe, a file, a shell loop's list of names) is not
    // an answer to it, and takes nothing from the input.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
    if (!enter_single_key_mode(true)) return;
    dropped_paste paste_dropped;
    consume_one_key(paste_dropped);
    // Keys pressed ahead, and a paste, belong to no one: the next pause
    // waits for its own key. A paste counts as one key, however long and
    // however slowly it comes.
    drop_input_until_quiet(paste_dropped);
    leave_single_key_mode();
}

word_result host_read_word(std::size_t max_bytes, std::string& word) {
    host_console_flush();
    const typed_word_guard guard;
    // In Shift-JIS as it stands, or converted from the host's encoding,
    // with the byte limit counting Shift-JIS bytes.
    const byte_input standard_input{next_input_byte, keep_input_byte, give_back_input};
    const word_result result = read_word_of_bytes(
        standard_input, host_converts_text() ? read_converted_character : read_shift_jis_character, max_bytes, word);
    if (paste.open) finish_paste();
    return result;
}

void drop_typed_input_at_end() {
    if (typed_at_terminal) drop_typed_input();
}
