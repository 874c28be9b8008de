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

    // Follow each descriptor from its open to its close.
    const std::regex open_call(R"re(openat\(AT_FDCWD, "([^"]*)", ([A-Z_|]+)(, \d+)?\)\s+= (-?\d+))re");
    const std::regex fd_call(R"re((\w+)\((\d+)(, .*)?\)\s+= (-?\d+))re");
    const std::regex read_size(R"re(, (\d+)\)\s+= )re");
    std::map<int, std::string> open_files;
    std::map<std::string, int> reads_of, opens_of;
    std::istringstream in(calls);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, open_call)) {
            const std::string name = m[1], flags = m[2];
            const int fd = std::stoi(m[4]);
            if (name.find(".P2") == std::string::npos && name.find("small") == std::string::npos) continue;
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
    EXPECT_EQ(open_files.size(), 0u) << calls;
    EXPECT_EQ(reads_of, (std::map<std::string, int>{{"BIG.P2", 2}, {"SMALL.P2", 2}, {"TEXT.P2", 1}}))
        << calls;
    // "small" is found as SMALL.P2 by tvsl's rule; the directory and the
    // FIFO are looked at and never opened.
    EXPECT_EQ(opens_of.count("DIR.P2"), 0u) << calls;
    EXPECT_EQ(opens_of.count("FIFO.P2"), 0u) << calls;
    for (const char* name : {"DIR.P2", "FIFO.P2"})
        EXPECT_NE(calls.find(std::string("newfstatat(AT_FDCWD, \"") + name + "\""), std::string::npos) << name;
}

// The walk opens each directory as a directory, without waiting, and
// everything below it relative to the directory's descriptor, never
// through a link, each entry looked at before it is opened; of the other
// entries only the regular .P2 files are opened.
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
    const std::regex look_call(R"re(newfstatat\((\d+), "([^"]+)", .*AT_SYMLINK_NOFOLLOW\))re");
    // The directory each descriptor holds, so that a name relative to it
    // can be shown whole.
    std::map<std::string, std::string> directories = {{"AT_FDCWD", ""}};
    std::set<std::string> looked_at;
    std::string opened;
    std::istringstream in(calls);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, look_call)) {
            looked_at.insert(m[1].str() + " " + m[2].str());
            continue;
        }
        if (!std::regex_search(line, m, open_call) || directories.count(m[1]) == 0) continue;
        const std::string at = m[1], name = m[2];
        if (at == "AT_FDCWD" && name != "tree") continue;
        if (at != "AT_FDCWD") {
            // One entry of the directory held, never a path through others.
            EXPECT_EQ(name.find('/'), std::string::npos) << line;
            if (m[3].str().find("O_DIRECTORY") == std::string::npos) {
                EXPECT_EQ(looked_at.count(at + " " + name), 1u) << "opened before it was looked at: " << line;
            }
        }
        const std::string whole = directories[at] + (at == "AT_FDCWD" ? "" : "/") + name;
        if (m[3].str().find("O_DIRECTORY") != std::string::npos) directories[m[5]] = whole;
        // The flags in alphabetical order, whatever order strace prints them in.
        std::set<std::string> flags;
        std::istringstream named(m[3].str());
        for (std::string flag; std::getline(named, flag, '|');) flags.insert(flag);
        opened += whole;
        for (const std::string& flag : flags) opened += " " + flag;
        opened += "\n";
    }
    const std::string file_flags = " O_CLOEXEC O_NOCTTY O_NOFOLLOW O_NONBLOCK O_RDONLY\n";
    EXPECT_EQ(opened, "tree O_CLOEXEC O_DIRECTORY O_NOCTTY O_NONBLOCK O_RDONLY\n"
                      "tree/a.P2" + file_flags +
                      "tree/sub O_CLOEXEC O_DIRECTORY O_NOCTTY O_NOFOLLOW O_NONBLOCK O_RDONLY\n"
                      "tree/sub/b.p2" + file_flags)
        << calls;
}

}  // namespace
}  // namespace tvsl_test
