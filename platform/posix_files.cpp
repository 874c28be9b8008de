// The POSIX host's files: plain descriptors, no stream buffers, so a read
// asks the system for exactly the bytes wanted.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/host.hpp"
#include "platform/posix_encoding.hpp"

namespace {

int open_retrying(const char* name, int flags) {
    for (;;) {
        const int fd = open(name, flags | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// The device and inode that the kind check of each open found, so that
// comparing two descriptors asks the system nothing more. A descriptor's
// file never changes while it is open; one not found here is asked for.
struct known_file {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};
known_file known_files[4];

void remember(int fd, const struct stat& st) {
    for (known_file& k : known_files) {
        if (k.fd < 0) {
            k = known_file{fd, st.st_dev, st.st_ino};
            return;
        }
    }
}

void forget(int fd) {
    for (known_file& k : known_files) {
        if (k.fd == fd) k = known_file{};
    }
}

bool identity_of(int fd, dev_t& device, ino_t& inode) {
    for (const known_file& k : known_files) {
        if (k.fd == fd && fd >= 0) {
            device = k.device;
            inode = k.inode;
            return true;
        }
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

// True when the name leads to something that is there but is no regular
// file. Some of them cannot be opened at all (a socket gives ENXIO, a
// directory for writing EISDIR, a device its own error), and must not be
// taken for a file that is missing or barred. errno stays as it was.
bool names_something_not_regular(const char* name) {
    const int saved_errno = errno;
    struct stat st {};
    const bool found = stat(name, &st) == 0 && !S_ISREG(st.st_mode);
    errno = saved_errno;
    return found;
}

// Opens without waiting (a FIFO would wait for a writer, a terminal for a
// carrier) and keeps the descriptor only for a regular file, whose status
// `st` receives. O_NONBLOCK changes nothing for a regular file's reads and
// writes. errno is the open's when the open itself failed.
int open_regular_file(const char* name, int flags, struct stat& st) {
    const int fd = open_retrying(name, flags | O_NONBLOCK);
    if (fd < 0) return names_something_not_regular(name) ? host_not_regular : host_cannot_open;
    if (fstat(fd, &st) != 0) {
        close(fd);
        errno = EIO;
        return host_cannot_open;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return host_not_regular;
    }
    return fd;
}

int open_regular(const char* name, int flags) {
    struct stat st {};
    const int fd = open_regular_file(name, flags, st);
    if (fd >= 0) remember(fd, st);
    return fd;
}

}  // namespace

int host_open_read(const char* name) { return open_regular(name, O_RDONLY); }

bool host_last_open_missing() { return errno == ENOENT; }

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

look_open host_open_regular_read(const char* name, int& fd, std::int64_t& mtime_seconds) {
    struct stat st {};
    fd = open_regular_file(name, O_RDONLY, st);
    if (fd == host_not_regular) {
        fd = -1;
        return look_open::not_regular;
    }
    if (fd < 0) return look_open_failure(errno);
    mtime_seconds = st.st_mtim.tv_sec;
    return look_open::opened;
}

// ---- Files edited in place through one descriptor ----------------------------

look_open host_open_regular_update(const char* name, int& fd) {
    struct stat st {};
    fd = open_regular_file(name, O_RDWR, st);
    if (fd >= 0) {
        remember(fd, st);
        return look_open::opened;
    }
    const bool not_regular = fd == host_not_regular;
    const int error = errno;
    fd = -1;
    if (not_regular) return look_open::not_regular;
    return look_open_failure(error);
}

bool host_name_leads_to(const char* name, int fd, file_time& modified) {
    dev_t device = 0;
    ino_t inode = 0;
    struct stat st {};
    if (!identity_of(fd, device, inode) || stat(name, &st) != 0) return false;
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

namespace {

bool is_dot_or_dot_dot(const char* name) { return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')); }

// A link counts as a regular file when it leads to one; the directory entry
// alone does not say, and on some file systems it does not even give the
// entry's own type.
entry_kind kind_of(int directory_fd, const dirent& entry) {
    struct stat st {};
    unsigned char type = entry.d_type;
    if (type == DT_UNKNOWN) {
        if (fstatat(directory_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return entry_kind::other;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
    }
    switch (type) {
        case DT_DIR: return entry_kind::directory;
        case DT_REG: return entry_kind::regular;
        case DT_LNK:
            return fstatat(directory_fd, entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode) ? entry_kind::regular
                                                                                           : entry_kind::other;
        default: return entry_kind::other;
    }
}

directory_list directory_open_failure(int error, bool follow_link) {
    // What cannot be opened as a directory for these reasons is none: a
    // file, nothing, or (when links are followed) a loop of links.
    if (error == ENOTDIR || error == ENOENT || error == ENAMETOOLONG || (error == ELOOP && follow_link))
        return directory_list::not_directory;
    if (error == EACCES || error == EPERM) return directory_list::denied;
    return directory_list::failed;
}

}  // namespace

directory_list host_list_directory(const std::string& name, bool follow_link,
                                   const std::function<void(const char* entry, entry_kind kind)>& take) {
    // O_DIRECTORY: a FIFO or device by that name is refused before it is
    // opened, so nothing waits for a writer.
    const int flags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | (follow_link ? 0 : O_NOFOLLOW);
    const int fd = open_retrying(name.c_str(), flags);
    if (fd < 0) return directory_open_failure(errno, follow_link);
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return directory_list::failed;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) break;
        if (!is_dot_or_dot_dot(entry->d_name)) take(entry->d_name, kind_of(dirfd(dir), *entry));
    }
    const bool complete = errno == 0;
    closedir(dir);
    return complete ? directory_list::listed : directory_list::failed;
}
