// Compiled with the execution character set CP932.
#include "timestamp/header_stamp.hpp"

#include "driver/console.hpp"
#include "timestamp/dos_stamp.hpp"

namespace {

// Lengths in a common year, indexed by month - 1; the leap day is added where the table is used.
constexpr int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::uint32_t seconds_per_day = 86400;

// The month must be 1 to 12, since it indexes the table unchecked.
std::uint32_t days_in_month(int year, int month) {
    return static_cast<std::uint32_t>(month_days[month - 1] + (month == 2 && is_leap_year(year) ? 1 : 0));
}

}  // namespace

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Counts the y whole years before this one, with their leap days, then the months and the day. For
// 1970-01-01, y is 1969: 718685 + 492 - 19 + 4 + 1 = 719163.
std::int32_t day_number(int year, int month, int day) {
    const std::int32_t y = year - 1;
    std::int32_t days = 365 * y + y / 4 - y / 100 + y / 400;
    // The bound of 12 keeps a larger month from reading past the table; a month below 1 adds
    // nothing.
    for (int m = 1; m < month && m <= 12; ++m) days += month_days[m - 1];
    if (month > 2 && is_leap_year(year)) days += 1;
    return days + day;
}

calendar_time stamp_to_calendar(std::uint32_t seconds) {
    // In 64 bits: the stamp's last nine hours lie past 2^32 once UTC+9 is
    // added, on 2106-02-07, and must not wrap round to 1970.
    std::uint64_t s = std::uint64_t{seconds} + static_cast<std::uint64_t>(JST_OFFSET_SECONDS);
    int year = 1970;
    // Takes off whole years until the rest lies inside one. A rest equal to the year's length goes
    // on to the next year, as its first second. The largest stamp ends in 2106, after 136
    // subtractions.
    for (;;) {
        const std::uint64_t length = is_leap_year(year) ? 31622400u : 31536000u;
        if (s < length) break;
        s -= length;
        ++year;
    }
    int month = 1;
    // The rest is shorter than the year, so this stops by December and the month stays inside the
    // table.
    for (;;) {
        const std::uint64_t length = std::uint64_t{days_in_month(year, month)} * seconds_per_day;
        if (s < length) break;
        s -= length;
        ++month;
    }
    calendar_time c;
    c.year = static_cast<std::int16_t>(year);
    c.month = static_cast<std::int16_t>(month);
    c.day = static_cast<std::int16_t>(s / seconds_per_day + 1);
    s %= seconds_per_day;
    c.hour = static_cast<std::int16_t>(s / 3600);
    s %= 3600;
    c.minute = static_cast<std::int16_t>(s / 60);
    c.second = static_cast<std::int16_t>(s % 60);
    return c;
}

std::uint32_t calendar_to_stamp(const calendar_time& c) {
    // Unsigned arithmetic: the value wraps modulo 2^32 like the header's.
    const auto d = static_cast<std::uint32_t>(day_number(c.year, c.month, c.day) - day_number(1970, 1, 1));
    // An hour before 9 goes negative and wraps, which borrows from the day count: 1970-01-02
    // 00:00:00 gives 86400 - 32400 = 54000.
    return d * seconds_per_day + static_cast<std::uint32_t>(c.hour - 9) * 3600u +
           static_cast<std::uint32_t>(c.minute) * 60u + static_cast<std::uint32_t>(c.second);
}

// The block is written only in the last step, so an early return leaves it as it was. With both
// flags set the file's date is still read, and a failed read still returns false, although the
// stamp would be kept anyway.
bool update_header_stamp(const edit_request& request, pic2_header& block, const std::string& target_name) {
    calendar_time c = stamp_to_calendar(get_u32(block, header_offset::time_stamp));
    if (request.import_dos_stamp) {
        print_line("\033[33m》ＤＯＳのタイムスタンプを吸い込みました。");
        // Without the file's date and time the header keeps its own stamp.
        if (!read_dos_stamp(target_name, c)) return false;
    }
    // With neither flag, the stamp keeps its UTC+9 date and moves to noon.
    if (!request.import_dos_stamp && !request.keep_stamp) {
        c.hour = 12;
        c.minute = 0;
        c.second = 0;
    }
    const std::uint32_t s = calendar_to_stamp(c);
    if (!request.keep_stamp) put_u32(block, header_offset::time_stamp, s);
    return true;
}
