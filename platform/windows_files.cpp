// The Windows host's files: wide-character calls on names held as UTF-8,
// file handles behind small descriptors, and the file's date through the
// handle, in whole seconds since 1970.
#include <windows.h>

#include "platform/host.hpp"
#include "platform/windows_encoding.hpp"

namespace {

// A run holds few files at once; a descriptor is a place in this table.
HANDLE open_handles[16] = {};

int keep_handle(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE) return -1;
    for (int fd = 0; fd < static_cast<int>(sizeof open_handles / sizeof open_handles[0]); ++fd) {
        if (open_handles[fd] == nullptr) {
            open_handles[fd] = handle;
            return fd;
        }
    }
    CloseHandle(handle);
    return -1;
}

HANDLE handle_of(int fd) {
    if (fd < 0 || fd >= static_cast<int>(sizeof open_handles / sizeof open_handles[0])) return INVALID_HANDLE_VALUE;
    return open_handles[fd] == nullptr ? INVALID_HANDLE_VALUE : open_handles[fd];
}

// Others may read, write, rename or delete the file meanwhile, as on POSIX.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int open_existing(const std::string& name, DWORD access, DWORD flags) {
    std::wstring wide;
    if (!utf16_from_utf8(name, wide)) {
        SetLastError(ERROR_INVALID_NAME);
        return -1;
    }
    return keep_handle(CreateFileW(wide.c_str(), access, share_all, nullptr, OPEN_EXISTING, flags, nullptr));
}

// Between 1601-01-01, where a FILETIME counts from in 100 ns steps, and 1970-01-01.
constexpr std::int64_t filetime_of_1970 = 116444736000000000LL;
constexpr std::int64_t filetime_per_second = 10000000LL;

// The one entry of the directory that matches the last component of
// `name` ignoring ASCII case; false when none or several do.
bool find_unique_case_match(const std::string& name, std::string& found) {
    const std::size_t slash = name.find_last_of(host_directory_separators);
    const std::string directory = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    const std::string component = slash == std::string::npos ? name : name.substr(slash + 1);
    std::wstring pattern;
    std::wstring wide_component;
    if (!utf16_from_utf8(directory + "*", pattern) || !utf16_from_utf8(component, wide_component)) return false;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    int matches = 0;
    std::wstring match;
    do {
        if (same_ascii_ignoring_case(entry.cFileName, wide_component.c_str())) {
            ++matches;
            match = entry.cFileName;
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    if (matches != 1) return false;
    found = directory + utf8_from_utf16(match.data(), match.size());
    return true;
}

look_open look_open_failure(DWORD error) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
        return look_open::missing;
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) return look_open::denied;
    return look_open::failed;
}

bool is_regular_file(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

// A directory opens too (backup semantics), so that it is read as a file
// that is not Pic2, as on POSIX, rather than as one that does not exist.
int host_open_read(const char* name) {
    return open_existing(name, GENERIC_READ, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS);
}

int host_open_read_any_case(std::string& name) {
    const int fd = host_open_read(name.c_str());
    if (fd >= 0 || GetLastError() != ERROR_FILE_NOT_FOUND) return fd;
    std::string other;
    if (!find_unique_case_match(name, other)) return -1;
    const int other_fd = host_open_read(other.c_str());
    if (other_fd >= 0) name = other;
    return other_fd;
}

int host_open_update(const char* name) {
    return open_existing(name, GENERIC_READ | GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL);
}

long host_read(int fd, void* buffer, std::size_t size) {
    DWORD got = 0;
    if (!ReadFile(handle_of(fd), buffer, static_cast<DWORD>(size), &got, nullptr)) return -1;
    return static_cast<long>(got);
}

long host_write(int fd, const void* buffer, std::size_t size) {
    const char* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        DWORD written = 0;
        if (!WriteFile(handle_of(fd), bytes + done, static_cast<DWORD>(size - done), &written, nullptr) ||
            written == 0)
            break;
        done += written;
    }
    return static_cast<long>(done);
}

bool host_close(int fd) {
    const HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE) return false;
    open_handles[fd] = nullptr;
    return CloseHandle(handle) != 0;
}

// The file's last write time, which Windows keeps in UTC: no local-time
// conversion comes in, the UTC+9 rule above this layer is the whole rule.
bool host_get_mtime(int fd, std::int64_t& seconds) {
    FILETIME written{};
    if (!GetFileTime(handle_of(fd), nullptr, nullptr, &written)) return false;
    const auto ticks = static_cast<std::int64_t>(static_cast<std::uint64_t>(written.dwHighDateTime) << 32 |
                                                 written.dwLowDateTime) -
                       filetime_of_1970;
    seconds = ticks / filetime_per_second - (ticks % filetime_per_second < 0 ? 1 : 0);
    return true;
}

bool host_set_mtime(int fd, std::int64_t seconds) {
    const auto ticks = static_cast<std::uint64_t>(seconds * filetime_per_second + filetime_of_1970);
    FILETIME written{};
    written.dwLowDateTime = static_cast<DWORD>(ticks);
    written.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return SetFileTime(handle_of(fd), nullptr, nullptr, &written) != 0;
}

// CreateFileW never waits, not even on a pipe or a device.
look_open host_open_regular_read(const char* name, int& fd, std::int64_t& mtime_seconds) {
    fd = host_open_read(name);
    if (fd < 0) return look_open_failure(GetLastError());
    const bool regular = is_regular_file(handle_of(fd));
    if (!regular || !host_get_mtime(fd, mtime_seconds)) {
        host_close(fd);
        fd = -1;
        return regular ? look_open::failed : look_open::not_regular;
    }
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
