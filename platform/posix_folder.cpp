// The POSIX host's current folder.
#include <unistd.h>

#include <cerrno>

#include "platform/host.hpp"

bool host_current_folder(std::string& path) {
    // Grown until the path fits: a path has no fixed bound.
    path.assign(256, '\0');
    for (;;) {
        if (getcwd(path.data(), path.size()) != nullptr) {
            path.resize(path.find('\0'));
            return true;
        }
        if (errno != ERANGE || path.size() > (1u << 20)) break;
        path.assign(path.size() * 2, '\0');
    }
    path.clear();
    return false;
}
