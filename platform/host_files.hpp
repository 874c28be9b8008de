// The host's files: names, descriptors, locks, dates and directories.
// Implemented in posix_files.cpp or windows_files.cpp, with any_case.cpp
// over them for the case-blind opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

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

// Every open below opens only a regular file (a symbolic link is followed
// to what it names) and never waits: a FIFO, device, socket or directory is
// opened without waiting for a writer, found to be no regular file, closed
// again with nothing read from or written to it, and the open returns
// `host_not_regular`. Any other failure returns `host_cannot_open`. Callers
// that tell "not a file to read" apart from "cannot be opened" compare with
// these two; both are negative, so `fd < 0` still means "no descriptor".
constexpr int host_cannot_open = -1;
constexpr int host_not_regular = -2;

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

// Opens for reading and writing without waiting and keeps only a regular
// file, with the outcomes of host_open_regular_read; never creates the file.
look_open host_open_regular_update(const char* name, int& fd);
// True when `name` leads now to the file open as `fd`: no other file has
// been saved or renamed under the name. Then `modified` receives the
// file's modification time as that same look found it.
bool host_date_if_name_leads_to(const char* name, int fd, file_time& modified);
// Writes at the file's first byte whatever the descriptor's position,
// which stays where it was. Bytes written before the first failure.
long host_write_at_start(int fd, const void* buffer, std::size_t size);
// Sets the modification time exactly (as far as the host keeps it); the
// access time stays.
bool host_set_file_time(int fd, const file_time& modified);

// ---- Directories: *_files.cpp -----------------------------------------------
// What an entry of a directory is. Symbolic links are looked through to
// what they name only to find a regular file: a link to a directory, and a
// dangling link, are `other`.
enum class entry_kind { directory, regular, other };

enum class directory_list {
    listed,         // every entry was handed over
    not_directory,  // no directory by that name: a file, a FIFO, nothing at all
    denied,         // a directory without permission to read it
    failed,         // any other failure, also one part way through the entries
};
// Hands every entry of the directory `name` to `take` ("." and ".." left
// out), in the order the host keeps them, with the entry's own name (no
// directory part; UTF-8 on Windows) and its kind. Opens nothing but the
// directory, without waiting. With `follow_link` false a symbolic link by
// that name is not followed (it is `failed`), so that a directory listed
// as one cannot have been swapped for a link meanwhile. When the result is
// not `listed`, the entries handed over so far are not the whole directory.
directory_list host_list_directory(const std::string& name, bool follow_link,
                                   const std::function<void(const char* entry, entry_kind kind)>& take);
