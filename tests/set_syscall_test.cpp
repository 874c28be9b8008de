// What tvsl-set asks of the system, seen through strace: each file through
// one descriptor, opened for reading and writing without waiting, locked,
// read for 120 bytes, its name checked, read again and written once for
// exactly 120, then dated through the same descriptor; nothing past the
// header; the copy source read once before any file; no file opened at
// all after a usage error, and standard input never read.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "tests/support.hpp"

namespace tvsl_test {
namespace {

class set_syscall_test : public tool_dir {
protected:
    void SetUp() override {
        tool_dir::SetUp();
        if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    }

    // The calls of a run, one a line, without the process start's.
    std::vector<std::string> trace(const std::string& args, const std::string& strace_options = "") {
        const std::string command = "cd " + dir +
                                    " && echo typed ahead | env -i LC_ALL=C TZ=UTC ASAN_OPTIONS=detect_leaks=0 "
                                    "strace -qq " + strace_options + " -o trace.txt " TVSL_SET_BINARY " " + args +
                                    " >/dev/null 2>&1";
        status = std::system(command.c_str());
        std::vector<std::string> calls;
        std::istringstream in(read("trace.txt"));
        bool started = false;
        for (std::string line; std::getline(in, line);) {
            // The first look at a name given or the first open of one (all
            // of them relative; strace -y adds the directory to AT_FDCWD),
            // or the first output, starts the part that is tvsl-set's own.
            if (!started && (std::regex_search(line, std::regex("^(newfstatat|openat)\\(AT_FDCWD(<[^>]*>)?, \"[^/]")) ||
                             line.starts_with("write(") || line.starts_with("exit_group")))
                started = true;
            // Memory, the sanitizers' signal stack and the catching of the
            // signals that end a batch are no file's business; strace pads
            // the result to a column.
            if (started &&
                !std::regex_search(line, std::regex("^(mmap|munmap|brk|mprotect|madvise|sigaltstack|rt_sigaction)\\(")))
                calls.push_back(std::regex_replace(line, std::regex("\\) +="), ") ="));
        }
        return calls;
    }

    int status = -1;
};

// The descriptor a traced call returned.
std::string result_of(const std::string& call) { return call.substr(call.rfind(' ') + 1); }

// The first call that starts with `start`; empty when none does.
std::string first_call(const std::vector<std::string>& calls, const std::string& start) {
    for (const std::string& call : calls) {
        if (call.starts_with(start)) return call;
    }
    return "";
}

// The descriptors of a run: "@" the one that opens a name for no access
// (O_PATH), "$" that of /proc/self/fd, through which a regular file so
// looked at is opened again, and "#" the first descriptor so opened.
struct run_descriptors {
    std::string looked, process, file;
};
run_descriptors descriptors_of(const std::vector<std::string>& calls) {
    run_descriptors d;
    for (const std::string& call : calls) {
        if (d.looked.empty() && call.starts_with("openat(") && call.find("O_PATH) = ") != std::string::npos &&
            call.find("\"/proc/self/fd\"") == std::string::npos)
            d.looked = result_of(call);
        if (d.process.empty() && call.starts_with("openat(AT_FDCWD, \"/proc/self/fd\"")) d.process = result_of(call);
    }
    if (!d.process.empty()) d.file = result_of(first_call(calls, "openat(" + d.process + ", "));
    return d;
}

// The probe of /proc/self/fd, once a run, at its first open again.
const std::vector<std::string> process_probe = {
    "openat(AT_FDCWD, \"/proc/self/fd\", O_RDONLY|O_CLOEXEC|O_PATH|O_DIRECTORY) = $",
    "fstatfs($, {f_type=PROC_SUPER_MAGIC",
};

// A name opened for no access, asked its kind, and opened again for
// `flags` through its descriptor; `first` with the probe.
std::vector<std::string> open_of(const std::string& name, const std::string& flags, bool first) {
    std::vector<std::string> calls = {
        "openat(AT_FDCWD, \"" + name + "\", O_RDONLY|O_CLOEXEC|O_PATH) = @",
        "newfstatat(@, \"\", {st_mode=S_IFREG",
    };
    if (first) calls.insert(calls.end(), process_probe.begin(), process_probe.end());
    calls.push_back("openat($, \"@\", " + flags + "|O_NOCTTY|O_NONBLOCK|O_CLOEXEC) = #");
    calls.push_back("close(@) = 0");
    return calls;
}

// Each expected call as the start of strace's line, "#" standing for the
// descriptor, "@" and "$" as descriptors_of finds them.
void expect_calls(const std::vector<std::string>& calls, const std::vector<std::string>& expected, const std::string& fd) {
    ASSERT_EQ(calls.size(), expected.size()) << [&] {
        std::string all;
        for (const std::string& c : calls) all += c + "\n";
        return all;
    }();
    const run_descriptors d = descriptors_of(calls);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        std::string want = expected[i];
        for (const auto& [mark, value] : {std::pair{'#', fd}, std::pair{'@', d.looked}, std::pair{'$', d.process}}) {
            for (std::size_t at; (at = want.find(mark)) != std::string::npos;) want.replace(at, 1, value);
        }
        EXPECT_TRUE(calls[i].starts_with(want)) << calls[i] << "\nexpected: " << want;
    }
}

// Each read of the file is of 120 bytes, and so is each write.
void expect_header_sized(const std::vector<std::string>& calls, const std::string& fd, std::size_t files) {
    std::size_t reads = 0, pairs = 0;
    for (const std::string& call : calls) {
        if (call.starts_with("read(" + fd + ", ")) {
            ++reads;
            EXPECT_NE(call.find(", 120) = 120"), std::string::npos) << call;
        } else if (call.starts_with("pread64(" + fd + ", ") || call.starts_with("pwrite64(" + fd + ", ")) {
            ++pairs;
            EXPECT_NE(call.find(", 120, 0) = 120"), std::string::npos) << call;
        }
    }
    EXPECT_EQ(reads, files);
    EXPECT_EQ(pairs, 2 * files);
}

std::vector<std::string> one_edit(const std::string& name, bool first) {
    std::vector<std::string> calls = open_of(name, "O_RDWR", first);
    const std::vector<std::string> rest = {
        "flock(#, LOCK_EX|LOCK_NB) = 0",
        "read(#, \"P2DT",  // and ", 120) = 120", checked below
        "newfstatat(AT_FDCWD, \"" + name + "\", {st_mode=S_IFREG",
        "pread64(#, \"P2DT",
        "pwrite64(#, \"P2DT",
        "utimensat(#, NULL, [UTIME_OMIT, {tv_sec=",
        "newfstatat(#, \"\", {st_mode=S_IFREG",  // the date the file holds
        "close(#) = 0",
    };
    calls.insert(calls.end(), rest.begin(), rest.end());
    return calls;
}

TEST_F(set_syscall_test, each_file_costs_one_descriptor_and_nothing_past_the_header_whatever_its_size) {
    write("A1.P2", make_pic2({}, 0));
    write("A2.P2", make_pic2({}, 80));
    write("A3.P2", make_pic2({}, std::size_t{1} << 20));
    const std::vector<std::string> calls = trace("--aspect 4:3 A1.P2 A2.P2 A3.P2");
    EXPECT_EQ(status, 0);
    std::vector<std::string> expected;
    for (const char* name : {"A1.P2", "A2.P2", "A3.P2"}) {
        const std::vector<std::string> one = one_edit(name, expected.empty());
        expected.insert(expected.end(), one.begin(), one.end());
    }
    expected.push_back("write(1, \"tvsl-set: 3 files edited\\n\", 25) = 25");
    expected.push_back("exit_group(0)");
    const std::string fd = descriptors_of(calls).file;
    ASSERT_FALSE(fd.empty());
    expect_calls(calls, expected, fd);
    expect_header_sized(calls, fd, 3);
}

TEST_F(set_syscall_test, the_copy_source_is_read_once_under_a_shared_lock_before_any_file) {
    header_fields source;
    source.title = "copied";
    write("SRC.P2", make_pic2(source, 1000));
    write("A1.P2", make_pic2({}));
    write("A2.P2", make_pic2({}));
    const std::vector<std::string> calls = trace("--copy-from SRC.P2 A1.P2 A2.P2");
    EXPECT_EQ(status, 0);
    std::vector<std::string> expected = open_of("SRC.P2", "O_RDONLY", true);
    for (const char* call : {"flock(#, LOCK_SH|LOCK_NB) = 0", "read(#, \"P2DT", "close(#) = 0"}) expected.push_back(call);
    for (const char* name : {"A1.P2", "A2.P2"}) {
        const std::vector<std::string> one = one_edit(name, false);
        expected.insert(expected.end(), one.begin(), one.end());
    }
    expected.push_back("write(1, ");
    expected.push_back("exit_group(0)");
    const std::string fd = descriptors_of(calls).file;
    ASSERT_FALSE(fd.empty());
    expect_calls(calls, expected, fd);
    EXPECT_NE(first_call(calls, "read(").find(", 120) = 120"), std::string::npos);
}

TEST_F(set_syscall_test, a_dry_run_writes_nothing_and_a_usage_error_opens_nothing) {
    write("A1.P2", make_pic2({}));
    const std::vector<std::string> dry = trace("--dry-run --title T A1.P2");
    EXPECT_EQ(status, 0);
    std::vector<std::string> expected = open_of("A1.P2", "O_RDWR", true);
    for (const char* call : {"flock(#, LOCK_SH|LOCK_NB) = 0", "read(#, \"P2DT",
                             "newfstatat(AT_FDCWD, \"A1.P2\", {st_mode=S_IFREG", "close(#) = 0",
                             "write(1, \"A1.P2: would change title", "exit_group(0)"})
        expected.push_back(call);
    expect_calls(dry, expected, descriptors_of(dry).file);
    // Every option is checked before any file is opened.
    const std::vector<std::string> refused = trace("A1.P2 --title T --aspect 5:4");
    EXPECT_NE(status, 0);
    expect_calls(refused, {"write(2, \"tvsl-set: --aspect takes", "exit_group(1)"}, "");
    // A copy source that fails is looked at alone; the file is not opened.
    const std::vector<std::string> bad_source = trace("A1.P2 --copy-from NONE.P2 --title T");
    ASSERT_GE(bad_source.size(), 3u);
    EXPECT_TRUE(bad_source[0].starts_with("openat(AT_FDCWD, \"NONE.P2\", O_RDONLY|O_CLOEXEC|O_PATH) = -1 ENOENT")) << bad_source[0];
    for (const std::string& call : bad_source) EXPECT_EQ(call.find("A1.P2"), std::string::npos) << call;
    EXPECT_TRUE(bad_source[bad_source.size() - 2].starts_with("write(2, \"tvsl-set: --copy-from NONE.P2: "));
    EXPECT_EQ(bad_source.back(), "exit_group(1) = ?");
}

// A logged run: each group's records are written to the log and flushed
// with fsync before the first header of the group is written; the first
// group is of 16 files, and each next one eight times the last. strace -y
// names the file behind each descriptor.
TEST_F(set_syscall_test, the_log_is_on_the_disk_before_each_header_it_describes) {
    std::vector<std::string> names;
    std::string args = "--undo-log undo.log --aspect 4:3";
    for (int i = 0; i < 150; ++i) {
        names.push_back("F" + std::to_string(1000 + i) + ".P2");
        write(names.back(), make_pic2({}));
        args += " " + names.back();
    }
    const std::vector<std::string> calls = trace(args, "-y -s 1000000");
    EXPECT_EQ(status, 0);
    const std::string log = dir + "/undo.log>";
    std::set<std::string> recorded, flushed, written;
    std::set<std::string> looked;  // the O_PATH descriptors
    std::size_t held = 0, most_held = 0, flushes = 0;
    std::vector<std::size_t> groups;  // the records each flush took to the disk
    std::size_t unflushed = 0;
    bool created = false;
    for (const std::string& call : calls) {
        if (call.starts_with("openat(") && call.find(", \"undo.log\"") != std::string::npos) {
            EXPECT_NE(call.find("O_WRONLY|O_CREAT|O_EXCL|"), std::string::npos) << call;
            EXPECT_NE(call.find(", 0600)"), std::string::npos) << call;
            created = true;
        } else if (call.starts_with("write(") && call.find(log) != std::string::npos) {
            const std::string key = "{\\\"file\\\": \\\"";  // as strace shows it
            for (std::size_t at = 0; (at = call.find(key, at)) != std::string::npos;) {
                at += key.size();
                recorded.insert(call.substr(at, call.find('\\', at) - at));
                ++unflushed;
            }
        } else if (call.starts_with("fsync(") && call.find(log) != std::string::npos) {
            flushed.insert(recorded.begin(), recorded.end());
            ++flushes;
            if (unflushed != 0) groups.push_back(unflushed);
            unflushed = 0;
        } else if (call.starts_with("openat(") && call.find("O_PATH") != std::string::npos) {
            // Opened for no access, only to be asked its kind: no file held.
            looked.insert(call.substr(call.rfind(' ') + 1, call.rfind('<') - call.rfind(' ') - 1));
        } else if (call.starts_with("openat(") && call.find(dir + "/F") != std::string::npos) {
            most_held = std::max(most_held, ++held);
        } else if (call.starts_with("close(") && call.find("/F") != std::string::npos &&
                   looked.count(call.substr(6, call.find('<') - 6)) == 0) {
            --held;
        } else if (call.starts_with("pwrite64(")) {
            const std::size_t at = call.find(dir + "/") + dir.size() + 1;
            const std::string name = call.substr(at, call.find('>', at) - at);
            EXPECT_TRUE(flushed.count(name)) << name << " written before its record was flushed";
            written.insert(name);
        }
    }
    EXPECT_TRUE(created);
    EXPECT_EQ(written, std::set<std::string>(names.begin(), names.end()));
    EXPECT_EQ(recorded, written);
    EXPECT_EQ(most_held, 128u);
    // One flush a group, 16, 128 and the rest; the first line goes to the
    // disk with the first group.
    EXPECT_EQ(groups, (std::vector<std::size_t>{16, 128, 6}));
    EXPECT_EQ(flushes, 3u);
}

// With --sync each file is flushed once, after its header is written and its
// date set and read back: both are on the disk before the next file is opened.
TEST_F(set_syscall_test, with_sync_each_file_is_on_the_disk_before_the_next_is_opened) {
    for (const char* name : {"A1.P2", "A2.P2"}) write(name, make_pic2({}));
    const std::vector<std::string> calls = trace("--sync --aspect 4:3 A1.P2 A2.P2");
    EXPECT_EQ(status, 0);
    std::vector<std::string> expected;
    for (const char* name : {"A1.P2", "A2.P2"}) {
        std::vector<std::string> one = one_edit(name, expected.empty());
        const auto after = [&](const char* call) {
            return std::find_if(one.begin(), one.end(), [&](const std::string& c) { return c.starts_with(call); }) + 1;
        };
        one.insert(after("utimensat(") + 1, "fsync(#) = 0");  // after the date is read back
        expected.insert(expected.end(), one.begin(), one.end());
    }
    expected.push_back("write(1, \"tvsl-set: 2 files edited\\n\", 25) = 25");
    expected.push_back("exit_group(0)");
    expect_calls(calls, expected, descriptors_of(calls).file);
}

// A walk's file is opened for no access, asked its kind, opened again
// through that descriptor and checked again, through the directory that
// the walk holds open, by its entry alone, never through a link: no path
// through the tree is ever looked up after the first name.
TEST_F(set_syscall_test, a_walk_finds_each_file_through_the_directory_it_holds) {
    write("tree/sub/a.P2", make_pic2({}));
    const std::vector<std::string> calls = trace("-r --aspect 4:3 tree");
    EXPECT_EQ(status, 0);
    std::string directory;  // the descriptor of tree/sub
    std::vector<std::string> of_file;
    for (const std::string& call : calls) {
        EXPECT_EQ(call.find("\"tree/"), std::string::npos) << call;
        if (call.starts_with("openat(") && call.find("\"sub\"") != std::string::npos)
            directory = call.substr(call.rfind(' ') + 1);
        if (call.find("\"a.P2\"") != std::string::npos) of_file.push_back(call);
    }
    ASSERT_FALSE(directory.empty());
    expect_calls(of_file,
                 {
                     "openat(#, \"a.P2\", O_RDONLY|O_NOFOLLOW|O_CLOEXEC|O_PATH) = @",
                     "newfstatat(#, \"a.P2\", {st_mode=S_IFREG",
                 },
                 directory);
    EXPECT_NE(of_file.back().find("AT_SYMLINK_NOFOLLOW"), std::string::npos) << of_file.back();
    const run_descriptors d = descriptors_of(calls);
    EXPECT_FALSE(first_call(calls, "openat(" + d.process + ", \"" + d.looked + "\", O_RDWR|O_NOCTTY|O_NONBLOCK|O_CLOEXEC) = ").empty());
}

// Nothing is opened before its kind is known. A FIFO whose writer waits
// for a reader and a link to a device, each given by name to every
// program, are opened for no access alone (O_PATH), which opens nothing of
// what they hold: the writer still waits after all the runs, no other open
// of either name, or of the device, is traced, and nothing is opened again
// through /proc/self/fd.
TEST_F(set_syscall_test, a_fifo_with_a_waiting_writer_and_a_link_to_a_device_are_never_opened) {
    ASSERT_EQ(mkfifo(path("FIFO.P2").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/ptmx", path("DEV.P2"));
    const std::string fifo = path("FIFO.P2");
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) _exit(open(fifo.c_str(), O_WRONLY) >= 0 ? 0 : 1);  // waits here for a reader
    struct program_run {
        std::string program;
        std::string args;
        int status;
        std::string err;
    };
    const std::vector<program_run> runs = {
        {TVSL_BINARY, "FIFO a", 255, ""},
        {TVSL_BINARY, "DEV a", 255, ""},
        {TVSL_BINARY, "DEV aC FIFO", 255, ""},
        {TVSL_INFO_BINARY, "FIFO.P2 DEV.P2", 2,
         "tvsl-info: FIFO.P2: not a regular file\ntvsl-info: DEV.P2: not a regular file\n"},
        {TVSL_SET_BINARY, "--aspect 4:3 FIFO.P2 DEV.P2", 2,
         "tvsl-set: FIFO.P2: not a regular file\ntvsl-set: DEV.P2: not a regular file\n"},
        {TVSL_SET_BINARY, "--copy-from FIFO.P2 --aspect 4:3 DEV.P2", 1,
         "tvsl-set: --copy-from FIFO.P2: not a regular file\n"},
    };
    for (const program_run& r : runs) {
        const std::string command = "cd " + dir +
                                    " && env -i LC_ALL=C TZ=UTC ASAN_OPTIONS=detect_leaks=0 timeout 20 strace -qq -f "
                                    "-e trace=open,openat,openat2 -o trace.txt " +
                                    r.program + " " + r.args + " >/dev/null 2>err.txt </dev/null; echo $? > status.txt";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(std::atoi(read("status.txt").c_str()), r.status) << r.args;
        if (r.program != TVSL_BINARY) {
            EXPECT_EQ(read("err.txt"), r.err) << r.args;
        }
        std::istringstream trace(read("trace.txt"));
        std::string descriptors = "none";  // of /proc/self/fd
        for (std::string line; std::getline(trace, line);) {
            const std::string call = line.substr(line.find_first_not_of("0123456789 "));  // no pid
            if (call.starts_with("openat(AT_FDCWD, \"/proc/self/fd\"")) descriptors = call.substr(call.rfind(' ') + 1);
            EXPECT_FALSE(call.starts_with("openat(" + descriptors + ", ")) << r.args << ": " << line;
            const bool no_access = call.find("O_PATH) = ") != std::string::npos;
            for (const char* name : {"FIFO.P2", "DEV.P2"}) {
                EXPECT_TRUE(no_access || call.find(name) == std::string::npos) << r.args << ": " << line;
            }
            for (const char* name : {"/dev/ptmx", "/dev/pts"})
                EXPECT_EQ(line.find(name), std::string::npos) << r.args << ": " << line;
        }
        EXPECT_EQ(waitpid(writer, nullptr, WNOHANG), 0) << r.args << ": the FIFO was opened for reading";
    }
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
}

}  // namespace
}  // namespace tvsl_test
