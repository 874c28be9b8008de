// What the built tool asks of the system, seen through strace: the target is
// read once for at most 120 bytes, written once for exactly 120, and a run in
// the C locale or a UTF-8 locale loads neither locale files nor converters.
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

TEST_F(syscall_test, the_target_is_read_once_and_written_once_whatever_its_size) {
    for (const std::size_t image : {std::size_t{0}, std::size_t{80}, std::size_t{1} << 20}) {
        write("PIC.P2", make_pic2({}, image));
        const std::string calls = trace("PIC", "a", "C", "PIC.P2");
        const auto reads = lines_with(calls, "read(");
        const auto writes = lines_with(calls, "write(");
        ASSERT_EQ(reads.size(), 1u) << calls;
        EXPECT_NE(reads[0].find(", 120) = 120"), std::string::npos) << reads[0];
        ASSERT_EQ(writes.size(), 1u) << calls;
        EXPECT_NE(writes[0].find(", 120) = 120"), std::string::npos) << writes[0];
        EXPECT_EQ(lines_with(calls, "openat(").size(), 3u) << calls;
        EXPECT_EQ(lines_with(calls, "lseek").size() + lines_with(calls, "pread").size() +
                      lines_with(calls, "mmap").size(),
                  0u)
            << calls;
    }
}

TEST_F(syscall_test, the_c_and_utf8_locales_open_no_locale_file_converter_or_library) {
    write("PIC.P2", make_pic2({}));
    // Conversions both ways: the console texts out, the title in.
    const std::string title = " 1 \xe3\x82\xbf\xe3\x82\xa4\xe3\x83\x88\xe3\x83\xab";  // タイトル
    for (const std::string locale : {"C", "C.UTF-8", "LANG=ja_JP.UTF-8", "LC_CTYPE=en_US.utf8"}) {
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
