// The host layer for POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/host.hpp"

namespace {

// ---- Text encoding ----------------------------------------------------------

// Null while the host speaks Shift-JIS itself or is in the C locale: then
// every byte passes unchanged and no converter is ever opened.
const char* host_codeset = nullptr;

// Only a to z are folded, by 32 ('a' 97 to 'A' 65), whatever the locale; bytes above 127 must
// match exactly.
bool same_ascii_ignoring_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const char ca = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
        const char cb = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
        if (ca != cb) return false;
    }
    // The loop stops at the end of the shorter string, so this is true only when both ended
    // together: "SJIS" does not match "SJIS2".
    return *a == *b;
}

bool is_shift_jis_codeset(const char* codeset) {
    static const char* const names[] = {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932", "WINDOWS-31J",
                                        "MS_KANJI", "CSSHIFTJIS", "IBM-943", "IBM943"};
    for (const char* name : names)
        if (same_ascii_ignoring_case(codeset, name)) return true;
    return false;
}

// The value -1 is what iconv_open returns on failure, so it cannot tell "not tried yet" from
// "refused". The two flags below do that, and a conversion the system lacks is asked for only
// once.
iconv_t cp932_to_host = reinterpret_cast<iconv_t>(-1);
iconv_t host_to_cp932 = reinterpret_cast<iconv_t>(-1);
bool cp932_to_host_tried = false;
bool host_to_cp932_tried = false;

// Call this only with host_codeset set. The descriptor stays open for the rest of the run, and a
// failed one is returned as -1, which convert_all turns into false.
iconv_t output_converter() {
    if (!cp932_to_host_tried) {
        cp932_to_host_tried = true;
        cp932_to_host = iconv_open(host_codeset, "CP932");
    }
    return cp932_to_host;
}

iconv_t input_converter() {
    if (!host_to_cp932_tried) {
        host_to_cp932_tried = true;
        host_to_cp932 = iconv_open("CP932", host_codeset);
    }
    return host_to_cp932;
}

// Converts all of `in`; false on any byte the converter refuses.
bool convert_all(iconv_t cd, const char* in, std::size_t size, std::string& out) {
    // On false, `out` may still hold the part converted before the refusal, so callers must not
    // use it then.
    out.clear();
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // The descriptor is shared by successive calls, and a refused text may have left it in the
    // middle of a shift state. This puts it back to the initial state.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    std::size_t left = size;
    bool flushing = false;  // all input taken: the closing shift sequence, if any
    char chunk[256];
    for (;;) {
        char* dst = chunk;
        std::size_t room = sizeof chunk;
        // iconv moves `src` and `left` past what it took, so the next round goes on from there.
        // 300 bytes of ASCII to UTF-8 give 256 bytes and E2BIG, then 44, then a flush that adds
        // nothing.
        const std::size_t r = flushing ? iconv(cd, nullptr, nullptr, &dst, &room) : iconv(cd, &src, &left, &dst, &room);
        out.append(chunk, static_cast<std::size_t>(dst - chunk));
        if (r == static_cast<std::size_t>(-1)) {
            // E2BIG only means that the chunk is full, and its bytes are already appended.
            // Anything else is a refusal, including a character cut off at the end of the input.
            if (errno == E2BIG) continue;
            return false;
        }
        if (flushing) return true;
        flushing = true;
    }
}

// ---- Console ----------------------------------------------------------------

char console_buffer[8192];
std::size_t console_used = 0;

// A write may take only part of the bytes, so the loop moves on by what was taken. An error other
// than EINTR ends it with the rest unwritten, and the caller is not told.
void write_fully(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

void console_append(const char* bytes, std::size_t size) {
    // Flushing first keeps the output in order, also for a text larger than the buffer, which is
    // then written directly. With 8000 bytes held, 300 more flush the 8000 and start again at the
    // front.
    if (console_used + size > sizeof console_buffer) host_console_flush();
    if (size > sizeof console_buffer) {
        write_fully(STDOUT_FILENO, bytes, size);
        return;
    }
    std::memcpy(console_buffer + console_used, bytes, size);
    console_used += size;
}

// ---- Keyboard -----------------------------------------------------------------

struct termios saved_terminal;
// Entry i of saved_actions belongs to entry i here. Another signal needs that array's size and the
// bounds of both loops below changed too.
const int restoring_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction saved_actions[4];

void restore_terminal_and_die(int signal_number) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    // With the default action back, raising the signal again ends the process by that signal, so
    // its parent sees the true cause. The signal is blocked while its handler runs and takes
    // effect on return.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// saved_terminal must be filled before this is called, because the handler may run at once and
// writes it to the terminal.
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

// Both codes are negative while bytes are 0 to 255, so `c < 0` tests for either one.
constexpr int end_of_input = -1;
constexpr int input_error = -2;

// One byte at a time: a run takes from a shared input (a shell loop's file
// of titles) only what it uses.
int next_input_byte() {
    if (!input_pushback.empty()) {
        // Without the unsigned cast, a byte such as 0x83 could come back negative and pass for the
        // end of the input.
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

void give_back_input(const std::string& bytes) {
    // Bytes are taken from the back of the string, so they go in reversed: for "AB", B is pushed
    // first and A is read first.
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) input_pushback.push_back(*it);
}

bool is_word_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One character of host text starting with `first`; false when the bytes
// are not a valid character of the host's encoding.
bool read_host_character(int first, std::string& character) {
    // Relies on the locale that host_start set, since mbrlen judges by it. In UTF-8, E3 81 82 is
    // cut after one byte and after two, and whole after three.
    character.assign(1, static_cast<char>(first));
    std::mbstate_t state{};
    for (;;) {
        const std::size_t r = std::mbrlen(character.data(), character.size(), &state);
        if (r == static_cast<std::size_t>(-2)) {
            // The next round scans the character again from its first byte, so the state must not
            // remember the bytes already seen.
            state = std::mbstate_t{};
            const int c = next_input_byte();
            if (c < 0) return false;  // cut short: not a whole character
            character.push_back(static_cast<char>(c));
            continue;
        }
        return r != static_cast<std::size_t>(-1);
    }
}

// ---- Files ----------------------------------------------------------------------

int open_retrying(const char* name, int flags) {
    for (;;) {
        // O_CLOEXEC keeps the descriptor from programs the process may start; O_NOCTTY keeps a
        // terminal opened by name from becoming the controlling one.
        const int fd = open(name, flags | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// The one entry of the directory that matches the last component of
// `name` ignoring ASCII case; false when none or several do.
bool find_unique_case_match(const std::string& name, std::string& found) {
    const std::size_t slash = name.rfind('/');
    // "docs/Readme" is looked up in "docs", a bare name in ".", and "/Readme" in "/", where
    // cutting at the slash would leave an empty name.
    const std::string directory = slash == std::string::npos ? "." : name.substr(0, slash == 0 ? 1 : slash);
    const std::string component = slash == std::string::npos ? name : name.substr(slash + 1);
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return false;
    int matches = 0;
    std::string match;
    while (const dirent* entry = readdir(dir)) {
        if (same_ascii_ignoring_case(entry->d_name, component.c_str())) {
            ++matches;
            // Copied because the next readdir may overwrite the entry.
            match = entry->d_name;
        }
    }
    closedir(dir);
    if (matches != 1) return false;
    found = slash == std::string::npos ? match : name.substr(0, slash + 1) + match;
    return true;
}

}  // namespace

// Must run before any text is converted or any word is read.
void host_start() {
    host_codeset = nullptr;
    const char* locale = std::setlocale(LC_CTYPE, "");
    if (locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0) return;
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || *codeset == '\0' || is_shift_jis_codeset(codeset)) return;
    // This points into nl_langinfo's own storage, which a later setlocale or nl_langinfo call may
    // overwrite, and the converters are opened only at first use.
    host_codeset = codeset;
}

void host_exit(int status) {
    // The console buffer is not a stdio stream, so std::exit would not write out what it holds.
    host_console_flush();
    std::exit(status);
}

int host_open_read(const char* name) { return open_retrying(name, O_RDONLY); }

// Only a missing file leads to the search; one that is there but barred is reported as it is.
// `name` changes only when the other spelling was opened, so it then names the file in use.
int host_open_read_any_case(std::string& name) {
    const int fd = host_open_read(name.c_str());
    if (fd >= 0 || errno != ENOENT) return fd;
    std::string other;
    if (!find_unique_case_match(name, other)) return -1;
    const int other_fd = host_open_read(other.c_str());
    if (other_fd >= 0) name = other;
    return other_fd;
}

int host_open_update(const char* name) { return open_retrying(name, O_RDWR); }

long host_read(int fd, void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

// Returns the bytes written, never -1: a result below `size` is the sign of failure.
long host_write(int fd, const void* buffer, std::size_t size) {
    const char* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

// Not repeated on EINTR, unlike the reads and writes: on Linux the descriptor is already released
// then, and its number may belong to another file.
bool host_close(int fd) { return close(fd) == 0; }

bool host_get_mtime(int fd, std::int64_t& seconds) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    seconds = st.st_mtim.tv_sec;
    return true;
}

bool host_set_mtime(int fd, std::int64_t seconds) {
    struct timespec times[2] = {};
    // Leaves the access time alone; only the modification time is set, to a whole second.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = 0;
    return futimens(fd, times) == 0;
}

// Each call is converted on its own, so `text` must hold whole characters; one split over two
// calls would not convert.
void host_console_text(const char* text, std::size_t size) {
    if (host_codeset == nullptr) {
        console_append(text, size);
        return;
    }
    std::string converted;
    // A text that the host cannot show goes out as it is rather than not at all.
    if (convert_all(output_converter(), text, size, converted)) {
        console_append(converted.data(), converted.size());
    } else {
        console_append(text, size);
    }
}

// Goes through the same buffer as converted text, so the two keep their order.
void host_console_raw(const char* bytes, std::size_t size) { console_append(bytes, size); }

void host_console_flush() {
    write_fully(STDOUT_FILENO, console_buffer, console_used);
    console_used = 0;
}

void host_wait_key() {
    // The prompt may still be in the buffer and must be seen before the wait.
    host_console_flush();
    unsigned char key = 0;
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_terminal) == 0) {
        struct termios raw = saved_terminal;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        // One byte is enough to end the read, and no timer runs, so it waits as long as needed.
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        // The handlers go in before the settings change and come out after they are restored, so a
        // signal in between still finds its handler.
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
    // Leading spaces are skipped and the space after the word is given back. At the end of the
    // input the result is still `read`, with an empty word if nothing came.
    word.clear();
    int c = next_input_byte();
    while (c >= 0 && is_word_space(c)) c = next_input_byte();
    if (host_codeset == nullptr) {
        while (c >= 0 && word.size() < max_bytes) {
            if (is_word_space(c)) {
                input_pushback.push_back(static_cast<char>(c));
                return word_result::read;
            }
            word.push_back(static_cast<char>(c));
            // At the limit no further byte is taken: with a limit of 3, "abcd" gives "abc" and
            // leaves "d" for the next word.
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
        if (!convert_all(input_converter(), character.data(), character.size(), converted))
            return word_result::unconvertible;
        // With a limit of 5 and 4 bytes held, a two-byte character would make 6. Its host bytes go
        // back, not the converted ones, because the next word converts them again.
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

const char* host_getenv(const char* name) { return std::getenv(name); }

// Unlike console output, there is no fallback to the unconverted text: the caller learns of the
// failure.
bool host_text_to_cp932(const std::string& host_text, std::string& cp932) {
    if (host_codeset == nullptr) {
        cp932 = host_text;
        return true;
    }
    return convert_all(input_converter(), host_text.data(), host_text.size(), cp932);
}
