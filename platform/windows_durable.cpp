// The Windows host's undo log and flushes.
#include <windows.h>

#include "platform/host_durable.hpp"
#include "platform/windows_encoding.hpp"
#include "platform/windows_handles.hpp"

namespace {

// Between 1601-01-01, where a FILETIME counts from in 100 ns steps, and 1970-01-01.
constexpr std::int64_t filetime_of_1970 = 116444736000000000LL;
constexpr std::int64_t filetime_per_second = 10000000LL;

}  // namespace

create_result host_create_exclusive(const char* name, int& fd) {
    fd = -1;
    std::wstring wide;
    if (!utf16_from_utf8(name, wide)) return create_result::failed;
    // The owner alone: the file inherits its folder's access list, as every
    // file a user creates does there.
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return create_result::exists;
        if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) return create_result::denied;
        return create_result::failed;
    }
    fd = windows_keep_handle(handle);
    return fd >= 0 ? create_result::created : create_result::failed;
}

// Through the handle: the file goes when it is closed, whatever its name
// leads to by then.
bool host_remove_created(const char*, int fd) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(windows_handle_of(fd), FileDispositionInfo, &disposition, sizeof disposition) !=
           0;
}

bool host_append(int fd, const void* bytes, std::size_t size) {
    return host_write(fd, bytes, size) == static_cast<long>(size);
}

bool host_flush(int fd) { return FlushFileBuffers(windows_handle_of(fd)) != 0; }

std::size_t host_descriptor_room() { return windows_descriptor_count; }

// NTFS journals the entry of a new file with the file's own flush.
bool host_flush_directory_of(const char*) { return true; }

long host_read_at(int fd, std::uint64_t offset, void* buffer, std::size_t size) {
    const HANDLE handle = windows_handle_of(fd);
    LARGE_INTEGER position{};
    const LARGE_INTEGER zero{};
    if (!SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) return -1;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const bool read =
        ReadFile(handle, buffer, static_cast<DWORD>(size), &got, &at) != 0 || GetLastError() == ERROR_HANDLE_EOF;
    // A read at an offset moves the handle's position too: put it back.
    SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
    return read ? static_cast<long>(got) : -1;
}

bool host_current_directory(std::string& name) {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return false;
    std::wstring wide(size, L'\0');
    const DWORD got = GetCurrentDirectoryW(size, wide.data());
    if (got == 0 || got >= size) return false;
    name = utf8_from_utf16(wide.data(), got);
    return true;
}

bool host_change_directory(const std::string& name) {
    std::wstring wide;
    return utf16_from_utf8(name, wide) && SetCurrentDirectoryW(wide.c_str()) != 0;
}

bool host_clock(file_time& now) {
    FILETIME t{};
    GetSystemTimePreciseAsFileTime(&t);
    const auto ticks = static_cast<std::int64_t>(static_cast<std::uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) -
                       filetime_of_1970;
    now = file_time{ticks / filetime_per_second, static_cast<std::int32_t>(ticks % filetime_per_second * 100)};
    return true;
}
