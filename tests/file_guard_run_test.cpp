// The file a run writes is the file it read, and only a regular file: runs
// on one file take turns, a file that another program replaced or changed
// while a run waited is left as that program left it, and a FIFO or device
// is never read, written or waited for.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "tests/support.hpp"
#include "tests/terminal.hpp"

namespace tvsl_test {
namespace {

class file_guard_run_test : public tool_dir {};

bytes noon(bytes f) { return with_stamp(f, noon_of(stamp_of(f))); }
bytes aspect_4_3(bytes f) { return with_u16(with_u16(f, 112, 4), 114, 3); }
bytes blank_title(bytes f) { return with_field(f, 32, std::string(30, ' ')); }

const bytes aspect_notice = line("\033[33m》アスペクト比を４：３に設定しました。");
const bytes title_blanked = line("\033[33m》タイトルを空白にしました。");
const bytes title_prompt = line("\033[33m》タイトルを入力して下さい。(最大半角３０文字)") + ">> \033[36m";
const bytes changed = line("\n\033[31mFail : The file has changed.");
const bytes waits = line("Wait : Another program is using the file; waiting until it is done.");

bool still_running(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

TEST_F(file_guard_run_test, concurrent_runs_on_one_file_keep_both_edits) {
    const bytes file = make_pic2({});
    const bytes both = blank_title(aspect_4_3(noon(file)));
    for (int pair = 0; pair < 100; ++pair) {
        write("PIC.P2", file);
        started_run aspect = start(on_pic({"a"}));
        started_run title = start(on_pic({"T"}));
        const run_result a = finish(aspect, "");
        const run_result t = finish(title, "");
        // Each run says it is fine only with its edit in the file; the one
        // that finds the other holding the file says that it waits.
        const bytes start = banner() + file_line("PIC.P2");
        ASSERT_TRUE(a.out == start + aspect_notice + run_end() || a.out == start + waits + aspect_notice + run_end())
            << "pair " << pair << ": " << a.out;
        ASSERT_TRUE(t.out == start + title_blanked + run_end() || t.out == start + waits + title_blanked + run_end())
            << "pair " << pair << ": " << t.out;
        ASSERT_FALSE(a.out.find(waits) != std::string::npos && t.out.find(waits) != std::string::npos) << "pair " << pair;
        ASSERT_EQ(a.status, 0) << "pair " << pair;
        ASSERT_EQ(t.status, 0) << "pair " << pair;
        ASSERT_EQ(read("PIC.P2"), both) << "pair " << pair;
    }
}

TEST_F(file_guard_run_test, a_second_run_waits_until_the_first_has_set_the_date) {
    const bytes file = make_pic2({});
    write("PIC.P2", file);
    started_run typing = start(on_pic({"W"}));
    ASSERT_TRUE(wait_for_output(typing, title_prompt));
    started_run waiting = start(on_pic({"a"}));
    // What it waits on, and that it waits, is shown while it waits.
    ASSERT_TRUE(wait_for_output(waiting, banner() + file_line("PIC.P2") + waits));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(still_running(waiting.pid));
    EXPECT_EQ(read("PIC.P2"), file);
    const run_result first = finish(typing, "typed\n");
    const run_result second = finish(waiting, "");
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(second.out, banner() + file_line("PIC.P2") + waits + aspect_notice + run_end());
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(read("PIC.P2"), aspect_4_3(with_field(noon(file), 32, "typed" + std::string(25, ' '))));
}

// Another program's lock (flock) on the target, or an exclusive one on the
// copy source: the run says in one line that it waits, waits, and finishes
// once the lock goes.
TEST_F(file_guard_run_test, a_run_behind_another_programs_lock_says_it_waits_then_finishes) {
    struct held_case {
        std::string held;
        std::vector<std::string> args;
        bytes notices;
    };
    const std::vector<held_case> cases = {
        {"PIC.P2", {"a"}, aspect_notice},
        {"SRC.P2", {"aC", "SRC"}, line("\033[36m特殊処理：ヘッダ情報") + aspect_notice},
    };
    for (const held_case& c : cases) {
        write("PIC.P2", make_pic2({}));
        write("SRC.P2", make_pic2({}));
        const bytes before = read("PIC.P2");
        // Not inherited by the run, which would then hold the lock itself.
        const int holder = open(path(c.held).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(flock(holder, LOCK_EX), 0);
        started_run waiting = start(on_pic(c.args));
        EXPECT_TRUE(wait_for_output(waiting, banner() + file_line("PIC.P2") + waits)) << c.held;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(still_running(waiting.pid)) << c.held;
        EXPECT_EQ(read("PIC.P2"), before) << c.held;
        close(holder);
        const run_result r = finish(waiting, "");
        EXPECT_EQ(r.out, banner() + file_line("PIC.P2") + waits + c.notices + run_end()) << c.held;
        EXPECT_EQ(r.status, 0) << c.held;
        EXPECT_EQ(read("PIC.P2").substr(112, 4), bytes("\0\x04\0\x03", 4)) << c.held;
    }
}

// Ctrl-C while a run waits for a lock ends it with the terminal as it was
// and the colour reset.
using lock_wait_terminal_test = terminal_test;

TEST_F(lock_wait_terminal_test, ctrl_c_while_waiting_for_a_lock_leaves_the_terminal_as_it_was) {
    write("PIC.P2", make_pic2({}));
    const bytes before = read("PIC.P2");
    const int holder = open(path("PIC.P2").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    start(tool_args({"PIC", "a"}));
    // The terminal shows each line feed as CR LF.
    ASSERT_TRUE(read_until("Wait : Another program is using the file; waiting until it is done.\033[m\r\n"));
    type("\x03");
    EXPECT_EQ(wait_for_exit(), 128 + SIGINT);
    close(holder);
    expect_settings_as_before();
    std::string shown = out;
    for (std::size_t at; (at = shown.find("^C")) != std::string::npos;) shown.erase(at, 2);
    EXPECT_TRUE(shown.ends_with("\033[m\r\n")) << shown;
    EXPECT_EQ(read("PIC.P2"), before);
}

TEST_F(file_guard_run_test, the_target_as_its_own_copy_source_is_copied) {
    const bytes file = make_pic2({});
    write("PIC.P2", file);
    const run_result r = run({"PIC", "C", "PIC"});
    EXPECT_EQ(r.out, banner() + file_line("PIC.P2") + line("\033[36m特殊処理：ヘッダ情報") + run_end());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read("PIC.P2"), noon(file));
}

struct change_row {
    std::string name;
    std::function<void()> change;  // done while the run waits for the typed title
    bool header_changed;                                // otherwise only the image data changed
};

TEST_F(file_guard_run_test, a_file_replaced_or_changed_during_a_prompt_is_left_as_it_is) {
    header_fields other_fields;
    other_fields.title = "saved by another program";
    const bytes other = make_pic2(other_fields, 500);
    const bytes file = make_pic2({}, 300);
    const std::vector<change_row> rows = {
        {"replaced by another Pic2 file",
         [&] {
             write("NEW.P2", other);
             std::filesystem::rename(path("NEW.P2"), path("PIC.P2"));
         },
         true},
        {"replaced by a text file",
         [&] {
             write("other.txt", "just some text\n");
             std::filesystem::rename(path("other.txt"), path("PIC.P2"));
         },
         true},
        {"its title written in place",
         [&] {
             const int fd = open(path("PIC.P2").c_str(), O_WRONLY);
             ASSERT_EQ(pwrite(fd, "new title", 9, 32), 9);
             close(fd);
         },
         true},
        {"cut short in place", [&] { truncate(path("PIC.P2").c_str(), 100); }, true},
        {"its image data written in place",
         [&] {
             const int fd = open(path("PIC.P2").c_str(), O_WRONLY);
             ASSERT_EQ(pwrite(fd, "image", 5, 200), 5);
             close(fd);
         },
         false},
    };
    for (const change_row& row : rows) {
        write("PIC.P2", file);
        started_run r = start(on_pic({"W"}));
        ASSERT_TRUE(wait_for_output(r, title_prompt)) << row.name;
        row.change();
        const bytes left = read("PIC.P2");
        set_mtime("PIC.P2", 1000000000);
        const run_result done = finish(r, "typed\n");
        const bytes before_write = banner() + file_line("PIC.P2") + title_prompt + "\n\033[m\n";
        if (row.header_changed) {
            EXPECT_EQ(done.out, before_write + "\033[m" + changed) << row.name;
            EXPECT_EQ(done.status, 255) << row.name;
            EXPECT_EQ(read("PIC.P2"), left) << row.name;
            EXPECT_EQ(mtime("PIC.P2"), 1000000000) << row.name;
        } else {
            EXPECT_EQ(done.out, before_write + run_end()) << row.name;
            EXPECT_EQ(done.status, 0) << row.name;
            EXPECT_EQ(read("PIC.P2"), with_field(noon(left), 32, "typed" + std::string(25, ' '))) << row.name;
        }
    }
}

// Opens and closes of a file, seen by inotify from the moment it is made.
class open_watch {
public:
    explicit open_watch(const std::string& name) : fd_(inotify_init1(IN_NONBLOCK)) {
        inotify_add_watch(fd_, name.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MODIFY | IN_ACCESS);
    }
    ~open_watch() { close(fd_); }
    // The events since the watch began, as inotify's masks.
    std::vector<std::uint32_t> events() const {
        std::vector<std::uint32_t> masks;
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                masks.push_back(e->mask);
                p += sizeof(inotify_event) + e->len;
            }
        }
        return masks;
    }

private:
    int fd_;
};

struct kind_row {
    std::string name;
    std::vector<std::string> args;
    std::string fifo;     // the FIFO the run meets, if any
    bool writer_present;  // a writer holds the FIFO open, with a whole Pic2 header in it
};

TEST_F(file_guard_run_test, a_fifo_or_device_is_never_read_written_or_waited_for) {
    const bytes target = make_pic2({});
    const std::vector<kind_row> rows = {
        {"a FIFO as the target", {"PIC", "a"}, "PIC.P2", false},
        {"a FIFO with a writer as the target", {"PIC", "a"}, "PIC.P2", true},
        {"a FIFO as the copy source", {"PIC", "aC", "SRC"}, "SRC.P2", false},
        {"a FIFO with a writer as the copy source", {"PIC", "aC", "SRC"}, "SRC.P2", true},
        {"a link to a device as the target", {"PIC", "a"}, "", false},
    };
    for (const kind_row& row : rows) {
        std::filesystem::remove(path("PIC.P2"));
        std::filesystem::remove(path("SRC.P2"));
        if (row.fifo == "SRC.P2") write("PIC.P2", target);
        if (row.fifo.empty()) std::filesystem::create_symlink("/dev/null", path("PIC.P2"));
        int writer = -1;
        if (!row.fifo.empty()) {
            ASSERT_EQ(mkfifo(path(row.fifo).c_str(), 0644), 0);
            if (row.writer_present) {
                writer = open(path(row.fifo).c_str(), O_RDWR | O_NONBLOCK);
                ASSERT_EQ(::write(writer, target.data(), 120), 120);
            }
        }
        const open_watch watch(path(row.fifo.empty() ? "PIC.P2" : row.fifo));
        run_options options;
        options.args = row.args;
        started_run started = start(options);
        // A run that waits for the FIFO is killed here and fails below.
        const run_result r = finish(started, "", 10);
        EXPECT_EQ(r.out, banner() + file_line("PIC.P2") + not_pic2()) << row.name;
        EXPECT_EQ(r.status, 255) << row.name;
        if (row.fifo == "SRC.P2") {
            EXPECT_EQ(read("PIC.P2"), target) << row.name;
        }
        if (row.fifo.empty()) continue;
        for (const std::uint32_t mask : watch.events()) {
            EXPECT_EQ(mask & (IN_CLOSE_WRITE | IN_MODIFY | IN_ACCESS), 0u) << row.name << ": opened for writing or read";
        }
        if (writer >= 0) {
            char left[200];
            EXPECT_EQ(::read(writer, left, sizeof left), 120) << row.name << ": read from the FIFO";
            close(writer);
        }
    }
}

// What cannot even be opened (a socket, a directory that may not be read)
// is no regular file either: it fails as not Pic2, never as a missing file
// with the usage screen and its pauses.
TEST_F(file_guard_run_test, a_socket_or_an_unreadable_directory_is_not_a_pic2_file) {
    const bytes file = make_pic2({});
    struct case_row {
        std::string name;
        std::vector<std::string> args;
        std::function<void()> set_up;
        std::string shown;  // the name in the file line
        bool unprivileged = false;
    };
    const std::vector<case_row> rows = {
        {"a socket as the target", {"PIC", "a"}, [&] { make_socket("PIC.P2"); }, "PIC.P2"},
        {"a socket found ignoring case", {"pic", "a"}, [&] { make_socket("PIC.P2"); }, "PIC.P2"},
        {"a link to a socket", {"PIC", "a"},
         [&] {
             make_socket("sock");
             std::filesystem::create_symlink("sock", path("PIC.P2"));
         },
         "PIC.P2"},
        {"a socket as the copy source", {"PIC", "aC", "SRC"},
         [&] {
             write("PIC.P2", file);
             make_socket("SRC.P2");
         },
         "PIC.P2"},
        {"a socket as the copy source found ignoring case", {"PIC", "aC", "src"},
         [&] {
             write("PIC.P2", file);
             make_socket("SRC.P2");
         },
         "PIC.P2"},
        {"a directory that may not be read", {"PIC", "a"},
         [&] {
             std::filesystem::create_directory(path("PIC.P2"));
             chmod(path("PIC.P2").c_str(), 0);
         },
         "PIC.P2", true},
    };
    for (const case_row& row : rows) {
        for (const char* name : {"PIC.P2", "SRC.P2", "sock"}) {
            chmod(path(name).c_str(), 0755);
            std::filesystem::remove(path(name));
        }
        row.set_up();
        run_options options;
        options.args = row.args;
        options.unprivileged = row.unprivileged;
        const run_result r = run(options);
        EXPECT_EQ(r.out, banner() + file_line(row.shown) + not_pic2()) << row.name;
        EXPECT_EQ(r.status, 255) << row.name;
        if (row.args.size() > 2) {
            EXPECT_EQ(read("PIC.P2"), file) << row.name;
        }
    }
}

TEST_F(file_guard_run_test, a_link_to_a_regular_file_is_followed) {
    const bytes file = make_pic2({});
    write("REAL.P2", file);
    std::filesystem::create_symlink("REAL.P2", path("PIC.P2"));
    const run_result r = run({"PIC", "a"});
    EXPECT_EQ(r.out, banner() + file_line("PIC.P2") + aspect_notice + run_end());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read("REAL.P2"), aspect_4_3(noon(file)));
    EXPECT_TRUE(std::filesystem::is_symlink(path("PIC.P2")));
}

}  // namespace
}  // namespace tvsl_test
