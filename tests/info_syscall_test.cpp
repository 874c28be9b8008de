// What tvsl-info asks of the system, seen through strace: each file is
// opened for reading only and without waiting, read once for at most 120
// bytes, and never written.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/support.hpp"

namespace tvsl_test {
namespace {

class info_syscall_test : public tool_dir {
protected:
    void SetUp() override {
        tool_dir::SetUp();
        if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    }

    // The calls of a run, one a line; `timeout` ends a run that blocks.
    std::string trace(const std::string& args) {
        const std::string command = "cd " + dir +
                                    " && env -i LC_ALL=C TZ=UTC ASAN_OPTIONS=detect_leaks=0 timeout 20 strace -qq -f -o trace.txt " +
                                    TVSL_INFO_BINARY + " " + args + " >/dev/null 2>&1 </dev/null; echo $? > status.txt";
        EXPECT_EQ(std::system(command.c_str()), 0);
        status = std::atoi(read("status.txt").c_str());
        return read("trace.txt");
    }

    int status = -1;
};

TEST_F(info_syscall_test, one_read_of_at_most_120_bytes_a_file_and_no_write_or_open_for_writing) {
    write("BIG.P2", make_pic2({}, std::size_t{1} << 20));
    write("SMALL.P2", make_pic2({}).substr(0, 40));
    write("TEXT.P2", "no magic here");
    std::filesystem::create_directory(path("DIR.P2"));
    ASSERT_EQ(mkfifo(path("FIFO.P2").c_str(), 0644), 0);
    const std::string calls = trace("BIG.P2 SMALL.P2 TEXT.P2 DIR.P2 FIFO.P2 small --json BIG.P2");
    EXPECT_EQ(status, 2) << calls;  // the directory, the FIFO and the text file

    // Follow each descriptor from its open to its close. A name is opened
    // for no access first (O_PATH), and only a regular file is opened again
    // through that descriptor, as the file of /proc/self/fd that it is.
    const std::regex open_call(R"re(openat\(AT_FDCWD, "([^"]*)", ([A-Z_|]+)(, \d+)?\)\s+= (-?\d+))re");
    const std::regex reopen_call(R"re(openat\((\d+), "(\d+)", ([A-Z_|]+)\)\s+= (-?\d+))re");
    const std::regex fd_call(R"re((\w+)\((\d+)(, .*)?\)\s+= (-?\d+))re");
    const std::regex read_size(R"re(, (\d+)\)\s+= )re");
    std::map<int, std::string> open_files, looked_at;
    std::map<std::string, int> reads_of, opens_of, looks_of;
    std::string descriptors;  // the descriptor of /proc/self/fd
    std::istringstream in(calls);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, open_call)) {
            const std::string name = m[1], flags = m[2];
            const int fd = std::stoi(m[4]);
            if (name == "/proc/self/fd") descriptors = m[4];
            if (name.find(".P2") == std::string::npos && name.find("small") == std::string::npos) continue;
            // No open by a name but the one that opens nothing.
            EXPECT_NE(flags.find("O_PATH"), std::string::npos) << line;
            ++looks_of[name];
            if (fd >= 0) looked_at[fd] = name;
            continue;
        }
        if (std::regex_search(line, m, reopen_call) && m[1] == descriptors &&
            looked_at.count(std::stoi(m[2])) != 0) {
            const std::string name = looked_at[std::stoi(m[2])], flags = m[3];
            const int fd = std::stoi(m[4]);
            ++opens_of[name];
            EXPECT_NE(flags.find("O_RDONLY"), std::string::npos) << line;
            EXPECT_NE(flags.find("O_NONBLOCK"), std::string::npos) << line;
            for (const char* writing : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND"})
                EXPECT_EQ(flags.find(writing), std::string::npos) << line;
            if (fd >= 0) open_files[fd] = name;
            continue;
        }
        if (!std::regex_search(line, m, fd_call)) continue;
        const std::string call = m[1];
        const int fd = std::stoi(m[2]);
        if (call == "write" || call == "writev" || call == "pwrite64") {
            EXPECT_TRUE(fd == 1 || fd == 2) << line;
        }
        if (looked_at.count(fd) != 0) {
            // A descriptor that opens nothing: asked its kind, then closed.
            EXPECT_TRUE(call == "newfstatat" || call == "fstat" || call == "close") << line;
            if (call == "close") looked_at.erase(fd);
            continue;
        }
        if (open_files.count(fd) == 0) continue;
        const std::string& name = open_files[fd];
        if (call == "read") {
            ++reads_of[name];
            std::smatch size;
            ASSERT_TRUE(std::regex_search(line, size, read_size)) << line;
            EXPECT_LE(std::stoi(size[1]), 120) << line;
        } else if (call == "close") {
            open_files.erase(fd);
        } else {
            // Nothing but the look at its kind and date: no seek, no other read.
            EXPECT_TRUE(call == "fstat" || call == "newfstatat") << line;
        }
    }
    EXPECT_FALSE(descriptors.empty()) << calls;
    EXPECT_EQ(open_files.size(), 0u) << calls;
    EXPECT_EQ(looked_at.size(), 0u) << calls;
    EXPECT_EQ(reads_of, (std::map<std::string, int>{{"BIG.P2", 2}, {"SMALL.P2", 2}, {"TEXT.P2", 1}}))
        << calls;
    // "small" is found as SMALL.P2 by tvsl's rule; the directory and the
    // FIFO are looked at and never opened.
    EXPECT_EQ(opens_of.count("DIR.P2"), 0u) << calls;
    EXPECT_EQ(opens_of.count("FIFO.P2"), 0u) << calls;
    for (const char* name : {"DIR.P2", "FIFO.P2"}) EXPECT_EQ(looks_of[name], 1) << name;
}

// The walk opens each directory as a directory, without waiting, and
// everything below it relative to the directory's descriptor, never
// through a link; each file is opened for no access first (O_PATH) and
// opened for reading through that descriptor alone; of the other entries
// only the regular .P2 files are opened.
TEST_F(info_syscall_test, the_walk_opens_directories_as_such_and_no_entry_it_passes_over) {
    write("tree/a.P2", make_pic2({}));
    write("tree/notes.txt", make_pic2({}));
    write("tree/sub/b.p2", make_pic2({}));
    write("outside.P2", make_pic2({}));
    ASSERT_EQ(mkfifo(path("tree/fifo.P2").c_str(), 0644), 0);
    std::filesystem::create_symlink("..", path("tree/sub/up"));
    std::filesystem::create_symlink("../outside.P2", path("tree/link.P2"));
    const std::string calls = trace("-r tree");
    EXPECT_EQ(status, 0) << calls;
    const std::regex open_call(R"re(openat\((AT_FDCWD|\d+), "([^"]*)", ([A-Z_|]+)(, \d+)?\)\s+= (-?\d+))re");
    // The directory each descriptor holds, so that a name relative to it
    // can be shown whole.
    std::map<std::string, std::string> directories = {{"AT_FDCWD", ""}};
    std::map<std::string, std::string> looked;  // the O_PATH descriptors
    std::string descriptors = "none";           // of /proc/self/fd
    std::string opened;
    std::istringstream in(calls);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, open_call)) continue;
        const std::string at = m[1], name = m[2];
        if (name == "/proc/self/fd") descriptors = m[5];
        std::string whole;
        if (at == descriptors && looked.count(name) != 0) {
            // A file looked at is opened again through that descriptor.
            whole = looked[name] + " (again)";
        } else {
            if (directories.count(at) == 0 || (at == "AT_FDCWD" && name != "tree")) continue;
            // One entry of the directory held, never a path through others;
            // a file is opened for no access first, which opens nothing.
            if (at != "AT_FDCWD") {
                EXPECT_EQ(name.find('/'), std::string::npos) << line;
            }
            whole = directories[at] + (at == "AT_FDCWD" ? "" : "/") + name;
            if (m[3].str().find("O_DIRECTORY") != std::string::npos) directories[m[5]] = whole;
            if (m[3].str().find("O_PATH") != std::string::npos) looked[m[5]] = whole;
        }
        // The flags in alphabetical order, whatever order strace prints them in.
        std::set<std::string> flags;
        std::istringstream named(m[3].str());
        for (std::string flag; std::getline(named, flag, '|');) flags.insert(flag);
        opened += whole;
        for (const std::string& flag : flags) opened += " " + flag;
        opened += "\n";
    }
    const std::string file_flags = " O_CLOEXEC O_NOFOLLOW O_PATH O_RDONLY\n";
    const std::string again_flags = " (again) O_CLOEXEC O_NOCTTY O_NONBLOCK O_RDONLY\n";
    EXPECT_EQ(opened, "tree O_CLOEXEC O_DIRECTORY O_NOCTTY O_NONBLOCK O_RDONLY\n"
                      "tree/a.P2" + file_flags + "tree/a.P2" + again_flags +
                      "tree/sub O_CLOEXEC O_DIRECTORY O_NOCTTY O_NOFOLLOW O_NONBLOCK O_RDONLY\n"
                      "tree/sub/b.p2" + file_flags + "tree/sub/b.p2" + again_flags)
        << calls;
}

}  // namespace
}  // namespace tvsl_test
