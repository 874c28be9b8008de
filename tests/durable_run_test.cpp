// What the host may do to a run from outside its input: a file-size limit,
// a signal, a file system that holds fewer dates, too few descriptors. No
// file is left torn and no failure is reported as done.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support.hpp"

namespace tvsl_test {
namespace {

// A file's bytes and its modification time to the nanosecond.
struct file_image {
    bytes content;
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    bool operator==(const file_image&) const = default;
};

std::ostream& operator<<(std::ostream& os, const file_image& f) {
    return os << f.content.size() << " bytes, dated " << f.seconds << "." << f.nanoseconds;
}

class durable_test : public tool_dir {
protected:
    file_image image(const std::string& name) const {
        struct stat st {};
        if (stat(path(name).c_str(), &st) != 0) return {};
        return {read(name), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    }

    void put(const std::string& name, const bytes& content, std::int64_t seconds, long nanoseconds = 0) const {
        write(name, content);
        struct timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                                    {static_cast<time_t>(seconds), nanoseconds}};
        utimensat(AT_FDCWD, path(name).c_str(), times, 0);
    }

    // A program under `prlimit` with its standard error on standard output
    // (whose pipe no size limit bars), SIGXFSZ ignored or left as it comes
    // (the default: the signal kills).
    run_result limited(const std::string& limit, bool ignore_xfsz, const std::string& program,
                       const std::vector<std::string>& args) const {
        run_options options;
        options.program = "/bin/bash";
        options.args = {"-c", std::string(ignore_xfsz ? "trap '' XFSZ; " : "") + "exec /usr/bin/prlimit " + limit +
                                  " \"$@\" 2>&1",
                        "bash", program};
        options.args.insert(options.args.end(), args.begin(), args.end());
        return run(options);
    }
};

// The limit bars a write past its offset even inside the file: the new
// header's write stops at byte 60 (or at once), the old one's at the same
// place, and the date that the write changed goes back too.
TEST_F(durable_test, a_file_size_limit_leaves_bytes_and_date_as_they_were_whether_or_not_xfsz_is_ignored) {
    const bytes file = make_pic2({});
    for (const bool ignored : {true, false}) {
        for (const char* limit : {"--fsize=60", "--fsize=0"}) {
            const std::string where = std::string(limit) + (ignored ? ", XFSZ ignored" : ", XFSZ default");
            put("PIC.P2", file, 1000000000, 123456789);
            const run_result one = limited(limit, ignored, TVSL_BINARY, {"PIC", "OX"});
            EXPECT_EQ(one.out, banner() + file_line("PIC.P2") + line("\033[33m》作者名を空白にしました。") + "\033[m" +
                                   line("\n\033[31mFail : Writting."))
                << where;
            EXPECT_EQ(one.status, 255) << where;
            EXPECT_EQ(image("PIC.P2"), (file_image{file, 1000000000, 123456789})) << where;

            put("F.P2", file, 1000000000, 123456789);
            put("G.P2", file, 1000000002);
            const run_result batch =
                limited(limit, ignored, TVSL_SET_BINARY, {"--author", "NEW", "--stamp", "2001-01-01", "F.P2", "G.P2"});
            EXPECT_EQ(batch.out,
                      "tvsl-set: F.P2: the header could not be written\n"
                      "tvsl-set: G.P2: the header could not be written\n"
                      "tvsl-set: 0 files edited, 2 failed\n")
                << where;
            EXPECT_EQ(batch.status, 2) << where;
            EXPECT_EQ(image("F.P2"), (file_image{file, 1000000000, 123456789})) << where;
            EXPECT_EQ(image("G.P2"), (file_image{file, 1000000002, 0})) << where;
        }
    }
}

// What the run has written to standard error so far.
bytes error_so_far(const started_run& run) {
    bytes all;
    char chunk[4096];
    for (off_t at = 0;;) {
        const ssize_t got = pread(run.err, chunk, sizeof chunk, at);
        if (got <= 0) return all;
        all.append(chunk, static_cast<std::size_t>(got));
        at += got;
    }
}

// SIGTERM while --undo waits for a lock that the test holds on the file it
// comes to second (the log's first): the file undone first has its header
// and date back whole, the one waited for is left as the run left it, and
// the JSON is closed, the counts said and the status the signal's.
TEST_F(durable_test, a_signal_ends_an_undo_between_two_files_with_its_report_whole) {
    const bytes file = make_pic2({});
    put("A.P2", file, 1000000000, 111);
    put("B.P2", file, 1000000002, 222);
    run_options logged;
    logged.program = TVSL_SET_BINARY;
    logged.args = {"--undo-log", "undo.log", "--title", "Edited", "A.P2", "B.P2"};
    ASSERT_EQ(run(logged).status, 0);
    const file_image edited_a = image("A.P2");
    ASSERT_NE(edited_a, (file_image{file, 1000000000, 111}));

    const int holder = open(path("A.P2").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    run_options undo;
    undo.program = TVSL_SET_BINARY;
    undo.args = {"--undo", "undo.log", "--json"};
    started_run started = start(undo);
    const bytes waiting = "tvsl-set: A.P2: another program is using the file; waiting until it is done\n";
    bool waits = false;
    for (int tries = 0; tries < 1000 && !waits; ++tries) {
        waits = error_so_far(started).find(waiting) != std::string::npos;
        if (!waits) usleep(10000);
    }
    EXPECT_TRUE(waits);
    kill(started.pid, SIGTERM);
    const run_result r = finish(started, "");
    close(holder);
    EXPECT_EQ(r.status, 128 + SIGTERM);
    EXPECT_EQ(r.err, waiting +
                         "tvsl-set: A.P2: busy: another program holds its lock\n"
                         "tvsl-set: interrupted: 1 undone, 0 unchanged, 1 failed, the rest not reached\n");
    EXPECT_TRUE(r.out.starts_with("[\n{\"file\": \"B.P2\", \"changed\": [")) << r.out;
    EXPECT_TRUE(r.out.ends_with(",\n{\"file\": \"A.P2\", \"error\": \"busy: another program holds its lock\"}\n]\n"))
        << r.out;
    EXPECT_EQ(image("B.P2"), (file_image{file, 1000000002, 222}));
    EXPECT_EQ(image("A.P2"), edited_a);
}

// Under a small descriptor limit the group of records that a logged batch
// holds open shrinks: it edits every file that the same batch without a
// log edits, and its undo gives them all back.
TEST_F(durable_test, a_logged_batch_with_few_descriptors_edits_what_an_unlogged_one_does) {
    const bytes file = make_pic2({});
    std::vector<std::string> names;
    for (int k = 0; k < 40; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "F%d.P2", 100 + k);
        names.emplace_back(name);
        put(names.back(), file, 1000000000 + 2 * k, 5);
    }
    std::vector<std::string> args = {"--title", "Few"};
    args.insert(args.end(), names.begin(), names.end());
    const run_result unlogged = limited("--nofile=20", true, TVSL_SET_BINARY, args);
    EXPECT_EQ(unlogged.out, "tvsl-set: 40 files edited\n");
    EXPECT_EQ(unlogged.status, 0);
    std::vector<file_image> edited;
    for (const std::string& name : names) edited.push_back(image(name));
    for (int k = 0; k < 40; ++k) put(names[static_cast<std::size_t>(k)], file, 1000000000 + 2 * k, 5);

    args.insert(args.begin(), {"--undo-log", "undo.log"});
    const run_result logged = limited("--nofile=20", true, TVSL_SET_BINARY, args);
    EXPECT_EQ(logged.out, "tvsl-set: 40 files edited\n");
    EXPECT_EQ(logged.status, 0);
    for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(image(names[k]), edited[k]) << names[k];

    const run_result undone = limited("--nofile=20", true, TVSL_SET_BINARY, {"--undo", "undo.log"});
    EXPECT_EQ(undone.out, "tvsl-set: 40 files undone\n");
    EXPECT_EQ(undone.status, 0);
    for (std::size_t k = 0; k < names.size(); ++k) {
        EXPECT_EQ(image(names[k]), (file_image{file, 1000000000 + 2 * static_cast<std::int64_t>(k), 5})) << names[k];
    }
}

// A small ext4 with 128-byte inodes, loop-mounted at `folder`: its dates
// end in 2038. Unmounted again when the test ends, whatever happens.
struct small_ext4 {
    std::string folder;
    bool mounted = false;
    small_ext4(const std::string& image, const std::string& at) : folder(at) {
        if (geteuid() != 0) return;
        const std::string make = "truncate -s 32M " + image + " && mkfs.ext4 -q -I 128 " + image +
                                 " >/dev/null 2>&1 && mkdir -p " + at + " && mount -o loop " + image + " " + at +
                                 " 2>/dev/null";
        mounted = std::system(make.c_str()) == 0;
    }
    ~small_ext4() {
        if (mounted) std::system(("umount " + folder).c_str());
    }
};

// A date past what the file system holds is not reported as set: it fails
// that file with the date the file system kept (tvsl-set), or tvsl's date
// failure; the header is written either way.
TEST_F(durable_test, a_date_past_what_the_file_system_holds_fails_with_the_date_it_holds) {
    const small_ext4 disk(path("ext4.img"), path("m"));
    if (!disk.mounted) GTEST_SKIP() << "needs root and a loop-mounted ext4 (mount -o loop)";
    const bytes file = make_pic2({});
    const std::string held = "the file system holds dates up to 2038-01-19 12:14:07 +09:00; "
                             "the date is now 2038-01-19 12:14:07 +09:00";
    put("m/A.P2", file, 1000000000);
    put("m/B.P2", file, 1000000000);
    write("m/t.csv", "file,file_date\nB.P2,2040-01-01T00:00:00+09:00\n");
    run_options options;
    options.program = TVSL_SET_BINARY;
    options.subdir = "m";
    options.args = {"--json", "--stamp", "2050-01-01T10:00", "A.P2"};
    const run_result stamped = run(options);
    EXPECT_EQ(stamped.out, "[\n{\"file\": \"A.P2\", \"error\": \"" + held + "\"}\n]\n");
    EXPECT_EQ(stamped.err, "tvsl-set: A.P2: " + held + "\n");
    EXPECT_EQ(stamped.status, 2);
    EXPECT_EQ(image("m/A.P2").seconds, 2147483647);
    options.args = {"--from", "t.csv"};
    const run_result table = run(options);
    EXPECT_EQ(table.err, "tvsl-set: B.P2: " + held + "\n");
    EXPECT_EQ(table.out, "tvsl-set: 0 files edited, 1 failed\n");
    EXPECT_EQ(table.status, 2);

    header_fields late;
    late.stamp = static_cast<std::uint32_t>(jst(2050, 1, 1, 12, 0, 0));
    put("m/C.P2", make_pic2(late), 1000000000);
    run_options one;
    one.subdir = "m";
    one.args = {"C", "a"};
    const run_result r = run(one);
    EXPECT_TRUE(r.out.ends_with(line("\n\033[31mFail : Time set.") + "Fine.\033[m\n")) << r.out;
    EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace tvsl_test
