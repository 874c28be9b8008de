#include "timestamp/calendar.hpp"

#include <chrono>

namespace {

using namespace std::chrono;

// Day 1 is 0001-01-01, so 1970-01-01, day 0 of the system clock, is this.
constexpr std::int32_t day_number_of_1970 = 719163;

std::int32_t days_since_1970(int year_value, int month_value, int day_value) {
    // A month before January or after December stands for the year's
    // first day or the next year's, as counting the months before it does.
    if (month_value < 1) month_value = 1;
    if (month_value > 12) {
        month_value = 1;
        ++year_value;
    }
    const sys_days first = year{year_value} / month{static_cast<unsigned>(month_value)} / day{1};
    return static_cast<std::int32_t>(first.time_since_epoch().count()) + day_value - 1;
}

}  // namespace

bool is_leap_year(int year_value) { return year{year_value}.is_leap(); }

int days_in_month(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return days[month - 1] + (month == 2 && is_leap_year(year) ? 1 : 0);
}

std::int32_t day_number(int year_value, int month_value, int day_value) {
    return days_since_1970(year_value, month_value, day_value) + day_number_of_1970;
}

calendar_time calendar_from_local_seconds(std::int64_t local) {
    const sys_seconds at{seconds{local}};
    const sys_days day_start = floor<days>(at);
    const year_month_day ymd{day_start};
    const hh_mm_ss time_of_day{at - day_start};
    calendar_time c;
    c.year = static_cast<std::int16_t>(static_cast<int>(ymd.year()));
    c.month = static_cast<std::int16_t>(static_cast<unsigned>(ymd.month()));
    c.day = static_cast<std::int16_t>(static_cast<unsigned>(ymd.day()));
    c.hour = static_cast<std::int16_t>(time_of_day.hours().count());
    c.minute = static_cast<std::int16_t>(time_of_day.minutes().count());
    c.second = static_cast<std::int16_t>(time_of_day.seconds().count());
    return c;
}

std::int64_t local_seconds_from_calendar(const calendar_time& c) {
    const std::int64_t days_count = days_since_1970(c.year, c.month, c.day);
    return days_count * 86400 + c.hour * 3600 + c.minute * 60 + c.second;
}

calendar_time stamp_to_calendar(std::uint32_t seconds_value) {
    // In 64 bits: the stamp's last nine hours lie past 2^32 once UTC+9 is
    // added, on 2106-02-07, and must not wrap round to 1970.
    return calendar_from_local_seconds(std::int64_t{seconds_value} + JST_OFFSET_SECONDS);
}

std::uint32_t calendar_to_stamp(const calendar_time& c) {
    // Unsigned arithmetic: the value wraps modulo 2^32 like the header's.
    const auto d = static_cast<std::uint32_t>(day_number(c.year, c.month, c.day) - day_number_of_1970);
    return d * 86400u + static_cast<std::uint32_t>(c.hour - 9) * 3600u + static_cast<std::uint32_t>(c.minute) * 60u +
           static_cast<std::uint32_t>(c.second);
}
