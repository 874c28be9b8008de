// Runs the built tool in a temporary directory with a clean environment and
// builds the bytes a run is expected to print and write.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tvsl_test {

// True in a build under AddressSanitizer, whose shadow memory no small
// address-space limit leaves room for: the tests of such limits skip it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

using bytes = std::string;

// The tool's texts as Shift-JIS (code page 932), converted by iconv from the
// UTF-8 written in the tests.
bytes cp932(const std::string& utf8);
bytes utf8_from_cp932(const bytes& sjis);

// Every member has an initializer, so that a run names only what it sets
// ({.args = {...}, .input = "..."}).
struct run_options {
    std::vector<std::string> args{};
    // NAME=value pairs on top of LC_ALL=C, TZ=UTC, PIC_USER=tester, USER=tester;
    // "NAME" alone removes the variable.
    std::vector<std::string> env{};
    std::string input{};         // standard input; empty input is an empty pipe
    bool input_closed = false;   // standard input not open at all
    bool error_closed = false;   // standard error not open at all
    int input_fd = -1;           // standard input: this open file, shared by several runs
    rlim_t file_size_limit = RLIM_INFINITY;
    rlim_t address_space_limit = RLIM_INFINITY;  // RLIMIT_AS of the run
    rlim_t stack_limit = RLIM_INFINITY;          // RLIMIT_STACK of the run
    bool unprivileged = false;   // run as nobody when the tests run as root
    std::string subdir{};        // working directory below the temporary one
    std::string program{};       // the built program to run; empty for tvsl
    std::string output_file{};   // standard output to this file (/dev/full) instead of the pipe
    bool output_closed = false;  // standard output not open at all
    bool output_reader_gone = false;  // standard output a pipe that nobody reads any more
};

// A run on PIC.P2 with these arguments after the name.
run_options on_pic(const std::vector<std::string>& args, std::vector<std::string> env = {}, std::string input = "");

struct run_result {
    bytes out;
    bytes err;        // standard error
    int status = -1;  // exit status, or 128 + signal
};

// A run left running: the test writes its standard input and reads what it
// prints while it waits.
struct started_run {
    pid_t pid = -1;
    int in = -1;   // the run's standard input, written by the test
    int out = -1;  // what it prints
    int err = -1;  // a file that receives its standard error
    bytes printed;
};

// A file's bytes and its modification time to the nanosecond.
struct file_image {
    bytes content;
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    bool operator==(const file_image&) const = default;
};
std::ostream& operator<<(std::ostream& os, const file_image& f);

class tool_dir : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::string& name) const { return dir + "/" + name; }
    void write(const std::string& name, const bytes& content) const;
    bytes read(const std::string& name) const;
    bool exists(const std::string& name) const;
    run_result run(run_options options) const;
    run_result run(std::vector<std::string> args) const;
    // The same runs of tvsl-set and of tvsl-info.
    run_result set(run_options options) const;
    run_result set(std::vector<std::string> args, std::vector<std::string> env = {}) const;
    run_result info(run_options options) const;
    run_result info(std::vector<std::string> args, std::vector<std::string> env = {}) const;
    // The same run, started and left running (its input not yet written).
    started_run start(const run_options& options) const;
    // Reads what the run prints until `text` has appeared; false when it
    // has not within `seconds`.
    bool wait_for_output(started_run& run, const bytes& text, int seconds = 10) const;
    // Writes the input, closes it, and waits for the end of the run; a run
    // still going after `seconds` is killed (status 128 + 9).
    run_result finish(started_run& run, const std::string& input, int seconds = 60) const;
    // Modification time, seconds since the epoch.
    std::int64_t mtime(const std::string& name) const;
    void set_mtime(const std::string& name, std::int64_t seconds, long nanoseconds = 0) const;
    // Writes the file and dates it.
    void put(const std::string& name, const bytes& content, std::int64_t seconds, long nanoseconds = 0) const;
    // Its bytes and date; empty when it is not there.
    file_image image(const std::string& name) const;
    // Every key of every object of a JSON array, one "key=value" a line,
    // the value as python3's json module reads it and writes it back; a
    // first line says so when python3 refuses the JSON.
    std::string parsed_json(const bytes& json) const;
    // A Unix domain socket bound at this name, left behind in the directory.
    void make_socket(const std::string& name) const;

    std::string dir;
};

// Header blocks.
struct header_fields {
    std::string author = "author";
    std::string subtitle = "sub";
    std::string title = "a title";
    std::uint16_t work_number = 7;
    std::uint32_t stamp = 825829200 + 3600 * 9 + 1234;  // 1996-03-03 21:20:34 UTC+9
    std::uint16_t aspect_x = 0;
    std::uint16_t aspect_y = 0;
};
bytes make_header(const header_fields& fields);
// A Pic2 file: the header, with recognisable bytes in the unused header
// parts, and `image_bytes` of image data behind it.
bytes make_pic2(const header_fields& fields, std::size_t image_bytes = 64);
std::uint32_t stamp_of(const bytes& file);
bytes with_stamp(bytes file, std::uint32_t stamp);
bytes with_u16(bytes file, std::size_t offset, std::uint16_t value);
bytes with_field(bytes file, std::size_t offset, const bytes& content);
// Seconds since the epoch of a date and time in UTC+9.
std::int64_t jst(int year, int month, int day, int hour, int minute, int second);
// The stamp with its time of day set to 12:00:00 UTC+9.
std::uint32_t noon_of(std::uint32_t stamp);

// The text, then blanks up to `width`, cut to `width`: a header's text
// field as it is stored.
bytes padded(const bytes& text, std::size_t width);

// A file of tests/data, written by a real Pic2 encoder.
bytes sample_file(const std::string& name);

// Console texts.
bytes banner();
bytes line(const std::string& utf8);  // the text, then "\033[m\n"
bytes file_line(const std::string& name);
bytes usage_screen();
bytes run_end();  // "\033[m", the time set, "Fine."
bytes not_pic2();

}  // namespace tvsl_test
