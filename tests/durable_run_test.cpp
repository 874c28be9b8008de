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

}  // namespace
}  // namespace tvsl_test
