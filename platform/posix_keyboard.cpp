// The POSIX host's keyboard: one key for the pager, words for the typed
// title and subtitle.
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cwchar>

#include "platform/host.hpp"
#include "platform/posix_encoding.hpp"

namespace {


struct termios saved_terminal;
const int restoring_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction saved_actions[4];

void restore_terminal_and_die(int signal_number) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void guard_terminal_settings() {
    struct sigaction action {};
    action.sa_handler = restore_terminal_and_die;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 4; ++i) sigaction(restoring_signals[i], &action, &saved_actions[i]);
}

void unguard_terminal_settings() {
    for (int i = 0; i < 4; ++i) sigaction(restoring_signals[i], &saved_actions[i], nullptr);
}

// Bytes read ahead of a word and given back: what a word leaves in the
// input stays for the next word of the same run.
std::string input_pushback;

constexpr int end_of_input = -1;
constexpr int input_error = -2;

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

bool is_word_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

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

}  // namespace

void host_wait_key() {
    host_console_flush();
    unsigned char key = 0;
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_terminal) == 0) {
        struct termios raw = saved_terminal;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        guard_terminal_settings();
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
        }
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
        unguard_terminal_settings();
        return;
    }
    next_input_byte();
}

word_result host_read_word(std::size_t max_bytes, std::string& word) {
    host_console_flush();
    word.clear();
    int c = next_input_byte();
    while (c >= 0 && is_word_space(c)) c = next_input_byte();
    if (!host_converts_text()) {
        while (c >= 0 && word.size() < max_bytes) {
            if (is_word_space(c)) {
                input_pushback.push_back(static_cast<char>(c));
                return word_result::read;
            }
            word.push_back(static_cast<char>(c));
            if (word.size() < max_bytes) c = next_input_byte();
        }
        return c == input_error ? word_result::failed : word_result::read;
    }
    // Character by character, so that the byte limit counts Shift-JIS bytes
    // and a character that does not fit stays whole in the input.
    std::string character;
    std::string converted;
    while (c >= 0) {
        if (is_word_space(c)) {
            input_pushback.push_back(static_cast<char>(c));
            return word_result::read;
        }
        if (!read_host_character(c, character)) return word_result::unconvertible;
        if (!host_bytes_to_cp932(character.data(), character.size(), converted))
            return word_result::unconvertible;
        if (word.size() + converted.size() > max_bytes) {
            give_back_input(character);
            return word_result::read;
        }
        word += converted;
        if (word.size() == max_bytes) return word_result::read;
        c = next_input_byte();
    }
    return c == input_error ? word_result::failed : word_result::read;
}

