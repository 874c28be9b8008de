// How the programs open a file against someone who changes the tree while
// they run: a FIFO or a device exchanged with the file between the look
// and the open is never opened for reading or writing; a link planted on
// the way of a table's or an undo log's name after it was written is never
// followed; and a tree deeper than the longest path the system takes goes
// out to a log or a table and back in.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "tests/support.hpp"

namespace tvsl_test {
namespace {

// A child that exchanges two names of one directory as fast as it can,
// until it is stopped.
class exchanger {
public:
    exchanger(const std::string& a, const std::string& b) {
        pid = fork();
        if (pid == 0) {
            for (;;) renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
        }
    }
    ~exchanger() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = -1;
};

// A writer that waits in its open of a FIFO (by a name of its own that no
// exchange touches) for a reader, and counts each reader that came: an
// open of the FIFO for reading, or for reading and writing, lets it on;
// an open for no access does not.
class fifo_writer {
public:
    explicit fifo_writer(const std::string& fifo) {
        int counted[2];
        if (pipe(counted) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(counted[0]);
            for (;;) {
                const int fd = open(fifo.c_str(), O_WRONLY);
                if (fd >= 0) {
                    (void)!::write(counted[1], "x", 1);
                    close(fd);
                }
            }
        }
        close(counted[1]);
        readers = counted[0];
    }
    // The readers that came so far.
    std::size_t stop() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        std::size_t count = 0;
        char byte;
        while (readers >= 0 && ::read(readers, &byte, 1) == 1) ++count;
        return count;
    }
    ~fifo_writer() {
        stop();
        if (readers >= 0) close(readers);
    }
    pid_t pid = -1;
    int readers = -1;
};

class open_swap_test : public tool_dir {
protected:
    void SetUp() override {
        tool_dir::SetUp();
        if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    }

    // The opens of one traced run (strace -y: each descriptor with the
    // name it has by the time strace asks, which an exchange may have
    // changed), in a session of its own, without a controlling terminal.
    std::vector<std::string> traced_opens(const std::string& program, const std::string& args) {
        const std::string command = "cd " + dir +
                                    " && env -i LC_ALL=C TZ=UTC ASAN_OPTIONS=detect_leaks=0 timeout 20 setsid -w strace -qq -f "
                                    "-y -e trace=open,openat,openat2 -o trace.txt " +
                                    program + " " + args + " >/dev/null 2>>err.txt </dev/null";
        EXPECT_EQ(std::system(command.c_str()) & 0x7f, 0);
        std::vector<std::string> opens;
        std::istringstream in(read("trace.txt"));
        for (std::string line; std::getline(in, line);) opens.push_back(line.substr(line.find_first_not_of("0123456789 ")));
        return opens;
    }

    // Runs each program many times, on a walk and on a name given, while
    // the regular file and `other` change places; every open of the run is
    // handed to `check`.
    template <typename check_open>
    void run_while_exchanged(const std::string& other, const check_open& check) {
        write("tree/A.P2", make_pic2({}));
        const exchanger swapping(path("tree/A.P2"), path("tree/" + other));
        struct traced_run {
            std::string program;
            std::string args;
        };
        const std::vector<traced_run> runs = {
            {TVSL_SET_BINARY, "--wait 0 --aspect 4:3 -r tree"},
            {TVSL_SET_BINARY, "--wait 0 --aspect 13:9 tree/A.P2"},
            {TVSL_INFO_BINARY, "-r tree"},
            {TVSL_INFO_BINARY, "tree/A.P2"},
        };
        for (int round = 0; round < 25; ++round) {
            for (const traced_run& r : runs) {
                for (const std::string& open : traced_opens(r.program, r.args)) check(r.args, open);
            }
        }
        // Only the file is ever read: no "not a Pic2 file" from what stood
        // in its place. And the exchange was met, as no regular file.
        const std::string said = read("err.txt");
        EXPECT_EQ(said.find("not a Pic2 file"), std::string::npos) << said;
        EXPECT_NE(said.find("not a regular file"), std::string::npos) << said;
    }
};

// An open that asks for reading or writing, not one for no access.
bool opens_for_access(const std::string& call) {
    return call.starts_with("open") && call.find("O_PATH") == std::string::npos && call.find(") = -1") == std::string::npos;
}

TEST_F(open_swap_test, a_fifo_exchanged_with_the_file_is_never_opened_for_reading_or_writing) {
    std::filesystem::create_directories(path("tree"));
    ASSERT_EQ(mkfifo(path("tree/F.P2").c_str(), 0644), 0);
    // The writer waits on the FIFO by a name outside the tree.
    ASSERT_EQ(link(path("tree/F.P2").c_str(), path("fifo").c_str()), 0);
    fifo_writer writer(path("fifo"));
    run_while_exchanged("F.P2", [&](const std::string& args, const std::string& open) {
        // Each reader or writer of the run is opened through a descriptor of
        // its own that it looked at, never by a name that could be swapped.
        if (opens_for_access(open) && open.find("\"tree/") == std::string::npos &&
            open.find("/tree/") != std::string::npos) {
            EXPECT_TRUE(std::regex_search(open, std::regex("^openat\\(\\d+</proc/\\d+/fd>, \"\\d+\""))) << args << ": " << open;
        }
        EXPECT_FALSE(opens_for_access(open) && std::regex_search(open, std::regex("openat\\(AT_FDCWD[^,]*, \"tree/")))
            << args << ": " << open;
    });
    EXPECT_EQ(writer.stop(), 0u) << "the FIFO was opened for reading or writing";
}

// A device node of the controlling terminal: its driver's open fails with
// ENXIO in a run that has no controlling terminal, so every open that
// reaches the driver shows in the trace, whatever name strace gives it.
TEST_F(open_swap_test, a_device_exchanged_with_the_file_is_never_opened_for_reading_or_writing) {
    if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    if (std::system("command -v setsid >/dev/null 2>&1") != 0) GTEST_SKIP() << "setsid is not installed";
    std::filesystem::create_directories(path("tree"));
    if (mknod(path("tree/N.P2").c_str(), S_IFCHR | 0666, makedev(5, 0)) != 0)
        GTEST_SKIP() << "this file system takes no device node";
    run_while_exchanged("N.P2", [&](const std::string& args, const std::string& open) {
        if (open.find("O_PATH") != std::string::npos) return;
        EXPECT_EQ(open.find("ENXIO"), std::string::npos) << args << ": " << open;
        EXPECT_EQ(open.find("\"tree/"), std::string::npos) << args << ": " << open;
    });
}

// Where /proc/self/fd is not the proc file system's (a chroot's own
// folder, here a tmpfs over /proc in a mount namespace of the run's own,
// with files under descriptors' numbers), nothing is opened through it: the
// name is opened again, and the file named is the one edited.
TEST_F(open_swap_test, without_the_proc_file_system_the_name_is_opened_again_and_checked) {
    if (geteuid() != 0) GTEST_SKIP() << "a mount namespace of its own needs root";
    if (std::system("unshare -m --propagation private true 2>/dev/null") != 0)
        GTEST_SKIP() << "no mount namespace can be made here";
    write("A.P2", make_pic2({}));
    header_fields other;
    other.title = "decoy";
    write("decoy.P2", make_pic2(other));
    const std::string command =
        "cd " + dir +
        " && unshare -m --propagation private sh -c 'mount -t tmpfs tmpfs /proc && mkdir -p /proc/self/fd && "
        "for n in 3 4 5 6 7 8 9; do cp decoy.P2 /proc/self/fd/$n; done && "
        "env -i LC_ALL=C TZ=UTC ASAN_OPTIONS=detect_leaks=0 " TVSL_SET_BINARY
        " --title edited A.P2 >out.txt 2>err.txt; echo $? >status.txt; "
        "for n in 3 4 5 6 7 8 9; do cmp -s decoy.P2 /proc/self/fd/$n || echo $n; done >decoys.txt'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    if (read("err.txt").find("Sanitizer") != std::string::npos)
        GTEST_SKIP() << "the sanitizers' runtime does not work without /proc";
    EXPECT_EQ(read("err.txt"), "");
    EXPECT_EQ(read("out.txt"), "tvsl-set: 1 file edited\n");
    EXPECT_EQ(read("status.txt"), "0\n");
    EXPECT_EQ(read("decoys.txt"), "");
    header_fields edited;
    edited.title = "edited";
    EXPECT_EQ(read("A.P2"), make_pic2(edited));
}

// A file's state: its bytes and its date to the nanosecond.
struct file_state {
    bytes content;
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    bool operator==(const file_state&) const = default;
};

file_state state_at(int directory, const std::string& name) {
    file_state s;
    struct stat st {};
    const int fd = openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return s;
    char chunk[4096];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) s.content.append(chunk, static_cast<std::size_t>(n));
    fstat(fd, &st);
    close(fd);
    s.seconds = st.st_mtim.tv_sec;
    s.nanoseconds = st.st_mtim.tv_nsec;
    return s;
}

file_state state_of(const std::string& name) { return state_at(AT_FDCWD, name); }

class record_link_test : public tool_dir {
protected:
    run_result set(const std::vector<std::string>& args) const {
        run_options o;
        o.program = TVSL_SET_BINARY;
        o.args = args;
        return run(o);
    }
    run_result info(const std::vector<std::string>& args) const {
        run_options o;
        o.program = TVSL_INFO_BINARY;
        o.args = args;
        return run(o);
    }
    void put(const std::string& name, const std::string& title, std::int64_t seconds) const {
        header_fields fields;
        fields.title = title;
        write(name, make_pic2(fields));
        set_mtime(name, seconds);
    }
};

// A table written by tvsl-info, then a directory of the tree and a file of
// it swapped for links to files outside: the files outside stay as they
// were, those records alone fail, and the others are edited.
TEST_F(record_link_test, a_link_planted_after_a_table_was_made_is_not_followed) {
    for (const char* name : {"tree/a.P2", "tree/x/b.P2", "tree/y/c.P2"}) put(name, "new", 1000000000);
    const run_result table = info({"--csv", "-r", "tree"});
    ASSERT_EQ(table.status, 0) << table.err;
    write("t.csv", table.out);
    for (const char* name : {"tree/a.P2", "tree/x/b.P2", "tree/y/c.P2", "outside/b.P2", "outside/c.P2"})
        put(name, "old", 1000000000);
    std::filesystem::remove_all(path("tree/x"));
    std::filesystem::create_directory_symlink("../outside", path("tree/x"));
    std::filesystem::remove(path("tree/y/c.P2"));
    std::filesystem::create_symlink("../../outside/c.P2", path("tree/y/c.P2"));
    const file_state outside_b = state_of(path("outside/b.P2"));
    const file_state outside_c = state_of(path("outside/c.P2"));
    const file_state before_a = state_of(path("tree/a.P2"));

    const run_result r = set({"--from", "t.csv"});
    EXPECT_EQ(r.err,
              "tvsl-set: tree/x/b.P2: leads through a link: left alone\n"
              "tvsl-set: tree/y/c.P2: leads through a link: left alone\n");
    EXPECT_EQ(r.out, "tvsl-set: 1 file edited, 2 failed\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(state_of(path("outside/b.P2")), outside_b);
    EXPECT_EQ(state_of(path("outside/c.P2")), outside_c);
    header_fields edited;
    edited.title = "new";
    EXPECT_EQ(state_of(path("tree/a.P2")).content, make_pic2(edited));
    EXPECT_NE(state_of(path("tree/a.P2")), before_a);
}

// The same of an undo log's names: a directory of the run moved away and
// a link to it put in its place leads to the very file the run edited,
// and still is not followed; the files beside it are undone.
TEST_F(record_link_test, a_link_planted_after_a_logged_run_is_not_followed_by_its_undo) {
    for (const char* name : {"tree/a.P2", "tree/x/b.P2"}) put(name, "old", 1000000000);
    const file_state a = state_of(path("tree/a.P2"));
    const run_result logged = set({"--undo-log", "undo.log", "--title", "new", "-r", "tree"});
    ASSERT_EQ(logged.status, 0) << logged.err;
    std::filesystem::create_directory(path("moved"));
    std::filesystem::rename(path("tree/x"), path("moved/x"));
    std::filesystem::create_directory_symlink("../moved/x", path("tree/x"));
    const file_state edited_b = state_of(path("moved/x/b.P2"));

    const run_result r = set({"--undo", "undo.log"});
    EXPECT_EQ(r.err, "tvsl-set: tree/x/b.P2: leads through a link: left alone\n");
    EXPECT_EQ(r.out, "tvsl-set: 1 file undone, 1 failed\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(state_of(path("moved/x/b.P2")), edited_b);
    EXPECT_EQ(state_of(path("tree/a.P2")), a);
}

// A tree whose names are longer than the longest path the system takes,
// made and read through descriptors, one directory a level.
class deep_tree_test : public record_link_test {
protected:
    static constexpr int levels = 24;
    static std::string level_name(int level) { return std::string(200, static_cast<char>('a' + level % 26)); }

    // The descriptor of the directory `depth` levels below tree/.
    int open_level(int depth) const {
        int fd = open(path("tree").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 0; level < depth && fd >= 0; ++level) {
            const int below = openat(fd, level_name(level).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            close(fd);
            fd = below;
        }
        return fd;
    }
    void make_tree() const {
        std::filesystem::create_directory(path("tree"));
        for (int level = 0; level < levels; ++level) {
            const int fd = open_level(level);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(mkdirat(fd, level_name(level).c_str(), 0755), 0);
            close(fd);
        }
        header_fields fields;
        fields.title = "deep";
        const bytes content = make_pic2(fields);
        for (const int depth : {0, levels / 2, levels}) {
            const int fd = open_level(depth);
            ASSERT_GE(fd, 0);
            const int file = openat(fd, "pic.P2", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            ASSERT_GE(file, 0);
            ASSERT_EQ(::write(file, content.data(), content.size()), static_cast<ssize_t>(content.size()));
            const struct timespec dates[2] = {{0, UTIME_OMIT}, {1000000000 + depth, 123456789}};
            futimens(file, dates);
            close(file);
            close(fd);
        }
    }
    std::vector<file_state> states() const {
        std::vector<file_state> found;
        for (const int depth : {0, levels / 2, levels}) {
            const int fd = open_level(depth);
            found.push_back(state_at(fd, "pic.P2"));
            close(fd);
        }
        return found;
    }
    // remove_all goes by whole paths, which this tree is too deep for.
    static void remove_below(int directory) {
        const int listing = dup(directory);
        DIR* d = fdopendir(listing);
        if (d == nullptr) return;
        while (const dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            const int below = openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (below >= 0) {
                remove_below(below);
                close(below);
                unlinkat(directory, name.c_str(), AT_REMOVEDIR);
            } else {
                unlinkat(directory, name.c_str(), 0);
            }
        }
        closedir(d);
    }
    void TearDown() override {
        const int top = open(path("tree").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (top >= 0) {
            remove_below(top);
            close(top);
        }
        record_link_test::TearDown();
    }
};

TEST_F(deep_tree_test, a_tree_deeper_than_a_path_goes_out_to_a_log_and_a_table_and_back_in) {
    make_tree();
    std::string deepest = "tree";
    for (int level = 0; level < levels; ++level) deepest += "/" + level_name(level);
    deepest += "/pic.P2";
    ASSERT_GT(deepest.size(), static_cast<std::size_t>(PATH_MAX));
    const std::vector<file_state> made = states();

    // A logged batch, and its undo: every byte and date back.
    const run_result logged = set({"--undo-log", "undo.log", "--title", "changed", "-r", "tree"});
    EXPECT_EQ(logged.err, "");
    EXPECT_EQ(logged.out, "tvsl-set: 3 files edited\n");
    ASSERT_EQ(logged.status, 0);
    header_fields changed;
    changed.title = "changed";
    for (const file_state& s : states()) EXPECT_EQ(s.content, make_pic2(changed));
    const run_result undone = set({"--undo", "undo.log"});
    EXPECT_EQ(undone.err, "");
    EXPECT_EQ(undone.out, "tvsl-set: 3 files undone\n");
    EXPECT_EQ(undone.status, 0);
    EXPECT_EQ(states(), made);

    // Its table, and the table back in.
    const run_result table = info({"--csv", "-r", "tree"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find(deepest), std::string::npos);
    write("t.csv", table.out);
    ASSERT_EQ(set({"--title", "changed", "-r", "tree"}).status, 0);
    const run_result back = set({"--from", "t.csv"});
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(back.out, "tvsl-set: 3 files edited\n");
    EXPECT_EQ(back.status, 0);
    // The table names each date to the second; the nanoseconds of a date
    // that went elsewhere come back as 0.
    const std::vector<file_state> after = states();
    ASSERT_EQ(after.size(), made.size());
    for (std::size_t k = 0; k < made.size(); ++k) {
        EXPECT_EQ(after[k].content, made[k].content) << k;
        EXPECT_EQ(after[k].seconds, made[k].seconds) << k;
    }
}

}  // namespace
}  // namespace tvsl_test
