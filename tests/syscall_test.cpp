// What the built tool asks of the system, seen through strace: the target is
// What the built tool asks of the system, seen through strace: the target is
// opened without waiting and locked before it is read for at most 120 bytes,
// read again for the same bytes just before it is written once for exactly
// 120, and a run in the C locale or a UTF-8 locale loads neither locale files
// nor converters.
#include <cstdlib>
#include <regex>
#include <sstream>

#include "tests/support.hpp"

namespace tvsl_test {
namespace {

class syscall_test : public tool_dir {
protected:
    void SetUp() override {
        tool_dir::SetUp();
        if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    }

    // The calls of a run, one a line, as strace lists them. (The leak
    // checker of a sanitizer build cannot work under strace.)
    std::string trace(const std::string& file, const std::string& letters, const std::string& locale,
                      const std::string& only = "", const std::string& options = "") {
        const std::string command = "cd " + dir + " && env -i " + (locale.find('=') == std::string::npos ? "LC_ALL=" : "") + locale +
                                    " TZ=UTC ASAN_OPTIONS=detect_leaks=0 strace -qq -f " + options + " -o trace.txt " + (only.empty() ? "" : "-P " + only + " ") +
                                    TVSL_BINARY + " " + file + " " + letters + " >/dev/null </dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return read("trace.txt");
    }
};

std::vector<std::string> lines_with(const std::string& text, const std::string& what) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find(what) != std::string::npos) found.push_back(line);
    }
    return found;
}

TEST_F(syscall_test, the_target_is_locked_read_checked_and_written_once_whatever_its_size) {
    // Every call on the target, in order (strace -y names the file behind
    // each descriptor). Each open opens the name for no access (#P, which
    // opens nothing of a FIFO or device), asks that descriptor what it is,
    // and opens the regular file again through it, as its file of
    // /proc/self/fd, so the file opened is the one looked at. The
    // descriptor #K, kept for the run, is opened without waiting, locked
    // and read; the header is read again through #K from the start, then
    // written through the update descriptor #U; the date goes in through a
    // third open, and the lock goes with #K, last.
    struct expected_call {
        std::string name;
        std::string detail;  // a part of strace's line, #P, #K and #U standing for the descriptors
    };
    const std::vector<expected_call> opened_again = {
        {"openat", "(AT_FDCWD, \"PIC.P2\", O_RDONLY|O_CLOEXEC|O_PATH) = #P"},
        {"newfstatat", "(#P, \"\", {st_mode=S_IFREG"},
    };
    std::vector<expected_call> expected = opened_again;
    const std::vector<expected_call> steps = {
        {"openat", ", \"#P\", O_RDONLY|O_NOCTTY|O_NONBLOCK|O_CLOEXEC) = #K"},
        {"close", "(#P)"},
        {"flock", "(#K, LOCK_EX"},
        {"read", "(#K, \"P2DT"},
        {"openat", "(AT_FDCWD, \"PIC.P2\", O_RDONLY|O_CLOEXEC|O_PATH) = #P"},
        {"newfstatat", "(#P, \"\", {st_mode=S_IFREG"},
        {"openat", ", \"#P\", O_RDWR|O_NOCTTY|O_NONBLOCK|O_CLOEXEC) = #U"},
        {"close", "(#P)"},
        {"pread64", "(#K, \"P2DT"},
        {"newfstatat", "(#U, \"\", {st_mode=S_IFREG"},  // the date, for a put-back
        {"write", "(#U, \"P2DT"},
        {"close", "(#U)"},
        {"openat", "(AT_FDCWD, \"PIC.P2\", O_RDONLY|O_CLOEXEC|O_PATH) = #P"},
        {"newfstatat", "(#P, \"\", {st_mode=S_IFREG"},
        {"openat", ", \"#P\", O_RDWR|O_NOCTTY|O_NONBLOCK|O_CLOEXEC) = #U"},
        {"close", "(#P)"},
        {"utimensat", "(#U, NULL, [UTIME_OMIT, {tv_sec="},
        {"newfstatat", "(#U, \"\", {st_mode=S_IFREG"},  // the date held
        {"close", "(#U)"},
        {"close", "(#K)"},
    };
    expected.insert(expected.end(), steps.begin(), steps.end());
    for (const std::size_t image : {std::size_t{0}, std::size_t{80}, std::size_t{1} << 20}) {
        write("PIC.P2", make_pic2({}, image));
        const std::string calls = trace("PIC", "a", "C", "", "-y");
        // The calls on the target, the descriptors' names taken out again.
        std::vector<std::string> lines, reopened;
        std::istringstream in(calls);
        for (std::string line; std::getline(in, line);) {
            if (line.find("PIC.P2") == std::string::npos) continue;
            line = line.substr(line.find_first_not_of("0123456789 "));  // no pid
            if (line.starts_with("openat(") && !line.starts_with("openat(AT_FDCWD")) reopened.push_back(line);
            lines.push_back(std::regex_replace(line, std::regex("<[^>]*>"), ""));
        }
        ASSERT_EQ(lines.size(), expected.size()) << calls;
        // Opened again only through the descriptors of /proc/self/fd.
        ASSERT_EQ(reopened.size(), 3u) << calls;
        for (const std::string& line : reopened) EXPECT_TRUE(std::regex_search(line, std::regex("^openat\\(\\d+</proc/\\d+/fd>, \"\\d+\""))) << line;
        const auto result = [](const std::string& line) { return line.substr(line.rfind(' ') + 1); };
        const std::string looked = result(lines[0]);
        const std::string kept = result(lines[2]);
        const std::string update = result(lines[8]);
        ASSERT_NE(kept, update) << calls;
        EXPECT_NE(lines[5].find(", 120) = 120"), std::string::npos) << lines[5];
        EXPECT_NE(lines[10].find(", 120, 0) = 120"), std::string::npos) << lines[10];
        EXPECT_NE(lines[12].find(", 120) = 120"), std::string::npos) << lines[12];
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(lines[i].substr(0, lines[i].find('(')), expected[i].name) << calls;
            std::string detail = expected[i].detail;
            for (const auto& [mark, fd] : {std::pair{"#P", looked}, std::pair{"#K", kept}, std::pair{"#U", update}}) {
                if (const std::size_t at = detail.find(mark); at != std::string::npos) detail.replace(at, 2, fd);
            }
            EXPECT_NE(lines[i].find(detail), std::string::npos) << lines[i] << "\n" << detail;
        }
    }
}

TEST_F(syscall_test, the_c_and_utf8_locales_open_no_locale_file_converter_or_library) {
    write("PIC.P2", make_pic2({}));
    // Conversions both ways: the console texts out, the title in.
    const std::string title = " 1 \xe3\x82\xbf\xe3\x82\xa4\xe3\x83\x88\xe3\x83\xab";  // タイトル
    for (const std::string locale : {"C", "C.UTF-8", "LANG=ja_JP.UTF-8", "LC_CTYPE=en_US.utf8", "LC_CTYPE=UTF-8"}) {
        const std::string calls = trace("PIC", "a" + title, locale);
        EXPECT_EQ(lines_with(calls, "gconv").size() + lines_with(calls, "locale").size(), 0u) << locale << calls;
        // A statically linked tool opens the target and nothing else; the
        // sanitizer build is linked dynamically and loads its libraries.
        if (TVSL_STATIC_BINARY) {
            // The target, opened for no access, then again through the
            // descriptors of /proc/self/fd.
            std::string descriptors = "none";
            for (const std::string& open : lines_with(calls, "open")) {
                const std::string call = open.substr(open.find_first_not_of("0123456789 "));  // no pid
                if (!call.starts_with("open")) continue;  // a path that holds the word
                if (call.starts_with("openat(AT_FDCWD, \"/proc/self/fd\"")) {
                    descriptors = call.substr(call.rfind(' ') + 1);
                    continue;
                }
                EXPECT_TRUE(call.find("\"PIC.P2\"") != std::string::npos || call.starts_with("openat(" + descriptors + ", \""))
                    << locale << ": " << open;
            }
        }
    }
    // A locale that is neither is looked up through the C library, which
    // shows that the checks above look at the right calls.
    const std::string other_calls = trace("PIC", "a", "ja_JP.eucJP");
    EXPECT_FALSE(lines_with(other_calls, "locale").empty()) << other_calls;
}

}  // namespace
}  // namespace tvsl_test
