#include "header/p2_walk.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A tree in a fresh temporary directory, removed again at the end.
class walk_tree : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "p2_walk_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        top = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(top, ignored))
            if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, ignored);
        fs::remove_all(top, ignored);
    }

    // A file, with the directories it is in.
    void file(const std::string& name) const {
        fs::create_directories(fs::path(top + "/" + name).parent_path());
        std::ofstream(top + "/" + name) << "P2DT";
    }
    void directory(const std::string& name) const { fs::create_directories(top + "/" + name); }
    void link(const std::string& name, const std::string& target) const { fs::create_symlink(target, top + "/" + name); }

    // Every visit, one a line: the name below `top`, and why for a directory
    // that could not be read.
    std::string walked(const std::string& given, bool recursive = true) const {
        std::string lines;
        walk_p2_files(given, recursive, [&](const std::string& name, const file_place&, const char* why) {
            if (name.starts_with(top)) {
                lines += '~';
                lines.append(name, top.size());
            } else {
                lines += name;
            }
            if (why != nullptr) lines += std::string(" : ") + why;
            lines += "\n";
        });
        return lines;
    }

    std::string top;
};

TEST(has_p2_extension, ends_in_p2_in_any_case) {
    for (const char* yes : {"a.P2", "a.p2", "name.with.dots.P2", "x.tar.p2", ".P2", "dir/A.P2"})
        EXPECT_TRUE(has_p2_extension(yes)) << yes;
    for (const char* no : {"a.P2.bak", "aP2", "a.P22", "a.P", "P2", "a.Q2", "a.P2 ", ""})
        EXPECT_FALSE(has_p2_extension(no)) << no;
}

TEST_F(walk_tree, visits_only_regular_p2_files_depth_first_in_byte_order) {
    for (const char* name : {"a.P2", "x.p2", "X.P2", "x.P2.bak", "name.with.dots.P2", "notes.txt", "P2", ".hidden.P2",
                             "dir.P2/inner.P2", "sub/m.P2", "sub/deep/z.P2", "sub/deep/z.P2.old", "B/b.p2"})
        file(name);
    directory("empty");
    link("link.P2", "a.P2");          // a link to a regular file is no file of the walk
    link("dangling.P2", "nowhere");
    link("loop", ".");                // links to directories are never followed
    link("sub/up", "..");
    link("sub/deep/top.P2", "../..");
    ASSERT_EQ(mkfifo((top + "/fifo.P2").c_str(), 0644), 0);  // no regular file, whatever its name

    EXPECT_EQ(walked(top),
              "~/.hidden.P2\n"
              "~/B/b.p2\n"
              "~/X.P2\n"
              "~/a.P2\n"
              "~/dir.P2/inner.P2\n"
              "~/name.with.dots.P2\n"
              "~/sub/deep/z.P2\n"
              "~/sub/m.P2\n"
              "~/x.p2\n");
    // A name that ends in a separator gets no second one; a link given by
    // name is followed.
    EXPECT_EQ(walked(top + "/sub/"), "~/sub/deep/z.P2\n~/sub/m.P2\n");
    EXPECT_EQ(walked(top + "/loop/sub"), "~/loop/sub/deep/z.P2\n~/loop/sub/m.P2\n");
}

TEST_F(walk_tree, a_name_that_is_no_directory_or_no_walk_is_visited_as_given) {
    file("dir.P2/inner.P2");
    file("plain.txt");
    ASSERT_EQ(mkfifo((top + "/fifo").c_str(), 0644), 0);
    // The FIFO is not opened for the look, so the walk does not wait for a writer.
    for (const char* name : {"/plain.txt", "/missing", "/fifo", "/plain.txt/below"})
        EXPECT_EQ(walked(top + name), std::string("~") + name + "\n") << name;
    EXPECT_EQ(walked(top + "/dir.P2", false), "~/dir.P2\n");
    EXPECT_EQ(walked("", false), "\n");
}

// Permissions do not hold back root: then the walk runs in a child process
// as nobody.
std::string walked_unprivileged(const std::function<std::string()>& walk) {
    if (geteuid() != 0) return walk();
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
        const std::string lines = walk();
        const bool written = write(out[1], lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
        _exit(written ? 0 : 1);
    }
    close(out[1]);
    std::string lines;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) lines.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = -1;
    waitpid(child, &status, 0);
    return status == 0 ? lines : "the walk as nobody failed";
}

TEST_F(walk_tree, a_directory_that_cannot_be_read_is_visited_with_why_and_the_walk_goes_on) {
    file("a.P2");
    file("locked/hidden.P2");
    file("z.P2");
    fs::permissions(top, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(top + "/locked", fs::perms::none);
    EXPECT_EQ(walked_unprivileged([&] { return walked(top); }), "~/a.P2\n~/locked : permission denied\n~/z.P2\n");
    EXPECT_EQ(walked_unprivileged([&] { return walked(top + "/locked"); }), "~/locked : permission denied\n");
}

// What a visit's place opens: the first bytes of the file there, or why
// it could not be opened.
std::string opened_at(const file_place& place) {
    int fd = -1;
    std::int64_t mtime = 0;
    const look_open result = host_open_regular_read(place, fd, mtime);
    if (result != look_open::opened) return open_failure_text(result);
    char bytes[64];
    const long got = host_read(fd, bytes, sizeof bytes);
    host_close(fd);
    return got < 0 ? "unread" : std::string(bytes, static_cast<std::size_t>(got));
}

// The entries of a directory are taken when it is reached, and a directory
// listed as one that is a link by then is not gone through.
TEST_F(walk_tree, a_directory_swapped_for_a_link_during_the_walk_is_not_followed) {
    file("a.P2");
    file("b/in.P2");
    file("outside/secret.P2");
    const std::string lines = [&] {
        std::string seen;
        walk_p2_files(top, true, [&](const std::string& name, const file_place&, const char* why) {
            seen += name.substr(top.size()) + (why != nullptr ? std::string(" : ") + why : "") + "\n";
            if (name == top + "/a.P2") {
                fs::remove_all(top + "/b");
                link("b", "outside");
            }
        });
        return seen;
    }();
    EXPECT_EQ(lines, "/a.P2\n/b : cannot be read: Not a directory\n/outside/secret.P2\n");
}

// Each place is the entry of the directory the walk holds open: once the
// walk is in a directory, a swap of that directory, or of any above it,
// for a link leads none of its opens elsewhere, and an entry swapped for a
// link is no file.
TEST_F(walk_tree, a_place_is_opened_in_the_directory_held_whatever_its_name_leads_to_by_then) {
    directory("t/sub");
    directory("outside/sub");
    for (const char* name : {"t/sub/1.P2", "t/sub/2.P2", "t/sub/3.P2", "outside/sub/1.P2", "outside/sub/2.P2",
                             "outside/sub/3.P2", "outside/x.P2"})
        std::ofstream(top + "/" + name) << name;
    std::string seen;
    walk_p2_files(top + "/t", true, [&](const std::string& name, const file_place& place, const char* why) {
        ASSERT_EQ(why, nullptr);
        EXPECT_NE(place.directory, host_working_directory);
        seen += name.substr(top.size()) + " = " + opened_at(place) + "\n";
        if (name.ends_with("/1.P2")) {
            // The directory walked, and the one above it, now lead outside.
            fs::rename(top + "/t", top + "/t.old");
            link("t", "outside");
            fs::rename(top + "/t.old/sub", top + "/t.old/sub.old");
            fs::create_directory_symlink(top + "/outside/sub", top + "/t.old/sub");
            // And a file of it is a link to an outside file.
            fs::remove(top + "/t.old/sub.old/3.P2");
            fs::create_symlink(top + "/outside/x.P2", top + "/t.old/sub.old/3.P2");
        }
    });
    EXPECT_EQ(seen,
              "/t/sub/1.P2 = t/sub/1.P2\n"
              "/t/sub/2.P2 = t/sub/2.P2\n"
              "/t/sub/3.P2 = not a regular file\n");
}

// A directory listed and gone, or no directory any more, by the time the
// walk opens it says what the system said of it.
TEST_F(walk_tree, a_directory_gone_or_changed_before_it_is_opened_says_why) {
    struct change {
        const char* what;
        std::function<void(const std::string& b)> make;
        std::string why;
    };
    const std::vector<change> changes = {
        {"removed", [](const std::string& b) { fs::remove_all(b); }, "cannot be read: No such file or directory"},
        {"a file now",
         [](const std::string& b) {
             fs::remove_all(b);
             std::ofstream(b) << "P2DT";
         },
         "cannot be read: Not a directory"},
    };
    for (const change& c : changes) {
        fs::remove_all(top + "/b");
        file("a.P2");
        file("b/in.P2");
        file("c.P2");
        std::string seen;
        walk_p2_files(top, true, [&](const std::string& name, const file_place&, const char* why) {
            seen += name.substr(top.size()) + (why != nullptr ? std::string(" : ") + why : "") + "\n";
            if (name == top + "/a.P2") c.make(top + "/b");
        });
        EXPECT_EQ(seen, "/a.P2\n/b : " + c.why + "\n/c.P2\n") << c.what;
    }
}

// The test process's own limit of open files lowered to a few more than it
// holds now, and put back at the end.
class few_open_files {
public:
    explicit few_open_files(int more) {
        getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowest_free = open("/dev/null", O_RDONLY | O_CLOEXEC);
        close(lowest_free);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(lowest_free + more);
        lowered_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~few_open_files() { setrlimit(RLIMIT_NOFILE, &saved_); }
    bool lowered() const { return lowered_; }

private:
    rlimit saved_{};
    bool lowered_ = false;
};

std::string repeated(const std::string& part, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += part;
    return all;
}

// A directory with nothing more to come is let go once the one below it is
// open: a chain far deeper than the open files allowed is walked whole.
TEST_F(walk_tree, a_chain_of_directories_deeper_than_the_open_files_allowed_is_walked) {
    const std::string chain = repeated("/d", 64);
    file(chain.substr(1) + "/bottom.P2");
    const few_open_files limit(8);
    ASSERT_TRUE(limit.lowered());
    EXPECT_EQ(walked(top), "~" + chain + "/bottom.P2\n");
}

// A directory with more to come stays open while the walk is below it. When
// the open files run out, the directory that could not be opened or listed
// says so, and the walk goes on beside it and above it.
TEST_F(walk_tree, a_directory_beyond_the_open_files_allowed_says_so_and_the_walk_goes_on) {
    constexpr int depth = 64;
    for (int level = 0; level <= depth; ++level) file(repeated("a/", level) + "z.P2");
    std::string lines;
    {
        const few_open_files limit(8);
        ASSERT_TRUE(limit.lowered());
        lines = walked(top);
    }
    // The first line is the directory where the open files ran out, m levels
    // down; then the files of the levels above it, the deepest first.
    const std::string failure = " : cannot be read: Too many open files\n";
    const std::size_t end = lines.find(failure);
    ASSERT_NE(end, std::string::npos) << lines;
    const int m = static_cast<int>((end - 1) / 2);
    ASSERT_LT(m, depth);
    std::string expected = '~' + repeated("/a", m);
    expected += failure;
    for (int level = m - 1; level >= 0; --level) {
        expected += '~';
        expected += repeated("/a", level);
        expected += "/z.P2\n";
    }
    EXPECT_EQ(lines, expected);
}

}  // namespace
