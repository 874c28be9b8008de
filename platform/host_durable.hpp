// Files that must outlast a crash or a power loss: tvsl-set's undo log,
// written and flushed before the headers it describes, and the flushes that
// put an edited header and date on the disk. Implemented once a host, in
// posix_durable.cpp and windows_durable.cpp (the identity of an open file
// beside the other descriptor calls, in *_files.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host_files.hpp"

// Which file a descriptor holds: on POSIX the device and inode, on Windows
// the volume's serial number and the file index.
struct file_identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};
inline bool operator==(const file_identity& a, const file_identity& b) {
    return a.device == b.device && a.inode == b.inode;
}
bool host_file_identity(int fd, file_identity& identity);

enum class create_result {
    created,
    exists,  // something has that name already: it is left as it is
    denied,
    failed,
};
// Creates a new file for writing at its end, readable and writable by its
// owner alone (it holds file names); never opens one that exists, nor
// follows a link in its place.
create_result host_create_exclusive(const char* name, int& fd);
// Removes the file that host_create_exclusive just created as `fd`, still
// open: only while `name` leads to that file, so that another put in its
// place meanwhile stays. The descriptor is closed after, as ever.
bool host_remove_created(const char* name, int fd);
// Writes all of the bytes at the file's end; false when any did not go.
bool host_append(int fd, const void* bytes, std::size_t size);
// Waits until what was written through the descriptor, and the file's
// date, are on the disk (fsync; FlushFileBuffers on Windows).
bool host_flush(int fd);
// How many descriptors the process may hold open at once: the soft limit
// of RLIMIT_NOFILE (SIZE_MAX for none), on Windows the size of the table
// of handles; 0 when it cannot be told.
std::size_t host_descriptor_room();
// Waits until the entry of a file just created, `name`, is on the disk in
// its directory (on Windows the file system's journal keeps it).
bool host_flush_directory_of(const char* name);
// Reads from `offset` whatever the descriptor's position. Bytes read, -1 on
// failure.
long host_read_at(int fd, std::uint64_t offset, void* buffer, std::size_t size);

// The working directory, whole (UTF-8 on Windows), and a change of it.
bool host_current_directory(std::string& name);
bool host_change_directory(const std::string& name);
// The time now, UTC.
bool host_clock(file_time& now);
