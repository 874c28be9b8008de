// The one place that talks to the host system: files and their dates, the
// console, the keyboard, the environment and the host's text encoding.
// Everything above this layer works in Shift-JIS (code page 932) only.
//
// Each section is implemented once a host, in the file it names:
// posix_*.cpp on POSIX systems, windows_*.cpp on Windows; CMake picks one
// host for a build. any_case.cpp and typed_words.cpp hold what both hosts
// share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// ---- Start and end of a run: *_console.cpp --------------------------------
// Opens the null device on a closed standard input, output or error (so
// that W and w read the end of input and no file opened later takes its
// place), and sets the host's text encoding from the locale of the
// environment. Called once, before anything is opened, printed or read.
void host_start();

// False when the user asked for no colour: NO_COLOR set and not empty.
// Decided at the start.
bool host_colour_wanted();

// Ends the process after the console has been flushed.
[[noreturn]] void host_exit(int status);

// ---- Names -----------------------------------------------------------------
// What separates the directories of a file name: Windows takes both
// backslash and slash. The first is the one put between a directory and an
// entry below it, unless the directory's name already ends in one of
// `host_directory_ends` (on Windows "C:x" is the entry x of the current
// directory of drive C).
#ifdef _WIN32
inline constexpr char host_directory_separators[] = "\\/";
inline constexpr char host_directory_ends[] = "\\/:";
#else
inline constexpr char host_directory_separators[] = "/";
inline constexpr char host_directory_ends[] = "/";
#endif

// ---- Files, by descriptor: *_files.cpp, any_case.cpp -----------------------
// Plain descriptors, no stream buffers: a read asks the system for exactly
// the bytes wanted, so nothing behind the header block is ever pulled in.

// Where a file is looked for. A name as given is looked up from the
// working directory, and a symbolic link on its way is followed. A walk
// holds each directory open (host_open_directory below) and looks up one
// entry of it at a time, never through a symbolic link: no name swapped
// meanwhile in any directory above can lead it elsewhere.
constexpr int host_working_directory = -100;
struct file_place {
    int directory = host_working_directory;  // or a directory held open by a walk
    const char* name = "";                   // as given, or one entry of `directory`
};

// Every open below looks at what the name leads to first and opens only a
// regular file: a FIFO, device, socket or directory is never opened (so
// nothing waits for a writer and no device acts on an open), and the open
// returns `host_not_regular`. The file opened (without waiting, and never
// as a controlling terminal) must then be the one looked at; when the name
// led to another meanwhile, it is closed again, nothing read from or
// written to it, and the open returns `host_file_changed`. Any other
// failure returns `host_cannot_open`, and host_failure_reason tells why.
// Callers that tell these apart compare with them; all are negative, so
// `fd < 0` still means "no descriptor".
constexpr int host_cannot_open = -1;
constexpr int host_not_regular = -2;
constexpr int host_file_changed = -3;

// What the system said of the file or directory call that failed last, in
// English ("Read-only file system"); empty when it said nothing. Asked
// right after the failure, before any other host call.
const char* host_failure_reason();

// Opens for reading. When the name does not exist and exactly one entry of
// its directory has the same last component ignoring ASCII case, that entry
// is opened instead and `name` becomes its name. A name that exists but is
// no regular file gives `host_not_regular`, without the case-blind search.
// (any_case.cpp, over the three calls below it.)
int host_open_read_any_case(std::string& name);
int host_open_read(const char* name);
// True when the open that failed last found nothing by its name.
bool host_last_open_missing();
// The one entry of the directory of `name` whose last component is the
// same ignoring ASCII case; false when none or several are.
bool host_find_case_match(const std::string& name, std::string& found);
// Opens for reading and writing; never creates the file.
int host_open_update(const char* name);
// Bytes read, 0 at the end of the file, -1 on failure.
long host_read(int fd, void* buffer, std::size_t size);
// Bytes written before the first failure.
long host_write(int fd, const void* buffer, std::size_t size);
bool host_close(int fd);
// Reads from the file's first byte whatever the descriptor's position,
// which stays where it was. Bytes read, -1 on failure.
long host_read_at_start(int fd, void* buffer, std::size_t size);
// True when both descriptors lead to the same file (on POSIX the same
// device and inode); false when they do not or when the host cannot tell.
bool host_same_file(int fd_a, int fd_b);

enum class lock_kind { shared, exclusive };
enum class lock_result {
    taken,
    busy,    // a conflicting lock is held: another run, or another program
    failed,
};
// An advisory lock on the file, held until this descriptor is closed:
// closing other descriptors of the same file does not drop it, so a lock
// taken on a descriptor kept for the run lasts through the run's other
// opens and closes. Two descriptors of one file conflict even within one
// process: a lock asked for through a second descriptor would wait for the
// first. Asking again through the same descriptor for the kind it holds
// keeps the lock. Reads and writes through any descriptor are never
// hindered by it (a host whose locks are mandatory locks a byte range that
// no read or write reaches).
// Takes the lock without waiting; `busy` while a conflicting lock is held.
lock_result host_try_lock(int fd, lock_kind kind);
// The bound of host_wait_lock that waits as long as the lock is held.
constexpr long host_wait_forever = -1;
// Waits until the lock can be taken, after showing what was printed so
// far: at most `seconds` (then `busy`), or for as long as it is held with
// host_wait_forever.
lock_result host_wait_lock(int fd, lock_kind kind, long seconds);
// Modification time, whole seconds since 1970-01-01 00:00:00 UTC.
bool host_get_mtime(int fd, std::int64_t& seconds);
// Sets the modification time (nanoseconds zero); the access time stays.
bool host_set_mtime(int fd, std::int64_t seconds);

// What opening a file for a look only gave.
enum class look_open {
    opened,       // a regular file, open for reading
    missing,      // no such file
    not_regular,  // a directory, FIFO, device or socket: never opened
    changed,      // the name led to another file by the time it was opened
    outside,      // Windows: a file of a walk whose final path is outside the walk's first directory
    denied,       // no permission
    failed,       // any other failure: host_failure_reason says why
};
// Opens for reading as the opens above do (tvsl-info reads many files that
// the user did not check). The modification time comes from the same look.
look_open host_open_regular_read(const file_place& place, int& fd, std::int64_t& mtime_seconds);
inline look_open host_open_regular_read(const char* name, int& fd, std::int64_t& mtime_seconds) {
    return host_open_regular_read(file_place{host_working_directory, name}, fd, mtime_seconds);
}
// The same, and when the name does not exist, the one entry of its
// directory with the same last component ignoring ASCII case, as
// host_open_read_any_case does; `name` then becomes that entry's name.
// (any_case.cpp)
look_open host_open_regular_read_any_case(std::string& name, int& fd, std::int64_t& mtime_seconds);

// ---- Files edited in place through one descriptor: *_files.cpp ---------------
// A batch edits each file through a single descriptor, open for reading and
// writing from the first look to the date, so that a file costs as few
// system calls as its safety allows.

// A modification time as exact as the host keeps it, so that a date can be
// given back as it was.
struct file_time {
    std::int64_t seconds = 0;      // since 1970-01-01 00:00:00 UTC
    std::int32_t nanoseconds = 0;  // 0 to 999,999,999
};
inline bool operator==(const file_time& a, const file_time& b) {
    return a.seconds == b.seconds && a.nanoseconds == b.nanoseconds;
}

// Opens for reading and writing, with the outcomes of
// host_open_regular_read; never creates the file.
look_open host_open_regular_update(const file_place& place, int& fd);
// True when the place leads now to the file open as `fd`: no other file
// has been saved or renamed under the name. `modified` receives the file's
// modification time as that look found it.
bool host_name_leads_to(const file_place& place, int fd, file_time& modified);
// Writes at the file's first byte whatever the descriptor's position,
// which stays where it was. Bytes written before the first failure.
long host_write_at_start(int fd, const void* buffer, std::size_t size);
// Sets the modification time exactly (as far as the host keeps it); the
// access time stays.
bool host_set_file_time(int fd, const file_time& modified);

// ---- Directories: *_files.cpp -----------------------------------------------
// A walk holds one directory open for each level it is down, and finds
// everything below through them (file_place above).

// What an entry of a directory is. A symbolic link is `other`, whatever it
// leads to: a walk never follows one. On Windows every reparse point
// (a symbolic link, a junction) is `other`.
enum class entry_kind { directory, regular, other };

enum class directory_open {
    opened,
    not_directory,  // no directory by that name: a file, a FIFO, nothing at all
    denied,         // no permission
    failed,         // any other failure: host_failure_reason says why
};
// Opens the directory `name` as given, a link on its way followed, without
// waiting: a FIFO or device by that name is not opened at all.
directory_open host_open_directory(const char* name, int& directory);
// Opens the entry of the open `directory` as a directory, without following
// a link: a link by that name now is `not_directory`. On Windows the
// directory opened must also lie inside the walk's first directory.
directory_open host_open_directory_at(int directory, const char* entry, int& below);
// A directory opened only to be walked: nothing is lost when its close fails.
void host_close_directory(int directory);

enum class directory_list {
    listed,  // every entry was handed over
    denied,  // a directory without permission to read it
    failed,  // any other failure, also one part way through the entries
};
// Hands every entry of the open `directory` to `take` ("." and ".." left
// out), in the order the host keeps them, with the entry's own name (UTF-8
// on Windows) and its kind. Opens nothing. When the result is not
// `listed`, the entries handed over so far are not the whole directory.
directory_list host_list_directory(int directory, const std::function<void(const char* entry, entry_kind kind)>& take);

// ---- Console: *_console.cpp ---------------------------------------------------
// Output is collected and written at the latest when the process ends or
// before it waits for input.

// One of the tool's own Shift-JIS texts; converted when the host's
// encoding is another one.
void host_console_text(const char* text, std::size_t size);
// Bytes that are the host's own already (file names): written as they are.
// Text from outside goes through append_shown_text with the decoder below
// first, so that none of it reaches the terminal as a control.
void host_console_raw(const char* bytes, std::size_t size);
// One character of the host's own text (a file name) at the start of
// `bytes`, read in the encoding the console is taken to show: its count of
// bytes and its code point, or 0 when the bytes there are no character of
// that encoding.
std::size_t host_console_character(const unsigned char* bytes, std::size_t size, char32_t& code_point);
// UTF-8 that has to reach a file or a pipe as UTF-8 on every host (JSON):
// written as it stands there, and shown as its characters on a console.
void host_console_utf8(const char* bytes, std::size_t size);
void host_console_flush();
// Flushes, then tells whether everything sent to standard output reached
// it. False when a write failed (a full disk, a broken device, a standard
// output that is not open); `why` then holds what the host said, in
// English. tvsl-info asks; tvsl's console does as it always did.
bool host_console_output_kept(std::string& why);
// One line on standard error, after what the console holds so far.
void host_error_line(const char* text, std::size_t size);

// ---- Keyboard: *_keyboard.cpp ------------------------------------------------
// Waits for one key, unechoed, without Enter, when standard input and
// output are both terminals: a pause waits for a person who sees its
// prompt. Otherwise it returns at once and takes nothing from the input.
// One key press is one key: every byte it sends (an arrow's escape
// sequence, a multi-byte character) is taken; keys typed ahead and the
// rest of a paste are dropped (until the terminal has been quiet for a
// moment, within a bound) before the terminal's settings come back, and
// nothing reaches the shell. A signal that ends the process while it waits
// puts the settings back and resets the colour first; Ctrl-Z gives the
// shell its settings while the tool is stopped and the wait goes on
// unechoed after it is continued.
void host_wait_key();

enum class word_result {
    read,           // a word, or an empty one at the end of input
    unconvertible,  // the typed text has no Shift-JIS form
    failed,         // standard input could not be read
};
// Reads one word from standard input the way "%<max>s" does: white space
// before it skipped, at most `max_bytes` bytes of Shift-JIS, the rest left
// for the next read. Whole characters only: a double-byte character that
// does not fit is left for the next word, and from a regular file it is
// given back to the file, for the next run that reads it.
// From a terminal, what is left of the typed line and anything typed ahead
// belong to this run: the echo and line editing stay the terminal's, and
// when the process ends, however it ends, that input is dropped (when it
// ends by itself, also the rest of a paste still arriving, until the
// terminal has been quiet for a moment) so that none of it runs as a
// shell command. A signal that ends the process while a word is typed
// resets the colour first. From a pipe or a file the rest stays for the
// next run.
word_result host_read_word(std::size_t max_bytes, std::string& word);

// ---- Environment and text encoding: *_encoding.cpp -----------------------------
const char* host_getenv(const char* name);
// Converts text in the host's encoding to Shift-JIS; false when a character
// has no Shift-JIS form or the bytes are not valid host text.
bool host_text_to_cp932(const std::string& host_text, std::string& cp932);
// True in the C or POSIX locale (or with no locale set), which names no
// encoding: a byte past ASCII there could be any encoding's. Never on
// Windows, whose command line arrives as characters.
bool host_locale_names_no_encoding();
// The command line arrives as characters (UTF-16, handed on as UTF-8), not
// as bytes that some encoding gives meaning to.
#ifdef _WIN32
inline constexpr bool host_arguments_are_characters = true;
#else
inline constexpr bool host_arguments_are_characters = false;
#endif

// ---- The current folder: *_folder.cpp --------------------------------------
// The full path of the current folder, in the host's bytes (UTF-8 on
// Windows); false, `path` empty, when the system cannot tell it (the
// folder was removed, or a folder above it cannot be read).
bool host_current_folder(std::string& path);
