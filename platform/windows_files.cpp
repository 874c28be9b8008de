// The Windows host's files: wide-character calls on names held as UTF-8,
// file handles behind small descriptors, and the file's date through the
// handle, in whole seconds since 1970.
#include <windows.h>

#include <string_view>
#include <vector>

#include "platform/host.hpp"
#include "platform/host_durable.hpp"
#include "platform/windows_encoding.hpp"
#include "platform/windows_handles.hpp"

namespace {

// A run holds few files at once: a logged batch up to 64, its log, a copy
// source, and a folder for each level a walk is down; a descriptor is a
// place in this table.
HANDLE open_handles[windows_descriptor_count] = {};
// The lock each descriptor holds: Windows refuses a second lock on a range
// that the same handle has locked, so asking again is answered here.
enum class held_lock { none, shared, exclusive };
held_lock held_locks[windows_descriptor_count] = {};

int keep_handle(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE) return -1;
    for (int fd = 0; fd < static_cast<int>(sizeof open_handles / sizeof open_handles[0]); ++fd) {
        if (open_handles[fd] == nullptr) {
            open_handles[fd] = handle;
            held_locks[fd] = held_lock::none;
            return fd;
        }
    }
    CloseHandle(handle);
    // The table is full: as many descriptors as a process may hold.
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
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
constexpr std::int64_t seconds_from_1601_to_1970 = filetime_of_1970 / filetime_per_second;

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

// ERROR_NO_SUCH_DEVICE, which the mingw-w64 headers do not name.
constexpr DWORD error_no_such_device = 433;

// Errors with which CreateFileW refuses an entry that is there but is no
// file to read: a Unix domain socket (Windows' own, or one that wine meets
// on the Unix side), a pipe with every instance busy, a device.
bool is_no_file_error(DWORD error) {
    return error == ERROR_CANT_ACCESS_FILE || error == error_no_such_device || error == ERROR_PIPE_BUSY ||
           error == ERROR_BAD_DEVICE || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

// True when the name, which could not be opened with `open_error`, leads
// to something that is there but is no regular file: it must not be taken
// for a file that is missing or barred. The last error stays the open's.
bool names_something_not_regular(const std::string& name, DWORD open_error) {
    if (open_error == ERROR_FILE_NOT_FOUND || open_error == ERROR_PATH_NOT_FOUND || open_error == ERROR_INVALID_NAME)
        return false;
    std::wstring wide;
    // The look-up below reads * and ? as patterns; no Windows name holds them.
    if (!utf16_from_utf8(name, wide) || wide.find_first_of(L"*?") != std::wstring::npos) {
        SetLastError(open_error);
        return false;
    }
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(wide.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        SetLastError(open_error);
        return false;
    }
    FindClose(search);
    const DWORD attributes = entry.dwFileAttributes;
    // A link's own entry: what it leads to is judged by the open's error.
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                      (entry.dwReserved0 == IO_REPARSE_TAG_SYMLINK || entry.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
    const bool found = (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0 ||
                       ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && !link) || is_no_file_error(open_error);
    SetLastError(open_error);
    return found;
}

// The directories a walk holds open: a handle of each, its name, and the
// final path of the walk's first directory, which everything opened in
// the walk must lie inside. A descriptor of a directory is a place here.
struct walked_directory {
    HANDLE handle = nullptr;
    std::string name;
    std::wstring root;
};
std::vector<walked_directory> walked_directories;

bool walked(const file_place& place) { return place.directory != host_working_directory; }

walked_directory* directory_of(int directory) {
    if (directory < 0 || directory >= static_cast<int>(walked_directories.size())) return nullptr;
    walked_directory& d = walked_directories[static_cast<std::size_t>(directory)];
    return d.handle == nullptr ? nullptr : &d;
}

std::string joined(const std::string& directory, const char* entry) {
    std::string path = directory;
    if (!path.empty() && std::string_view(host_directory_ends).find(path.back()) == std::string_view::npos)
        path.push_back(host_directory_separators[0]);
    path += entry;
    return path;
}

// The whole name of a place: a walk's entry below the name of its directory.
std::string name_of(const file_place& place) {
    if (!walked(place)) return place.name;
    const walked_directory* d = directory_of(place.directory);
    return d == nullptr ? std::string() : joined(d->name, place.name);
}

// The path with every link, junction and drive letter resolved, as the
// system names the file now; empty when it cannot say.
std::wstring final_path_of(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size =
            GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
        if (size == 0) return {};
        if (size < path.size()) {
            path.resize(size);
            return path;
        }
        path.resize(size + 1);
    }
}

// True when the file open as `handle` lies inside the walk's first
// directory, whatever the names on its way lead to.
bool inside_root(HANDLE handle, const std::wstring& root) {
    const std::wstring path = final_path_of(handle);
    if (path.empty() || root.empty()) return false;
    const bool separated = root.back() == L'\\';
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
           (separated || path[root.size()] == L'\\');
}

// What the name leads to before anything is opened: in a walk the entry
// itself, so that a link or junction there is nothing to open.
DWORD attributes_of(const std::string& name) {
    std::wstring wide;
    if (!utf16_from_utf8(name, wide)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_FILE_ATTRIBUTES;
    }
    return GetFileAttributesW(wide.c_str());
}

constexpr DWORD no_file_attributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;

// A file of a walk that leads outside its first directory.
constexpr int outside_walk = -4;
// A record's name with a reparse point on its way.
constexpr int through_link = -5;

// How much of a name no link can stand for: a drive ("C:"), a separator
// at the start, or a share's "\\server\share\".
std::size_t root_length(const std::string& name) {
    const auto separator = [&](std::size_t at) {
        return at < name.size() && std::string_view(host_directory_separators).find(name[at]) != std::string_view::npos;
    };
    if (separator(0) && separator(1)) {
        std::size_t at = 2;
        for (int part = 0; part < 2 && at < name.size(); ++part) {
            at = name.find_first_of(host_directory_separators, at);
            at = at == std::string::npos ? name.size() : at + 1;
        }
        return at;
    }
    if (name.size() >= 2 && name[1] == ':') return separator(2) ? 3 : 2;
    return separator(0) ? 1 : 0;
}

// True when a folder on the way of a record's name, or the name itself, is
// a reparse point (a symbolic link, a junction). Win32 opens nothing
// relative to a folder held open, so each folder is looked at by its name
// before the open, and a folder swapped for a junction after that look is
// not caught; the file itself is opened without following one.
bool has_link_on_the_way(const std::string& name) {
    for (std::size_t at = root_length(name);;) {
        const std::size_t separator = name.find_first_of(host_directory_separators, at);
        if (separator != at) {
            const DWORD attributes = attributes_of(name.substr(0, separator));
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
        }
        if (separator == std::string::npos) return false;
        at = separator + 1;
    }
}

// A walk's entry or a record's name: no link at its end is followed.
bool refuses_links(const file_place& place) { return walked(place) || place.no_link_on_the_way; }

void forget_handle(int fd) {
    CloseHandle(open_handles[fd]);
    open_handles[fd] = nullptr;
}

// Looks first: a directory or a device by that name (and in a walk a
// reparse point) is not opened at all. A name given may be a link, whose
// kind only the open finds out; a directory opens too then (backup
// semantics), so that it is found to be no regular file rather than taken
// for one that cannot be opened. In a walk the file opened must be a
// regular file that is no reparse point, inside the walk's first
// directory.
int open_regular(const file_place& place, DWORD access) {
    const std::string name = name_of(place);
    if (place.no_link_on_the_way && has_link_on_the_way(name)) return through_link;
    const DWORD looked = attributes_of(name);
    if (looked != INVALID_FILE_ATTRIBUTES) {
        if ((looked & no_file_attributes) != 0) return host_not_regular;
        if (walked(place) && (looked & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return host_not_regular;
    }
    const DWORD flags =
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS | (refuses_links(place) ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const int fd = open_existing(name, access, flags);
    if (fd < 0) return names_something_not_regular(name, GetLastError()) ? host_not_regular : host_cannot_open;
    if (!is_regular_file(handle_of(fd))) {
        forget_handle(fd);
        return walked(place) ? host_file_changed : host_not_regular;
    }
    if (place.no_link_on_the_way) {
        // A link put at the name's end since the look.
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(handle_of(fd), &info) ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            forget_handle(fd);
            return through_link;
        }
    }
    if (walked(place)) {
        BY_HANDLE_FILE_INFORMATION info{};
        const walked_directory* d = directory_of(place.directory);
        if (!GetFileInformationByHandle(handle_of(fd), &info) ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            forget_handle(fd);
            return host_file_changed;
        }
        if (d == nullptr || !inside_root(handle_of(fd), d->root)) {
            forget_handle(fd);
            return outside_walk;
        }
    }
    return fd;
}

int open_regular(const char* name, DWORD access) {
    return open_regular(file_place{host_working_directory, name}, access);
}

// A lock on one byte far past any file's end: Windows' locks bar reads and
// writes of the range they cover, and no run reads or writes there.
constexpr DWORD lock_offset_low = 0xFFFFFFFF;
constexpr DWORD lock_offset_high = 0x7FFFFFFF;

bool lock_range(HANDLE handle, DWORD flags) {
    OVERLAPPED place{};
    place.Offset = lock_offset_low;
    place.OffsetHigh = lock_offset_high;
    return LockFileEx(handle, flags, 0, 1, 0, &place) != 0;
}

bool unlock_range(HANDLE handle) {
    OVERLAPPED place{};
    place.Offset = lock_offset_low;
    place.OffsetHigh = lock_offset_high;
    return UnlockFileEx(handle, 0, 1, 0, &place) != 0;
}

}  // namespace

int host_open_read(const char* name) { return open_regular(name, GENERIC_READ); }

bool host_last_open_missing() { return GetLastError() == ERROR_FILE_NOT_FOUND; }

bool host_out_of_descriptors() { return GetLastError() == ERROR_TOO_MANY_OPEN_FILES; }

namespace {
std::string failure_reason;
}

const char* host_failure_reason() {
    const DWORD error = GetLastError();
    failure_reason = error == 0 ? std::string() : english_message(error);
    return failure_reason.c_str();
}

bool host_find_case_match(const std::string& name, std::string& found) {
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

int host_open_update(const char* name) { return open_regular(name, GENERIC_READ | GENERIC_WRITE); }

long host_read(int fd, void* buffer, std::size_t size) {
    DWORD got = 0;
    if (!ReadFile(handle_of(fd), buffer, static_cast<DWORD>(size), &got, nullptr)) return -1;
    return static_cast<long>(got);
}

bool host_file_size(int fd, std::uint64_t& size) {
    LARGE_INTEGER got{};
    if (!GetFileSizeEx(handle_of(fd), &got) || got.QuadPart < 0) return false;
    size = static_cast<std::uint64_t>(got.QuadPart);
    return true;
}

bool host_read_standard_input(std::string& bytes) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == INVALID_HANDLE_VALUE || input == nullptr) return false;
    char chunk[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(input, chunk, sizeof chunk, &got, nullptr)) {
            // A pipe whose writer has closed it ends there.
            return GetLastError() == ERROR_BROKEN_PIPE;
        }
        if (got == 0) return true;
        bytes.append(chunk, got);
    }
}

long host_write(int fd, const void* buffer, std::size_t size) {
    const char* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        DWORD written = 0;
        if (!WriteFile(handle_of(fd), bytes + done, static_cast<DWORD>(size - done), &written, nullptr) || written == 0)
            break;
        done += written;
    }
    return static_cast<long>(done);
}

bool host_close(int fd) {
    const HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE) return false;
    open_handles[fd] = nullptr;
    held_locks[fd] = held_lock::none;
    return CloseHandle(handle) != 0;
}

long host_read_at_start(int fd, void* buffer, std::size_t size) {
    const HANDLE handle = handle_of(fd);
    LARGE_INTEGER position{};
    const LARGE_INTEGER zero{};
    if (!SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) return -1;
    OVERLAPPED start{};
    DWORD got = 0;
    const bool read =
        ReadFile(handle, buffer, static_cast<DWORD>(size), &got, &start) != 0 || GetLastError() == ERROR_HANDLE_EOF;
    // A read at an offset moves the handle's position too: put it back.
    if (!SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) || !read) return -1;
    return static_cast<long>(got);
}

// The same volume and file index: the same file, by whatever name.
bool host_same_file(int fd_a, int fd_b) {
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    if (!GetFileInformationByHandle(handle_of(fd_a), &a) || !GetFileInformationByHandle(handle_of(fd_b), &b))
        return false;
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

bool host_file_identity(int fd, file_identity& identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle_of(fd), &info)) return false;
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

HANDLE windows_handle_of(int fd) { return handle_of(fd); }

int windows_keep_handle(HANDLE handle) { return keep_handle(handle); }

lock_result host_try_lock(int fd, lock_kind kind) {
    const HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE) return lock_result::failed;
    const held_lock wanted = kind == lock_kind::shared ? held_lock::shared : held_lock::exclusive;
    if (held_locks[fd] == wanted) return lock_result::taken;
    if (held_locks[fd] != held_lock::none) {
        if (!unlock_range(handle)) return lock_result::failed;
        held_locks[fd] = held_lock::none;
    }
    const DWORD flags = kind == lock_kind::shared ? 0 : LOCKFILE_EXCLUSIVE_LOCK;
    if (!lock_range(handle, flags | LOCKFILE_FAIL_IMMEDIATELY)) {
        const DWORD error = GetLastError();
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? lock_result::busy : lock_result::failed;
    }
    held_locks[fd] = wanted;
    return lock_result::taken;
}

lock_result host_wait_lock(int fd, lock_kind kind, long seconds) {
    const HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE) return lock_result::failed;
    host_console_flush();
    // A waiting LockFileEx on a handle opened without overlapped I/O
    // cannot be given a timeout, nor be cut short by Ctrl+C: ask without
    // waiting until the bound, or for as long as the lock is held.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    for (;;) {
        const lock_result tried = host_try_lock(fd, kind);
        if (tried != lock_result::busy || host_ending_signal() != 0) return tried;
        if (seconds == host_wait_forever) {
            Sleep(50);
            continue;
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return lock_result::busy;
        const ULONGLONG left = deadline - now;
        Sleep(static_cast<DWORD>(left < 50 ? left : 50));
    }
}

// The file's last write time, which Windows keeps in UTC: no local-time
// conversion comes in, the UTC+9 rule above this layer is the whole rule.
bool host_get_mtime(int fd, std::int64_t& seconds) {
    FILETIME written{};
    if (!GetFileTime(handle_of(fd), nullptr, nullptr, &written)) return false;
    // Whole seconds first, unsigned: any 64 bits the file system keeps give
    // a date, without an overflow on the way (1970 is a whole second).
    const std::uint64_t ticks = static_cast<std::uint64_t>(written.dwHighDateTime) << 32 | written.dwLowDateTime;
    seconds = static_cast<std::int64_t>(ticks / filetime_per_second) - seconds_from_1601_to_1970;
    return true;
}

bool host_set_mtime(int fd, std::int64_t seconds) {
    const auto ticks = static_cast<std::uint64_t>(seconds * filetime_per_second + filetime_of_1970);
    FILETIME written{};
    written.dwLowDateTime = static_cast<DWORD>(ticks);
    written.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return SetFileTime(handle_of(fd), nullptr, nullptr, &written) != 0;
}

namespace {

look_open look_open_of(int fd) {
    if (fd == host_not_regular) return look_open::not_regular;
    if (fd == host_file_changed) return look_open::changed;
    if (fd == outside_walk) return look_open::outside;
    if (fd == through_link) return look_open::through_link;
    return look_open_failure(GetLastError());
}

}  // namespace

// CreateFileW never waits, not even on a pipe or a device.
look_open host_open_regular_read(const file_place& place, int& fd, std::int64_t& mtime_seconds) {
    fd = open_regular(place, GENERIC_READ);
    if (fd < 0) {
        const look_open result = look_open_of(fd);
        fd = -1;
        return result;
    }
    if (!host_get_mtime(fd, mtime_seconds)) {
        host_close(fd);
        fd = -1;
        return look_open::failed;
    }
    return look_open::opened;
}

// ---- Files edited in place through one descriptor ----------------------------

namespace {

file_time file_time_of(const FILETIME& written) {
    const auto ticks =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(written.dwHighDateTime) << 32 | written.dwLowDateTime) -
        filetime_of_1970;
    std::int64_t seconds = ticks / filetime_per_second;
    std::int64_t rest = ticks % filetime_per_second;
    if (rest < 0) {
        --seconds;
        rest += filetime_per_second;
    }
    return file_time{seconds, static_cast<std::int32_t>(rest * 100)};
}

FILETIME filetime_of(const file_time& t) {
    const auto ticks =
        static_cast<std::uint64_t>(t.seconds * filetime_per_second + t.nanoseconds / 100 + filetime_of_1970);
    FILETIME written{};
    written.dwLowDateTime = static_cast<DWORD>(ticks);
    written.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return written;
}

bool is_directory(const char* name) {
    std::wstring wide;
    if (!utf16_from_utf8(name, wide)) return false;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

look_open host_open_regular_update(const file_place& place, int& fd) {
    fd = open_regular(place, GENERIC_READ | GENERIC_WRITE);
    if (fd >= 0) return look_open::opened;
    const DWORD error = GetLastError();
    const int failure = fd;
    fd = -1;
    // Windows may refuse a directory opened for writing rather than open it.
    if (failure == host_cannot_open && error == ERROR_ACCESS_DENIED && is_directory(name_of(place).c_str()))
        return look_open::not_regular;
    SetLastError(error);
    return look_open_of(failure);
}

// The name opened for no access at all, only to ask which file it leads
// to; in a walk the entry itself, never what a link there leads to.
bool host_date_if_name_leads_to(const file_place& place, int fd, file_time& modified) {
    std::wstring wide;
    if (!utf16_from_utf8(name_of(place), wide)) return false;
    if (place.no_link_on_the_way && has_link_on_the_way(name_of(place))) return false;
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (refuses_links(place) ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const HANDLE by_name =
        CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING, flags, nullptr);
    if (by_name == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION named{};
    BY_HANDLE_FILE_INFORMATION open{};
    const bool looked = GetFileInformationByHandle(by_name, &named) != 0;
    CloseHandle(by_name);
    if (!looked || !GetFileInformationByHandle(handle_of(fd), &open)) return false;
    modified = file_time_of(named.ftLastWriteTime);
    return named.dwVolumeSerialNumber == open.dwVolumeSerialNumber && named.nFileIndexHigh == open.nFileIndexHigh &&
           named.nFileIndexLow == open.nFileIndexLow;
}

long host_write_at_start(int fd, const void* buffer, std::size_t size) {
    const HANDLE handle = handle_of(fd);
    LARGE_INTEGER position{};
    const LARGE_INTEGER zero{};
    if (!SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) return 0;
    const char* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(done);
        DWORD written = 0;
        if (!WriteFile(handle, bytes + done, static_cast<DWORD>(size - done), &written, &at) || written == 0) break;
        done += written;
    }
    // A write at an offset moves the handle's position too: put it back.
    SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
    return static_cast<long>(done);
}

// Called after the handle's last write, so that no write of this handle
// stamps the file again with the time of day.
bool host_set_file_time(int fd, const file_time& modified) {
    const FILETIME written = filetime_of(modified);
    return SetFileTime(handle_of(fd), nullptr, nullptr, &written) != 0;
}

bool host_get_file_time(int fd, file_time& modified) {
    FILETIME written{};
    if (!GetFileTime(handle_of(fd), nullptr, nullptr, &written)) return false;
    modified = file_time_of(written);
    return true;
}

namespace {

bool is_dot_or_dot_dot(const std::string& name) { return name == "." || name == ".."; }

directory_open directory_open_failure(DWORD error) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
        error == ERROR_DIRECTORY || error == ERROR_CANT_RESOLVE_FILENAME)
        return directory_open::not_directory;
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) return directory_open::denied;
    return directory_open::failed;
}

// What is no directory to go into, with the system's word for it when it
// has one; a link or a way outside the walk is the walk's own refusal, and
// no reason of an earlier call is left to be shown with it.
directory_open no_directory(DWORD error) {
    SetLastError(error);
    return directory_open::not_directory;
}

// A link or junction is never gone through, to a directory or to a file.
entry_kind kind_of(DWORD attributes) {
    if ((attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) return entry_kind::other;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? entry_kind::directory : entry_kind::regular;
}

int keep_directory(walked_directory d) {
    for (std::size_t i = 0; i < walked_directories.size(); ++i) {
        if (walked_directories[i].handle == nullptr) {
            walked_directories[i] = std::move(d);
            return static_cast<int>(i);
        }
    }
    walked_directories.push_back(std::move(d));
    return static_cast<int>(walked_directories.size() - 1);
}

// Opened only when it is a directory by its attributes (a file is not
// opened at all); `root` empty for the walk's first directory, which
// becomes the root of what is below it.
directory_open open_directory(const std::string& name, bool follow_link, const std::wstring& root, int& directory) {
    const DWORD attributes = attributes_of(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) return directory_open_failure(GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return no_directory(ERROR_DIRECTORY);
    if (!follow_link && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return no_directory(ERROR_SUCCESS);
    std::wstring wide;
    if (!utf16_from_utf8(name, wide)) return no_directory(ERROR_NO_UNICODE_TRANSLATION);
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_link ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE handle = CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, share_all, nullptr,
                                      OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return directory_open_failure(GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    directory_open result = directory_open::opened;
    if (!GetFileInformationByHandle(handle, &info)) {
        result = directory_open::failed;
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        result = no_directory(ERROR_DIRECTORY);
    } else if (!follow_link && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        result = no_directory(ERROR_SUCCESS);
    } else if (!root.empty() && !inside_root(handle, root)) {
        result = no_directory(ERROR_SUCCESS);
    }
    walked_directory d{handle, name, root.empty() ? final_path_of(handle) : root};
    if (result == directory_open::opened && d.root.empty()) result = directory_open::failed;
    if (result != directory_open::opened) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        SetLastError(error);
        return result;
    }
    directory = keep_directory(std::move(d));
    return result;
}

// The entries come in blocks of whole records; 64 kB holds hundreds. One
// listing at a time: nothing that `take` does lists a directory.
alignas(8) unsigned char directory_records[64 * 1024];

}  // namespace

directory_open host_open_directory(const char* name, int& directory) {
    return open_directory(name, true, {}, directory);
}

directory_open host_open_directory_at(int directory, const char* entry, int& below) {
    const walked_directory* d = directory_of(directory);
    if (d == nullptr) return directory_open::failed;
    const std::wstring root = d->root;
    return open_directory(joined(d->name, entry), false, root, below);
}

void host_close_directory(int directory) {
    walked_directory* d = directory_of(directory);
    if (d == nullptr) return;
    CloseHandle(d->handle);
    *d = walked_directory{};
}

// Listed through the handle that the walk holds: the directory opened,
// whatever its name leads to meanwhile.
directory_list host_list_directory(int directory, const std::function<void(const char* entry, entry_kind kind)>& take) {
    const walked_directory* d = directory_of(directory);
    if (d == nullptr) return directory_list::failed;
    const HANDLE handle = d->handle;
    for (;;) {
        if (!GetFileInformationByHandleEx(handle, FileIdBothDirectoryInfo, directory_records,
                                          sizeof directory_records)) {
            const DWORD error = GetLastError();
            if (error == ERROR_NO_MORE_FILES) return directory_list::listed;
            return error == ERROR_ACCESS_DENIED ? directory_list::denied : directory_list::failed;
        }
        for (std::size_t at = 0;;) {
            const auto* record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(directory_records + at);
            const std::string entry = utf8_from_utf16(record->FileName, record->FileNameLength / sizeof(wchar_t));
            if (!is_dot_or_dot_dot(entry)) take(entry.c_str(), kind_of(record->FileAttributes));
            if (record->NextEntryOffset == 0) break;
            at += record->NextEntryOffset;
        }
    }
}
