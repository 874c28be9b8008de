// The POSIX host's console output: collected in a buffer and written to
// standard output at the latest when the process ends or before it waits.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codepage/codepage.hpp"
#include "platform/host.hpp"
#include "platform/posix_encoding.hpp"
#include "platform/posix_keyboard.hpp"

namespace {

char console_buffer[8192];
std::size_t console_used = 0;

// The first error of a write to standard output; 0 while none failed. A
// standard output closed from the start shows as EBADF.
int output_error = 0;

// 0, or the error that stopped the write.
int write_fully(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

void write_output(const char* bytes, std::size_t size) {
    if (size == 0) return;
    const int error = write_fully(STDOUT_FILENO, bytes, size);
    if (output_error == 0) output_error = error;
}

void console_append(const char* bytes, std::size_t size) {
    if (console_used + size > sizeof console_buffer) host_console_flush();
    if (size > sizeof console_buffer) {
        write_output(bytes, size);
        return;
    }
    std::memcpy(console_buffer + console_used, bytes, size);
    console_used += size;
}

// Converted straight into the buffer: a run prints a few hundred bytes, and
// a conversion through allocated strings would cost more than the run.
void console_append_as_utf8(const char* text, std::size_t size) {
    // A character of code page 932 takes at most three bytes of UTF-8.
    if (sizeof console_buffer - console_used < 3 * size) host_console_flush();
    while (size > 0) {
        std::size_t written = 0;
        std::size_t taken = cp932_to_utf8_part(text, size, console_buffer + console_used,
                                               sizeof console_buffer - console_used, written);
        console_used += written;
        if (taken == 0) {
            if (sizeof console_buffer - console_used < 3) {
                host_console_flush();
                continue;
            }
            // Not a character: the byte goes out as it is rather than not at all.
            console_buffer[console_used++] = *text;
            taken = 1;
        }
        text += taken;
        size -= taken;
    }
}

}  // namespace

namespace {

bool colour_wanted = true;

// A closed descriptor 0, 1 or 2 would be the number of the next file the
// run opens: the target's header would be read as typed words, or the
// console written to the target. One poll tells which are closed. They are
// opened in order, so each open takes the lowest number free, which is the
// one closed. A standard output closed from the start still counts as
// output that does not arrive.
bool open_null_on_closed_standard_descriptors() {
    pollfd standard[3] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
    int r;
    do {
        r = poll(standard, 3, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return false;
    for (const pollfd& p : standard) {
        if ((p.revents & POLLNVAL) == 0) continue;
        int opened;
        do {
            opened = open("/dev/null", p.fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        } while (opened < 0 && errno == EINTR);
        if (opened == p.fd) {
            if (p.fd == STDOUT_FILENO) output_error = EBADF;
            continue;
        }
        if (opened >= 0) close(opened);
        return false;
    }
    return true;
}

}  // namespace

void host_start() {
    // A reader that goes away is output lost, as a full disk is: the run
    // goes on to its end and says so, rather than end unseen part way.
    signal(SIGPIPE, SIG_IGN);
    // So is a file-size limit (ulimit -f): the write past it fails, and the
    // run puts the old header back, instead of being killed half way.
    signal(SIGXFSZ, SIG_IGN);
    // Without them the run cannot keep its files apart from its console.
    if (!open_null_on_closed_standard_descriptors()) std::_Exit(255);
    start_encoding();
    const char* no_color = std::getenv("NO_COLOR");
    colour_wanted = no_color == nullptr || *no_color == '\0';
}

bool host_colour_wanted() { return colour_wanted; }

namespace {

// A sanitizer's leak check runs among the exit handlers.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool checks_leaks_at_exit = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool checks_leaks_at_exit = true;
#else
constexpr bool checks_leaks_at_exit = false;
#endif
#else
constexpr bool checks_leaks_at_exit = false;
#endif

}  // namespace

void host_exit(int status) {
    host_console_flush();
    drop_typed_input_at_end();
    // The output is written and the typed input dropped; what the exit
    // handlers would do besides is free the statics' memory and flush C
    // streams that no part of the run writes to, which the process's end
    // does or needs not. Skipping them saves each run the walk over every
    // static's destructor.
    if (checks_leaks_at_exit) std::exit(status);
    std::_Exit(status);
}

void host_console_text(const char* text, std::size_t size) {
    if (host_speaks_utf8()) {
        console_append_as_utf8(text, size);
        return;
    }
    if (!host_converts_text()) {
        console_append(text, size);
        return;
    }
    std::string converted;
    // A text that the host cannot show goes out as it is rather than not at all.
    if (cp932_to_host_text(text, size, converted)) {
        console_append(converted.data(), converted.size());
    } else {
        console_append(text, size);
    }
}

// The UTF-8 form is what console_append_as_utf8 would make of the Shift-JIS
// one, made by the build: copying it spares the run the conversion. The
// forms that go out as they stand are appended here, without the detour
// through host_console_text, as a run prints a dozen of them.
void host_console_own_text(const char* shift_jis, std::size_t shift_jis_size, const char* utf8, std::size_t utf8_size) {
    if (host_speaks_utf8()) {
        console_append(utf8, utf8_size);
    } else if (!host_converts_text()) {
        console_append(shift_jis, shift_jis_size);
    } else {
        host_console_text(shift_jis, shift_jis_size);
    }
}

void host_console_raw(const char* bytes, std::size_t size) { console_append(bytes, size); }

void host_console_utf8(const char* bytes, std::size_t size) { console_append(bytes, size); }

bool host_output_is_terminal() { return isatty(STDOUT_FILENO) != 0; }

void host_console_flush() {
    write_output(console_buffer, console_used);
    console_used = 0;
}

bool host_console_output_kept(std::string& why) {
    host_console_flush();
    if (output_error == 0) return true;
    why = std::strerror(output_error);
    return false;
}

void host_error_line(const char* text, std::size_t size) {
    host_console_flush();
    // One write, so that another process's output does not tear the line.
    std::string line(text, size);
    line.push_back('\n');
    write_fully(STDERR_FILENO, line.data(), line.size());
}
