// Names typed on a system that ignores case: when a name does not exist and
// exactly one entry of its directory has the same last component ignoring
// ASCII case (PIC.P2 for pic.P2), that entry is opened instead. The policy
// is the same on every host; each host only finds the match.
#include "platform/host.hpp"

int host_open_read_any_case(std::string& name) {
    const int fd = host_open_read(name.c_str());
    if (fd != host_cannot_open || !host_last_open_missing()) return fd;
    std::string other;
    if (!host_find_case_match(name, other)) return host_cannot_open;
    const int other_fd = host_open_read(other.c_str());
    if (other_fd != host_cannot_open) name = other;
    return other_fd;
}

look_open host_open_regular_read_any_case(std::string& name, int& fd, std::int64_t& mtime_seconds) {
    const look_open result = host_open_regular_read(name.c_str(), fd, mtime_seconds);
    if (result != look_open::missing) return result;
    std::string other;
    if (!host_find_case_match(name, other)) return result;
    const look_open other_result = host_open_regular_read(other.c_str(), fd, mtime_seconds);
    if (other_result != look_open::missing) name = other;
    return other_result;
}
