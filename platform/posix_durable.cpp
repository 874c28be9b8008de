// The POSIX host's undo log and flushes.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/host_durable.hpp"

namespace {

bool flush_retrying(int fd, int (*flush)(int)) {
    for (;;) {
        if (flush(fd) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

create_result host_create_exclusive(const char* name, int& fd) {
    for (;;) {
        // O_EXCL with O_CREAT never follows a link at the name either.
        fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd >= 0) return create_result::created;
        if (errno == EINTR) continue;
        if (errno == EEXIST) return create_result::exists;
        if (errno == EACCES || errno == EPERM || errno == EROFS) return create_result::denied;
        return create_result::failed;
    }
}

bool host_remove_created(const char* name, int fd) {
    struct stat held {};
    struct stat named {};
    if (fstat(fd, &held) != 0 || lstat(name, &named) != 0) return false;
    if (held.st_dev != named.st_dev || held.st_ino != named.st_ino) return false;
    return unlink(name) == 0;
}

bool host_append(int fd, const void* bytes, std::size_t size) {
    return host_write(fd, bytes, size) == static_cast<long>(size);
}

bool host_flush(int fd) { return flush_retrying(fd, fsync); }

std::size_t host_descriptor_room() {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > SIZE_MAX) return SIZE_MAX;
    return static_cast<std::size_t>(limit.rlim_cur);
}

bool host_flush_directory_of(const char* name) {
    std::string directory = name;
    const std::size_t slash = directory.rfind('/');
    directory = slash == std::string::npos ? "." : directory.substr(0, slash == 0 ? 1 : slash);
    int fd = -1;
    for (;;) {
        fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 || errno != EINTR) break;
    }
    if (fd < 0) return false;
    // Some file systems cannot flush a directory and say so; the entry is
    // then as safe as they make it.
    const bool flushed = flush_retrying(fd, fsync) || errno == EINVAL || errno == EROFS;
    close(fd);
    return flushed;
}

long host_read_at(int fd, std::uint64_t offset, void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = pread(fd, buffer, size, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

bool host_current_directory(std::string& name) {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            name = buffer.data();
            return true;
        }
        if (errno != ERANGE) return false;
        buffer.resize(buffer.size() * 2);
    }
}

bool host_change_directory(const std::string& name) { return chdir(name.c_str()) == 0; }

bool host_clock(file_time& now) {
    struct timespec t {};
    if (clock_gettime(CLOCK_REALTIME, &t) != 0) return false;
    now = file_time{t.tv_sec, static_cast<std::int32_t>(t.tv_nsec)};
    return true;
}
