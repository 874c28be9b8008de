// The Windows host's current folder, as UTF-8.
#include <windows.h>

#include <vector>

#include "platform/host.hpp"
#include "platform/windows_encoding.hpp"

bool host_current_folder(std::string& path) {
    path.clear();
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return false;
    std::vector<wchar_t> wide(needed);
    const DWORD got = GetCurrentDirectoryW(needed, wide.data());
    // The first call counts the terminating null and this one does not, so a result of `needed` or
    // more means the folder's path grew in between.
    if (got == 0 || got >= needed) return false;
    path = utf8_from_utf16(wide.data(), got);
    return true;
}
