// The one place that talks to the host system: files and their dates, the
// console, the keyboard, the environment and the host's text encoding.
// Everything above this layer works in Shift-JIS (code page 932) only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Sets the host's text encoding from the locale of the environment.
// Called once, before anything is printed or read.
void host_start();

// Ends the process after the console has been flushed.
[[noreturn]] void host_exit(int status);

// ---- Files, by descriptor -------------------------------------------------
// Plain descriptors, no stream buffers: a read asks the system for exactly
// the bytes wanted, so nothing behind the header block is ever pulled in.

// Opens for reading. When the name does not exist and exactly one entry of
// its directory has the same last component ignoring ASCII case, that entry
// is opened instead and `name` becomes its name. -1 on failure.
int host_open_read_any_case(std::string& name);
int host_open_read(const char* name);
// Opens for reading and writing; never creates the file. -1 on failure.
int host_open_update(const char* name);
// Bytes read, 0 at the end of the file, -1 on failure.
long host_read(int fd, void* buffer, std::size_t size);
// Bytes written before the first failure.
long host_write(int fd, const void* buffer, std::size_t size);
bool host_close(int fd);
// Modification time, whole seconds since 1970-01-01 00:00:00 UTC.
bool host_get_mtime(int fd, std::int64_t& seconds);
// Sets the modification time (nanoseconds zero); the access time stays.
bool host_set_mtime(int fd, std::int64_t seconds);

// What opening a file for a look only gave.
enum class look_open {
    opened,       // a regular file, open for reading
    missing,      // no such file
    not_regular,  // a directory, FIFO, device or socket: closed again at once
    denied,       // no permission
    failed,       // any other failure
};
// Opens for reading without waiting: a FIFO without a writer or a device
// never holds up the open, and anything but a regular file is closed again
// before a byte is read. The modification time comes from the same look.
// Needed by tvsl-info, which reads many files that the user did not check.
look_open host_open_regular_read(const char* name, int& fd, std::int64_t& mtime_seconds);
// The same, and when the name does not exist, the one entry of its
// directory with the same last component ignoring ASCII case, as
// host_open_read_any_case does; `name` then becomes that entry's name.
look_open host_open_regular_read_any_case(std::string& name, int& fd, std::int64_t& mtime_seconds);

// ---- Console ----------------------------------------------------------------
// Output is collected and written at the latest when the process ends or
// before it waits for input.

// One of the tool's own Shift-JIS texts; converted when the host's
// encoding is another one.
void host_console_text(const char* text, std::size_t size);
// Bytes that are the host's own already (file names): written as they are.
void host_console_raw(const char* bytes, std::size_t size);
void host_console_flush();
// One line on standard error, after what the console holds so far.
void host_error_line(const char* text, std::size_t size);

// Waits for one key, unechoed, without Enter on a terminal; consumes one
// byte of any other input. Returns at once at the end of input.
void host_wait_key();

enum class word_result {
    read,           // a word, or an empty one at the end of input
    unconvertible,  // the typed text has no Shift-JIS form
    failed,         // standard input could not be read
};
// Reads one word from standard input the way "%<max>s" does: white space
// before it skipped, at most `max_bytes` bytes of Shift-JIS, the rest left
// for the next read.
word_result host_read_word(std::size_t max_bytes, std::string& word);

// ---- Environment and text encoding ------------------------------------------
const char* host_getenv(const char* name);
// Converts text in the host's encoding to Shift-JIS; false when a character
// has no Shift-JIS form or the bytes are not valid host text.
bool host_text_to_cp932(const std::string& host_text, std::string& cp932);
