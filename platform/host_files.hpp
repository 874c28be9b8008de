// The host's files: names, descriptors, locks, dates and directories.
// Implemented in posix_files.cpp or windows_files.cpp (the current folder
// in posix_folder.cpp or windows_folder.cpp), with any_case.cpp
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

// Where a file is looked for. A name as given is looked up from the
// working directory, and a symbolic link on its way is followed. A walk
// holds each directory open (host_open_directory below) and looks up one
// entry of it at a time, never through a symbolic link: no name swapped
// meanwhile in any directory above can lead it elsewhere. A record's name
// (a table's, an undo log's) was written down before the run, so a link
// put on its way since must not lead it elsewhere either: with
// `no_link_on_the_way` it is looked up one component at a time from the
// working directory (from the root when it begins with a separator), each
// directory held open while the next is found in it, and no link is
// followed anywhere on the way, the last component included; such a name
// may be of any length.
constexpr int host_working_directory = -100;
struct file_place {
    int directory = host_working_directory;  // or a directory held open by a walk
    const char* name = "";                   // as given, or one entry of `directory`
    bool no_link_on_the_way = false;         // a record's name, from the working directory
};

// Every open below opens only a regular file: a FIFO, device, socket or
// directory is never opened for reading or writing (so nothing waits for a
// writer and no device acts on an open), and the open returns
// `host_not_regular`. What the name leads to is looked at and opened
// through one descriptor: on Linux the name is first opened for no access
// at all (O_PATH), the kind is asked of that descriptor, and only a
// regular file is opened again, through that very descriptor
// (/proc/self/fd); whatever is swapped in meanwhile, the file opened is the
// one looked at. Where /proc is not mounted the name is opened again
// instead, and the file opened must then be the one looked at; when the
// name led to another meanwhile, it is closed again, nothing read from or
// written to it, and the open returns `host_file_changed`. The open never
// waits and never takes a controlling terminal. Any other failure returns
// `host_cannot_open`, and host_failure_reason tells why. Callers that tell
// these apart compare with them; all are negative, so `fd < 0` still
// means "no descriptor".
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
// True when the open that failed last failed for want of descriptors (the
// process's or the system's): one may go once others are closed.
bool host_out_of_descriptors();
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
// The size of the open file as the system has it now, which may change
// while it is read: room to read it into, not a bound; false when the host
// cannot tell.
bool host_file_size(int fd, std::uint64_t& size);
// Reads standard input to its end, appending to `bytes`; false when it
// cannot be read.
bool host_read_standard_input(std::string& bytes);
// Reads from the file's first byte whatever the descriptor's position,
// which stays where it was. Bytes read, -1 on failure.
long host_read_at_start(int fd, void* buffer, std::size_t size);
// True when both descriptors lead to the same file (on POSIX the same
// device and inode); false when they do not or when the host cannot tell.
bool host_same_file(int fd_a, int fd_b);

enum class lock_kind { shared, exclusive };
enum class lock_result {
    taken,
    busy,  // a conflicting lock is held: another run, or another program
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
// host_wait_forever. A signal that ends a batch (host_note_ending_signals)
// ends the wait too, as `busy`.
lock_result host_wait_lock(int fd, lock_kind kind, long seconds);
// Modification time, whole seconds since 1970-01-01 00:00:00 UTC.
bool host_get_mtime(int fd, std::int64_t& seconds);
// Sets the modification time (nanoseconds zero); the access time stays.
bool host_set_mtime(int fd, std::int64_t seconds);

// What opening a file for a look only gave.
enum class look_open {
    opened,        // a regular file, open for reading
    missing,       // no such file
    not_regular,   // a directory, FIFO, device or socket: never opened
    changed,       // the name led to another file by the time it was opened
    outside,       // Windows: a file of a walk whose final path is outside the walk's first directory
    through_link,  // a record's name has a link (on Windows a reparse point) on its way: nothing opened
    denied,        // no permission
    failed,        // any other failure: host_failure_reason says why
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
// has been saved or renamed under the name. Then `modified` receives the
// file's modification time as that same look found it.
bool host_date_if_name_leads_to(const file_place& place, int fd, file_time& modified);
// Writes at the file's first byte whatever the descriptor's position,
// which stays where it was. Bytes written before the first failure.
long host_write_at_start(int fd, const void* buffer, std::size_t size);
// Sets the modification time exactly (as far as the host keeps it); the
// access time stays.
bool host_set_file_time(int fd, const file_time& modified);
// The modification time as the file holds it, through the descriptor: after
// host_set_file_time, the date the file system kept, which is another one
// when the date asked for lies outside what it can hold.
bool host_get_file_time(int fd, file_time& modified);

// ---- Directories: *_files.cpp -----------------------------------------------
// A walk holds open each directory on its way down that it still has
// entries of to visit, and finds everything below through them
// (file_place above).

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

// ---- The current folder: *_folder.cpp --------------------------------------
// The full path of the current folder, in the host's bytes (UTF-8 on
// Windows); false, `path` empty, when the system cannot tell it (the
// folder was removed, or a folder above it cannot be read).
bool host_current_folder(std::string& path);
