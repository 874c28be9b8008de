// The POSIX host's files: plain descriptors, no stream buffers, so a read
// asks the system for exactly the bytes wanted.
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/host.hpp"
#include "platform/host_durable.hpp"
#include "platform/posix_encoding.hpp"

static_assert(host_working_directory == AT_FDCWD, "a name as given is looked up as the *at calls do");

namespace {

// The device and inode that the kind check of each open found, so that
// comparing two descriptors asks the system nothing more. A descriptor's
// file never changes while it is open; one not found here is asked for.
// Kept by descriptor number, so that an open and a close, once a file of a
// batch, cost one look each; room for far more than a batch holds open.
struct known_file {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
};
known_file known_files[1024];

bool has_room(int fd) { return fd >= 0 && fd < static_cast<int>(sizeof known_files / sizeof known_files[0]); }

void remember(int fd, const struct stat& st) {
    if (has_room(fd)) known_files[fd] = known_file{true, st.st_dev, st.st_ino};
}

void forget(int fd) {
    if (has_room(fd)) known_files[fd] = known_file{};
}

bool identity_of(int fd, dev_t& device, ino_t& inode) {
    if (has_room(fd) && known_files[fd].known) {
        device = known_files[fd].device;
        inode = known_files[fd].inode;
        return true;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

bool same_identity(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A result of open_regular_file, beside those of host_files.hpp: a
// record's name with a link on its way.
constexpr int through_link = -5;

// Where the last component of a place is looked up: the directory it is
// in, held open here for a record's name, and whether a link there is
// followed.
struct name_lookup {
    int directory = AT_FDCWD;
    bool held = false;
    const char* last = "";
    bool follow = true;
    bool record = false;  // a record's name: a link on its way is refused as such
};

void close_keeping_errno(int fd) {
    const int error = errno;
    close(fd);
    errno = error;
}

void let_go(const name_lookup& lookup) {
    if (lookup.held) close_keeping_errno(lookup.directory);
}

// A directory on a record's way: opened for no access, never through a
// link. A link there fails the open as "not a directory", so the entry is
// looked at again to tell the two apart.
int open_on_the_way(int directory, const char* component) {
    const int below = openat(directory, component, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (below >= 0 || errno != ENOTDIR) return below < 0 ? host_cannot_open : below;
    struct stat st {};
    const bool link = fstatat(directory, component, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    errno = ENOTDIR;
    return link ? through_link : host_cannot_open;
}

// Goes down a record's name one directory at a time, each opened in the one
// above it, so that the name may be longer than the system takes a path;
// `lookup` receives the directory of the last component. A name that ends
// in a separator names that directory itself.
int look_up_record(const char* name, name_lookup& lookup) {
    // The components as found, reused from record to record; made by the
    // first record's name, so a run without one does not build them.
    static std::string component;
    static std::string last_component;
    const char* at = name;
    lookup = name_lookup{AT_FDCWD, false, "", false, true};
    if (*at == '/') {
        const int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (root < 0) return host_cannot_open;
        lookup.directory = root;
        lookup.held = true;
        while (*at == '/') ++at;
    }
    for (const char* slash = std::strchr(at, '/'); slash != nullptr; slash = std::strchr(at, '/')) {
        component.assign(at, slash);
        at = slash;
        while (*at == '/') ++at;
        const int below = open_on_the_way(lookup.directory, component.c_str());
        let_go(lookup);
        lookup.held = false;
        if (below < 0) return below;
        lookup.directory = below;
        lookup.held = true;
    }
    last_component.assign(*at == '\0' ? "." : at);
    lookup.last = last_component.c_str();
    return 0;
}

// 0, or why the place's directory could not be found (errno says more).
int look_up(const file_place& place, name_lookup& lookup) {
    if (place.no_link_on_the_way) return look_up_record(place.name, lookup);
    const bool walked = place.directory != host_working_directory;
    lookup = name_lookup{place.directory, false, place.name, !walked};
    return 0;
}

// What the name leads to, without opening it: in a walk or a record the
// entry itself, a link being no file; a name given is followed.
bool look_at(const file_place& place, struct stat& st) {
    name_lookup lookup;
    if (look_up(place, lookup) != 0) return false;
    const bool looked = fstatat(lookup.directory, lookup.last, &st, lookup.follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
    let_go(lookup);
    return looked;
}

// The descriptors of this process as files of /proc, held for the run once
// they are found on the proc file system itself (not a directory that
// someone made under that name in a chroot); -1 where there is none.
int process_descriptors() {
    static int held = -2;
    if (held != -2) return held;
    held = -1;
    const int error = errno;
    const int fd = open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct statfs fs {};
    if (fd >= 0 && fstatfs(fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
        held = fd;
    } else if (fd >= 0) {
        close(fd);
    }
    errno = error;
    return held;
}

int open_retrying(int directory, const char* name, int flags) {
    for (;;) {
        const int fd = openat(directory, name, flags);
        if (fd >= 0 || errno != EINTR) return fd < 0 ? host_cannot_open : fd;
    }
}

// Opens the regular file that `looked` (open for no access) holds, for
// `flags`: through its own descriptor where /proc has it, so that the
// file opened is the one looked at whatever the name leads to now; else by
// the name again, kept only when it still leads to that file.
int open_again(int looked, const struct stat& st, const name_lookup& lookup, int flags) {
    flags |= O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (const int descriptors = process_descriptors(); descriptors >= 0) {
        char number[16] = {};
        std::to_chars(number, number + sizeof number - 1, looked);
        return open_retrying(descriptors, number, flags);
    }
    const int fd = open_retrying(lookup.directory, lookup.last, flags | (lookup.follow ? 0 : O_NOFOLLOW));
    // A link put in the entry's place meanwhile.
    if (fd < 0 && !lookup.follow && errno == ELOOP) return lookup.record ? through_link : host_file_changed;
    if (fd < 0) return host_cannot_open;
    struct stat now {};
    if (fstat(fd, &now) != 0) {
        close_keeping_errno(fd);
        return host_cannot_open;
    }
    if (!S_ISREG(now.st_mode) || !same_identity(now, st)) {
        close(fd);
        return host_file_changed;
    }
    return fd;
}

// Opens the place for no access at all, which opens nothing of what it
// holds (no FIFO's writer is let on, no device's driver is asked), asks
// that descriptor what it is, and opens only a regular file for `flags`;
// `st` receives its status. errno says why a failure failed.
int open_regular_file(const file_place& place, int flags, struct stat& st) {
    name_lookup lookup;
    if (const int failure = look_up(place, lookup); failure != 0) return failure;
    const int looked = openat(lookup.directory, lookup.last, O_PATH | O_CLOEXEC | (lookup.follow ? 0 : O_NOFOLLOW));
    int fd = host_cannot_open;
    if (looked < 0) {
        fd = host_cannot_open;
    } else if (fstat(looked, &st) != 0) {
        fd = host_cannot_open;
    } else if (S_ISLNK(st.st_mode) && place.no_link_on_the_way) {
        fd = through_link;
    } else if (!S_ISREG(st.st_mode)) {
        // A link in a walk's entry is no file to the walk either.
        fd = host_not_regular;
    } else {
        fd = open_again(looked, st, lookup, flags);
    }
    if (looked >= 0) close_keeping_errno(looked);
    let_go(lookup);
    return fd;
}

int open_regular(const char* name, int flags) {
    struct stat st {};
    const int fd = open_regular_file(file_place{host_working_directory, name}, flags, st);
    if (fd >= 0) remember(fd, st);
    return fd;
}

}  // namespace

int host_open_read(const char* name) { return open_regular(name, O_RDONLY); }

const char* host_failure_reason() { return errno == 0 ? "" : std::strerror(errno); }

bool host_last_open_missing() { return errno == ENOENT; }

bool host_out_of_descriptors() { return errno == EMFILE || errno == ENFILE; }

bool host_find_case_match(const std::string& name, std::string& found) {
    const std::size_t slash = name.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : name.substr(0, slash == 0 ? 1 : slash);
    const std::string component = slash == std::string::npos ? name : name.substr(slash + 1);
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return false;
    int matches = 0;
    std::string match;
    while (const dirent* entry = readdir(dir)) {
        if (same_ascii_ignoring_case(entry->d_name, component.c_str())) {
            ++matches;
            match = entry->d_name;
        }
    }
    closedir(dir);
    if (matches != 1) return false;
    found = slash == std::string::npos ? match : name.substr(0, slash + 1) + match;
    return true;
}

int host_open_update(const char* name) { return open_regular(name, O_RDWR); }

long host_read(int fd, void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

bool host_file_size(int fd, std::uint64_t& size) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool host_read_standard_input(std::string& bytes) {
    char chunk[64 * 1024];
    for (;;) {
        const long got = host_read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0) return false;
        if (got == 0) return true;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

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

bool host_close(int fd) {
    forget(fd);
    return close(fd) == 0;
}

long host_read_at_start(int fd, void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = pread(fd, buffer, size, 0);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

bool host_same_file(int fd_a, int fd_b) {
    dev_t device_a = 0, device_b = 0;
    ino_t inode_a = 0, inode_b = 0;
    return identity_of(fd_a, device_a, inode_a) && identity_of(fd_b, device_b, inode_b) && device_a == device_b &&
           inode_a == inode_b;
}

bool host_file_identity(int fd, file_identity& identity) {
    dev_t device = 0;
    ino_t inode = 0;
    if (!identity_of(fd, device, inode)) return false;
    identity = file_identity{static_cast<std::uint64_t>(device), static_cast<std::uint64_t>(inode)};
    return true;
}

// flock, not fcntl: a record lock would go with the first close of any
// descriptor of the file, and the run closes several while it holds one.
int flock_operation(lock_kind kind) { return kind == lock_kind::shared ? LOCK_SH : LOCK_EX; }

lock_result host_try_lock(int fd, lock_kind kind) {
    for (;;) {
        if (flock(fd, flock_operation(kind) | LOCK_NB) == 0) return lock_result::taken;
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? lock_result::busy : lock_result::failed;
    }
}

namespace {

std::int64_t monotonic_milliseconds() {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// How often a bounded wait asks again: soon enough that a lock let go is
// taken without a noticeable delay, seldom enough to cost nothing.
constexpr std::int64_t lock_poll_milliseconds = 50;

void sleep_milliseconds(std::int64_t milliseconds) {
    struct timespec pause {};
    pause.tv_sec = static_cast<time_t>(milliseconds / 1000);
    pause.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000;
    // A signal cuts the pause short; the caller looks at the clock again.
    nanosleep(&pause, nullptr);
}

}  // namespace

lock_result host_wait_lock(int fd, lock_kind kind, long seconds) {
    host_console_flush();
    if (seconds == host_wait_forever) {
        for (;;) {
            // A signal noted before the wait began would otherwise be seen
            // only once the lock comes free.
            if (host_ending_signal() != 0) return lock_result::busy;
            if (flock(fd, flock_operation(kind)) == 0) return lock_result::taken;
            if (errno != EINTR) return lock_result::failed;
        }
    }
    // flock has no timeout of its own: ask without waiting until the
    // bound is reached.
    const std::int64_t deadline = monotonic_milliseconds() + static_cast<std::int64_t>(seconds) * 1000;
    for (;;) {
        const lock_result tried = host_try_lock(fd, kind);
        if (tried != lock_result::busy || host_ending_signal() != 0) return tried;
        const std::int64_t left = deadline - monotonic_milliseconds();
        if (left <= 0) return lock_result::busy;
        sleep_milliseconds(left < lock_poll_milliseconds ? left : lock_poll_milliseconds);
    }
}

bool host_get_mtime(int fd, std::int64_t& seconds) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    seconds = st.st_mtim.tv_sec;
    return true;
}

bool host_set_mtime(int fd, std::int64_t seconds) {
    struct timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = 0;
    return futimens(fd, times) == 0;
}

namespace {

look_open look_open_failure(int error) {
    if (error == ENOENT || error == ENOTDIR) return look_open::missing;
    if (error == EACCES || error == EPERM) return look_open::denied;
    return look_open::failed;
}

}  // namespace

namespace {

look_open look_open_of(int fd) {
    if (fd == through_link) return look_open::through_link;
    if (fd == host_not_regular) return look_open::not_regular;
    if (fd == host_file_changed) return look_open::changed;
    return look_open_failure(errno);
}

}  // namespace

look_open host_open_regular_read(const file_place& place, int& fd, std::int64_t& mtime_seconds) {
    struct stat st {};
    fd = open_regular_file(place, O_RDONLY, st);
    if (fd < 0) {
        const look_open result = look_open_of(fd);
        fd = -1;
        return result;
    }
    mtime_seconds = st.st_mtim.tv_sec;
    return look_open::opened;
}

// ---- Files edited in place through one descriptor ----------------------------

look_open host_open_regular_update(const file_place& place, int& fd) {
    struct stat st {};
    fd = open_regular_file(place, O_RDWR, st);
    if (fd < 0) {
        const look_open result = look_open_of(fd);
        fd = -1;
        return result;
    }
    remember(fd, st);
    return look_open::opened;
}

bool host_date_if_name_leads_to(const file_place& place, int fd, file_time& modified) {
    dev_t device = 0;
    ino_t inode = 0;
    struct stat st {};
    if (!identity_of(fd, device, inode) || !look_at(place, st)) return false;
    modified.seconds = st.st_mtim.tv_sec;
    modified.nanoseconds = static_cast<std::int32_t>(st.st_mtim.tv_nsec);
    return st.st_dev == device && st.st_ino == inode;
}

long host_write_at_start(int fd, const void* buffer, std::size_t size) {
    const char* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, bytes + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

bool host_set_file_time(int fd, const file_time& modified) {
    struct timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(modified.seconds);
    times[1].tv_nsec = modified.nanoseconds;
    return futimens(fd, times) == 0;
}

bool host_get_file_time(int fd, file_time& modified) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    modified = file_time{st.st_mtim.tv_sec, static_cast<std::int32_t>(st.st_mtim.tv_nsec)};
    return true;
}

namespace {

bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The directory entry alone says what it is, except on file systems that
// do not give the entry's type; a link is never looked through.
entry_kind kind_of(int directory_fd, const dirent& entry) {
    unsigned char type = entry.d_type;
    if (type == DT_UNKNOWN) {
        struct stat st {};
        if (fstatat(directory_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return entry_kind::other;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    switch (type) {
        case DT_DIR: return entry_kind::directory;
        case DT_REG: return entry_kind::regular;
        default: return entry_kind::other;
    }
}

directory_open directory_open_failure(int error) {
    // What cannot be opened as a directory for these reasons is none: a
    // file, nothing, or a link (when not followed, or a loop of them).
    if (error == ENOTDIR || error == ENOENT || error == ENAMETOOLONG || error == ELOOP)
        return directory_open::not_directory;
    if (error == EACCES || error == EPERM) return directory_open::denied;
    return directory_open::failed;
}

// O_DIRECTORY: a FIFO or device by that name is refused before it is
// opened, so nothing waits for a writer and no device is opened.
directory_open open_directory(int at, const char* name, bool follow_link, int& directory) {
    const int flags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW);
    for (;;) {
        directory = openat(at, name, flags);
        if (directory >= 0) return directory_open::opened;
        if (errno != EINTR) return directory_open_failure(errno);
    }
}

}  // namespace

directory_open host_open_directory(const char* name, int& directory) {
    return open_directory(AT_FDCWD, name, true, directory);
}

directory_open host_open_directory_at(int directory, const char* entry, int& below) {
    return open_directory(directory, entry, false, below);
}

void host_close_directory(int directory) { close(directory); }

// Listed through a descriptor of its own, so that the walk's descriptor
// stays where it is for the opens below it.
directory_list host_list_directory(int directory, const std::function<void(const char* entry, entry_kind kind)>& take) {
    const int listing = dup(directory);
    if (listing < 0) return directory_list::failed;
    DIR* dir = fdopendir(listing);
    if (dir == nullptr) {
        const int error = errno;
        close(listing);
        errno = error;
        return directory_list::failed;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) break;
        if (!is_dot_or_dot_dot(entry->d_name)) take(entry->d_name, kind_of(directory, *entry));
    }
    const int error = errno;
    closedir(dir);
    errno = error;
    if (error == 0) return directory_list::listed;
    return error == EACCES || error == EPERM ? directory_list::denied : directory_list::failed;
}
