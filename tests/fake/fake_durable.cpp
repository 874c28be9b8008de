// The in-memory host's undo log and flushes: the log is a file of the world
// like the others, and every call is logged and can fail.
#include <cstring>
#include <functional>

#include "platform/host_durable.hpp"
#include "tests/fake/fake_host.hpp"

using fake_host::current;

// A true result from logged_call means this call is to fail, so each function here asks it first
// and returns before changing any state.
bool host_file_identity(int fd, file_identity& identity) {
    const std::string name = fake_host::open_name(fd);
    if (fake_host::logged_call("identity " + name)) return false;
    const fake_host::file_entry& file = current().files.at(name);
    // An entry with inode 0 gets a number hashed from its name, so opening one name twice gives
    // equal identities; two names given the same nonzero inode count as one file.
    identity = file_identity{1, file.inode != 0 ? file.inode : std::hash<std::string>{}(name)};
    return true;
}

// An injected failure wins over an existing name, and fd is written only when the result is
// created.
create_result host_create_exclusive(const char* name, int& fd) {
    if (fake_host::logged_call(std::string("create ") + name)) return create_result::failed;
    if (current().files.count(name) != 0) return create_result::exists;
    current().files[name] = fake_host::file_entry{};
    fd = fake_host::open_descriptor(name, true);
    return create_result::created;
}

// The name must be the one fd was opened under, or nothing is erased; the refused call is still in
// the log.
bool host_remove_created(const char* name, int fd) {
    if (fake_host::logged_call(std::string("remove ") + name)) return false;
    if (fake_host::open_name(fd) != name) return false;
    current().files.erase(name);
    return true;
}

bool host_append(int fd, const void* bytes, std::size_t size) {
    const std::string name = fake_host::open_name(fd);
    if (fake_host::logged_call("append " + name)) return false;
    current().files.at(name).bytes.append(static_cast<const char*>(bytes), size);
    return true;
}

bool host_flush(int fd) { return !fake_host::logged_call("flush " + fake_host::open_name(fd)); }

// A failed query reads as no room at all, since 0 is the only failure value.
std::size_t host_descriptor_room() {
    return fake_host::logged_call("descriptor_room") ? 0 : current().descriptor_room;
}

bool host_flush_directory_of(const char* name) { return !fake_host::logged_call(std::string("flush_directory_of ") + name); }

long host_read_at(int fd, std::uint64_t offset, void* buffer, std::size_t size) {
    const std::string name = fake_host::open_name(fd);
    if (fake_host::logged_call("read_at " + name)) return -1;
    const std::string& bytes = current().files.at(name).bytes;
    // Returning here also keeps the subtraction below from wrapping. With 10 bytes stored, offset
    // 8 and size 4 give 2, and offset 10 gives 0.
    if (offset >= bytes.size()) return 0;
    const std::size_t n = std::min<std::size_t>(size, bytes.size() - offset);
    std::memcpy(buffer, bytes.data() + offset, n);
    return static_cast<long>(n);
}

bool host_current_directory(std::string& name) {
    if (fake_host::logged_call("current_directory")) return false;
    name = current().directory;
    return true;
}

// Any name is accepted, with no check that such a directory exists.
bool host_change_directory(const std::string& name) {
    if (fake_host::logged_call("change_directory " + name)) return false;
    current().directory = name;
    return true;
}

// A fixed time, so that a log's bytes are the same from run to run.
bool host_clock(file_time& now) {
    if (fake_host::logged_call("clock")) return false;
    now = file_time{1766224800, 250};
    return true;
}
