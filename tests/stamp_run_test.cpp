// Whole runs and the two time stamps: the header's, and the file's own
// modification time, which stands for its DOS date and time in UTC+9.
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "tests/support.hpp"

namespace tvsl_test {
namespace {

// This fixture adds nothing to tool_dir. It gives the tests below their own suite name, and each
// one still gets a fresh directory.
class stamp_run_test : public tool_dir {};

// Kept as UTF-8 with the opening colour but without the reset, because line() converts to CP932
// and adds the reset and newline. The failure rows append to this text before that conversion.
const std::string d_notice = "\033[33m》ＤＯＳのタイムスタンプを吸い込みました。";
// No expected value in the table depends on the zone, so a conversion through local time would
// show up here. For instance 1996-03-03 07:45:31 in UTC+9 is still 2 March in New York, and noon
// of that day would be the wrong noon.
const char* const time_zones[] = {"TZ=UTC", "TZ=Asia/Tokyo", "TZ=America/New_York"};

// The last even second at or before the stamp, since DOS times count in steps of two seconds. The
// nine hours are an even number of seconds and change nothing in the result: a stamp ending on
// second 31 gives second 30. Near the top of the range the sum wraps at 32 bits, which leaves its
// parity alone.
std::uint32_t even(std::uint32_t stamp) { return stamp - (stamp + 9 * 3600) % 2; }

// One run: the letters given, the header stamp and file time before it, and what must be printed
// and stored after it. The two results are separate fields because the header keeps odd seconds
// and years before 1980, while the file's time is even and starts at 1980. A zero stamp shows
// both: the header becomes 0x2A30, noon of 1970-01-01 in UTC+9, and the file is dated 1980-01-01
// 12:00.
struct stamp_row {
    std::string name;
    std::string letters;
    std::uint32_t header_before;
    std::int64_t mtime_before;
    std::string notices;  // UTF-8
    std::uint32_t header_after;
    std::int64_t mtime_after;
    bool date_unread = false;  // D could not read the file's date and time
};

TEST_F(stamp_run_test, the_letters_decide_both_stamps_in_every_time_zone) {
    // An odd second on purpose, so that a row keeping this stamp shows the file's time rounded
    // down by one while the header stays as it was.
    const auto stamp_1996 = static_cast<std::uint32_t>(jst(1996, 3, 3, 7, 45, 31));
    const std::int64_t dated = jst(1996, 3, 3, 21, 30, 0);
    const auto before_1980 = static_cast<std::uint32_t>(jst(1975, 6, 15, 10, 20, 31));
    const std::vector<stamp_row> rows = {
        {"no letters", "", stamp_1996, dated, "", static_cast<std::uint32_t>(jst(1996, 3, 3, 12, 0, 0)),
         jst(1996, 3, 3, 12, 0, 0)},
        {"zero stamp", "", 0, dated, "", 0x2A30, jst(1980, 1, 1, 12, 0, 0)},
        {"X keeps the header stamp", "X", stamp_1996, dated, "", stamp_1996, even(stamp_1996)},
        {"odd second", "x", stamp_1996, dated, "", stamp_1996, stamp_1996 - 1},
        {"D takes the file's time", "D", stamp_1996, dated, d_notice, static_cast<std::uint32_t>(dated), dated},
        {"d with an odd file second", "d", stamp_1996, dated + 1, d_notice, static_cast<std::uint32_t>(dated), dated},
        {"D and X", "DX", stamp_1996, dated, d_notice, stamp_1996, even(stamp_1996)},
        {"D at the day's last even second", "D", stamp_1996, jst(2000, 2, 29, 23, 59, 58), d_notice,
         static_cast<std::uint32_t>(jst(2000, 2, 29, 23, 59, 58)), jst(2000, 2, 29, 23, 59, 58)},
        {"before 1980 the year is 1980", "X", before_1980, dated, "", before_1980, jst(1980, 6, 15, 10, 20, 30)},
        {"D with a file time before 1980", "D", stamp_1996, jst(1979, 12, 31, 23, 59, 59),
         d_notice + "\033[m\n\n\033[31mFail : Get time-stamp.", stamp_1996, even(stamp_1996), true},
        // The header's stamp reads back through UTC+9 up to 2106-02-07 15:28:15 there.
        {"D at the last time the header's stamp gives back", "D", stamp_1996, jst(2106, 2, 7, 15, 28, 15), d_notice,
         0xFFFFFFFE, jst(2106, 2, 7, 15, 28, 14)},
        {"D at the first of the stamp's last nine hours", "D", stamp_1996, jst(2106, 2, 7, 6, 28, 16), d_notice,
         0xFFFFFFFFu - 32399, jst(2106, 2, 7, 6, 28, 16)},
        {"D one even second later", "D", stamp_1996, jst(2106, 2, 7, 15, 28, 16),
         d_notice + "\033[m\n\n\033[31mFail : Get time-stamp.", stamp_1996, even(stamp_1996), true},
        // The stamp's last nine hours are 2106-02-07 in UTC+9, never 1970.
        {"the last stamp at 12:00", "", 0xFFFFFFFF, dated, "", 4294954800, jst(2106, 2, 7, 12, 0, 0)},
        {"the first of the last nine hours at 12:00", "", 0xFFFFFFFFu - 32399, dated, "", 4294954800,
         jst(2106, 2, 7, 12, 0, 0)},
        {"within the last nine hours at 12:00", "", 0xFFFFFFFFu - 12344, dated, "", 4294954800,
         jst(2106, 2, 7, 12, 0, 0)},
        {"X keeps the last stamp", "X", 0xFFFFFFFF, dated, "", 0xFFFFFFFF, jst(2106, 2, 7, 15, 28, 14)},
        {"X keeps the first of the last nine hours", "X", 0xFFFFFFFFu - 32399, dated, "", 0xFFFFFFFFu - 32399,
         jst(2106, 2, 7, 6, 28, 16)},
        {"X keeps a stamp within the last nine hours", "X", 0xFFFFFFFFu - 12344, dated, "", 0xFFFFFFFFu - 12344,
         jst(2106, 2, 7, 12, 2, 30)},
        {"D with a file time past the header's stamp", "D", stamp_1996, jst(2106, 6, 1, 0, 0, 0),
         d_notice + "\033[m\n\n\033[31mFail : Get time-stamp.", stamp_1996, even(stamp_1996), true},
        {"D with a file time after 2107", "D", stamp_1996, jst(2108, 1, 1, 0, 0, 0),
         d_notice + "\033[m\n\n\033[31mFail : Get time-stamp.", stamp_1996, even(stamp_1996), true},
        {"D and X with a file time before 1980", "DX", stamp_1996, jst(1979, 12, 31, 23, 59, 59),
         d_notice + "\033[m\n\n\033[31mFail : Get time-stamp.", stamp_1996, even(stamp_1996), true},
    };
    // Every row runs in every zone on a newly written file, so no row sees the result of another.
    // The zone's name goes into the failure text.
    for (const char* tz : time_zones) {
        for (const stamp_row& row : rows) {
            header_fields fields;
            fields.stamp = row.header_before;
            const bytes file = make_pic2(fields);
            write("PIC.P2", file);
            set_mtime("PIC.P2", row.mtime_before);
            run_options options;
            // A row without letters passes an empty second argument, not a missing one. The name
            // is given without its extension, and the output must still name PIC.P2.
            options.args = {"PIC", row.letters};
            options.env = {tz};
            const run_result r = run(options);
            const std::string where = row.name + " " + tz;
            // The other edits and the file's date and time still go in, but
            // a run that could not do what D asked does not end as fine.
            const bytes ending = row.date_unread ? "\033[mOK : Time set.\033[m\n" : run_end();
            // The whole output is compared, in order: banner, file line, notices if there are any,
            // ending. An empty notice must add nothing, not even the reset and newline that line()
            // would give.
            EXPECT_EQ(r.out, banner() + file_line("PIC.P2") + (row.notices.empty() ? "" : line(row.notices)) + ending)
                << where;
            EXPECT_EQ(r.status, row.date_unread ? 255 : 0) << where;
            // Comparing with the original bytes plus a new stamp also proves that the rest of the
            // header and the image came through unchanged.
            EXPECT_EQ(read("PIC.P2"), with_stamp(file, row.header_after)) << where;
            EXPECT_EQ(mtime("PIC.P2"), row.mtime_after) << where;
        }
    }
}

// The first run moves the stamp to 12:00 of its day in UTC+9, and noon of that day is noon again.
// Noon is an even second, so the header's stamp and the file's time must agree exactly in the last
// check.
TEST_F(stamp_run_test, a_second_run_changes_nothing) {
    write("PIC.P2", make_pic2({}));
    ASSERT_EQ(run({"PIC"}).status, 0);
    const bytes once = read("PIC.P2");
    const std::int64_t once_mtime = mtime("PIC.P2");
    ASSERT_EQ(run({"PIC"}).status, 0);
    EXPECT_EQ(read("PIC.P2"), once);
    EXPECT_EQ(mtime("PIC.P2"), once_mtime);
    EXPECT_EQ(mtime("PIC.P2"), stamp_of(once));
}

TEST_F(stamp_run_test, setting_the_date_and_time_leaves_the_access_time) {
    // The run's own read may move the access time on, never back to the
    // header's stamp.
    write("PIC.P2", make_pic2({}));
    // A few seconds in the past, so an access time wrongly set from the header would fall below
    // it, while one moved on by reading would not.
    const std::int64_t accessed = time(nullptr) - 5;
    struct timespec times[2] = {{accessed, 0}, {987654321, 0}};
    utimensat(AT_FDCWD, path("PIC.P2").c_str(), times, 0);
    ASSERT_EQ(run({"PIC", "X"}).status, 0);
    struct stat st {};
    stat(path("PIC.P2").c_str(), &st);
    EXPECT_GE(st.st_atim.tv_sec, accessed);
    // The date comes from whole seconds, so no fraction may be left in it.
    EXPECT_EQ(st.st_mtim.tv_nsec, 0);
}

}  // namespace
}  // namespace tvsl_test
