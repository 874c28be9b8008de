// What the built tool asks of the system, seen through strace: the target is
// What the built tool asks of the system, seen through strace: the target is
// opened without waiting and locked before it is read for at most 120 bytes,
// read again for the same bytes just before it is written once for exactly
// 120, and a run in the C locale or a UTF-8 locale loads neither locale files
// nor converters.
#include <cstdlib>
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
                      const std::string& only = "") {
        const std::string command = "cd " + dir + " && env -i " + (locale.find('=') == std::string::npos ? "LC_ALL=" : "") + locale +
                                    " TZ=UTC ASAN_OPTIONS=detect_leaks=0 strace -qq -f -o trace.txt " + (only.empty() ? "" : "-P " + only + " ") +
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
    // Every call on the target, in order: each open comes after a look at
    // what the name leads to, and its descriptor's file is checked to be
    // the one looked at. The descriptor #K, kept for the run, is opened
    // without waiting, locked and read;
    // the update descriptor #U is checked to be the same file, the header
    // read again through #K from the start, then written; the date goes in
    // through a third open, and the lock goes with #K, last.
    struct expected_call {
        std::string name;
        std::string detail;  // a part of strace's line, #K and #U standing for the descriptors
    };
    const std::vector<expected_call> expected = {
        {"newfstatat", "(AT_FDCWD, \"PIC.P2\", {st_mode=S_IFREG"},
        {"openat", "O_RDONLY|O_NOCTTY|O_NONBLOCK|O_CLOEXEC) = #K"},
        {"newfstatat", "(#K, \"\", {st_mode=S_IFREG"},
        {"flock", "(#K, LOCK_EX"},
        {"read", "(#K, \"P2DT"},
        {"newfstatat", "(AT_FDCWD, \"PIC.P2\", {st_mode=S_IFREG"},
        {"openat", "O_RDWR|O_NOCTTY|O_NONBLOCK|O_CLOEXEC) = #U"},
        {"newfstatat", "(#U, \"\", {st_mode=S_IFREG"},
        {"pread64", "(#K, \"P2DT"},
        {"newfstatat", "(#U, \"\", {st_mode=S_IFREG"},  // the date, for a put-back
        {"write", "(#U, \"P2DT"},
        {"close", "(#U)"},
        {"newfstatat", "(AT_FDCWD, \"PIC.P2\", {st_mode=S_IFREG"},
        {"openat", "O_RDWR|O_NOCTTY|O_NONBLOCK|O_CLOEXEC) = #U"},
        {"newfstatat", "(#U, \"\", {st_mode=S_IFREG"},
        {"utimensat", "(#U, NULL, [UTIME_OMIT, {tv_sec="},
        {"newfstatat", "(#U, \"\", {st_mode=S_IFREG"},  // the date held
        {"close", "(#U)"},
        {"close", "(#K)"},
    };
    for (const std::size_t image : {std::size_t{0}, std::size_t{80}, std::size_t{1} << 20}) {
        write("PIC.P2", make_pic2({}, image));
        const std::string calls = trace("PIC", "a", "C", "PIC.P2");
        std::vector<std::string> lines;
        std::istringstream in(calls);
        for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find_first_not_of("0123456789 ")));  // no pid
        ASSERT_EQ(lines.size(), expected.size()) << calls;
        const std::string kept = lines[1].substr(lines[1].rfind(' ') + 1);
        const std::string update = lines[6].substr(lines[6].rfind(' ') + 1);
        ASSERT_NE(kept, update) << calls;
        EXPECT_NE(lines[4].find(", 120) = 120"), std::string::npos) << lines[4];
        EXPECT_NE(lines[8].find(", 120, 0) = 120"), std::string::npos) << lines[8];
        EXPECT_NE(lines[10].find(", 120) = 120"), std::string::npos) << lines[10];
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(lines[i].substr(0, lines[i].find('(')), expected[i].name) << calls;
            std::string detail = expected[i].detail;
            for (const auto& [mark, fd] : {std::pair{"#K", kept}, std::pair{"#U", update}}) {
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
            for (const std::string& open : lines_with(calls, "open")) {
                EXPECT_NE(open.find("\"PIC.P2\""), std::string::npos) << locale << ": " << open;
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
