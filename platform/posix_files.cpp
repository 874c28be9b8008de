// The POSIX host's files: plain descriptors, no stream buffers, so a read
// asks the system for exactly the bytes wanted.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host.hpp"
#include "platform/posix_encoding.hpp"

namespace {


int open_retrying(const char* name, int flags) {
    for (;;) {
        const int fd = open(name, flags | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// The one entry of the directory that matches the last component of
// `name` ignoring ASCII case; false when none or several do.
bool find_unique_case_match(const std::string& name, std::string& found) {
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

}  // namespace

int host_open_read(const char* name) { return open_retrying(name, O_RDONLY); }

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

bool host_close(int fd) { return close(fd) == 0; }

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
    fd = open_retrying(name, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return look_open_failure(errno);
    struct stat st {};
    const bool looked = fstat(fd, &st) == 0;
    if (!looked || !S_ISREG(st.st_mode)) {
        close(fd);
        fd = -1;
        return looked ? look_open::not_regular : look_open::failed;
    }
    mtime_seconds = st.st_mtim.tv_sec;
    return look_open::opened;
}

look_open host_open_regular_read_any_case(std::string& name, int& fd, std::int64_t& mtime_seconds) {
    const look_open result = host_open_regular_read(name.c_str(), fd, mtime_seconds);
    if (result != look_open::missing) return result;
    std::string other;
    if (!find_unique_case_match(name, other)) return result;
    const look_open other_result = host_open_regular_read(other.c_str(), fd, mtime_seconds);
    if (other_result != look_open::missing) name = other;
    return other_result;
}
