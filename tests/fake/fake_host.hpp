// A host that lives in memory, for running the tool inside a test or a
// fuzzer: files, environment, typed input and console are all here, every
// host call is logged, and any one of them can be made to fail.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fake_host {

struct file_entry {
    std::string bytes;
    std::int64_t mtime = 0;
    bool regular = true;  // false: a FIFO or device, which no open keeps
    // A directory (not regular either): its entries are the files named
    // after it and a slash.
    bool directory = false;
    // Last, so that the entries written {bytes, mtime, regular} keep their
    // meaning: the nanoseconds of the date, for the calls that keep them,
    // and the file's identity beside its device (a file saved anew under
    // the name gets another one; 0: the name's own).
    std::int32_t mtime_ns = 0;
    std::uint64_t inode = 0;
    // A symbolic link: a record's name (a table's, an undo log's) with one
    // on its way leads nowhere; what it leads to is not kept.
    bool link = false;
};

struct world {
    std::map<std::string, file_entry> files;
    std::map<std::string, std::string> env;
    std::string input;
    // Files that another program holds locked: a run finds them busy, and
    // the lock is let go once the run waits for it.
    std::set<std::string> held_elsewhere;
    // Files whose holder keeps the lock longer than any bounded wait: a
    // wait with a bound ends busy, a wait without one when it is let go.
    std::set<std::string> held_past_wait;
    // The host call, by its place in the log, that fails; -1 for none.
    long fail_call = -1;
    // What the system says of a failure; empty: nothing.
    std::string reason;
    // A second call that fails as well; -1 for none.
    long fail_also = -1;
    // The bytes that each failing write gets into the file before it
    // stops, in turn, as a write cut short does; none after the last.
    std::vector<std::size_t> failing_write_keeps;
    // The bound of each wait for a lock, in turn (host_wait_forever: none).
    std::vector<long> lock_waits;
    // The current folder's full path, as the system tells it.
    std::string current_folder = "/home/tester/pictures";
    // The C locale, which names no encoding.
    bool c_locale = false;
    // Standard output is a terminal.
    bool output_terminal = false;
    // The host call, by its place in the log, during which a signal that
    // ends a batch comes (SIGINT); -1 for none. The call itself goes as it
    // would.
    long signal_call = -1;
    // How many descriptors the run may hold at once; 0: as many as it asks
    // for. An open for update past them fails for want of descriptors.
    std::size_t descriptor_limit = 0;

    // What the run did.
    std::string out;
    std::string err;                 // the lines written to standard error
    std::vector<std::string> calls;  // the failed one ends in " !"
    std::size_t input_used = 0;
    std::string directory = "/work";  // the working directory, which a run may change
    std::size_t descriptor_room = 1024;  // what host_descriptor_room gives
    int noted_signal = 0;  // what host_ending_signal gives
};

// The world the host functions work on.
world& current();

// Runs tvsl, tvsl-info or tvsl-set with these arguments (the program name
// is added) and returns its exit status (tests/fake/fake_run.cpp). A lock
// waited for through a second descriptor while another descriptor of the
// same file holds a conflicting one would wait for ever on a real host: it
// throws std::logic_error here.
int run(const std::vector<std::string>& args);
int run_info(const std::vector<std::string>& args);
int run_set(const std::vector<std::string>& args);

// Clears what one run leaves (the output, the log, the open files, the
// typed input taken) before the next.
void start_run();

// For the host calls kept beside fake_host.cpp (fake_durable.cpp): logs a
// call, true when it is the one that must fail; the name of the file open
// as `fd` ("?" for none); a descriptor for a file of the world.
bool logged_call(const std::string& what);
std::string open_name(int fd);
int open_descriptor(const std::string& name, bool update);
// Where the descriptor reads and writes next.
std::size_t& open_offset(int fd);
// What host_exit throws, for the runner to catch.
struct run_ended {
    int status;
};

}  // namespace fake_host
