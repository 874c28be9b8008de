// The header keeps its time stamp as seconds since 1970-01-01 00:00:00 UTC;
// the tool shows and edits it as calendar time in UTC+9. One calendar, the
// standard library's, serves the stamp, the DOS date and the true time.
#pragma once

#include <cstdint>

// All fields in UTC+9.
struct calendar_time {
    std::int16_t year = 0;
    std::int16_t month = 0;
    std::int16_t day = 0;
    std::int16_t hour = 0;
    std::int16_t minute = 0;
    std::int16_t second = 0;
};

constexpr std::int32_t JST_OFFSET_SECONDS = 9 * 3600;

bool is_leap_year(int year);
int days_in_month(int year, int month);
// Days of the Gregorian calendar with 0001-01-01 as day 1. A day past its
// month's end runs on into the next month.
std::int32_t day_number(int year, int month, int day);

// Seconds counted from 1970-01-01 00:00:00 of the same clock (here UTC+9)
// and the calendar time they are, both ways.
calendar_time calendar_from_local_seconds(std::int64_t local);
std::int64_t local_seconds_from_calendar(const calendar_time& c);

// The header's unsigned 32-bit stamp as calendar time in UTC+9, and back.
// Every stamp reads as the time it is, from 1970-01-01 09:00:00 up to
// 2106-02-07 15:28:15.
calendar_time stamp_to_calendar(std::uint32_t seconds);
// Modulo 2^32, like the header's unsigned field: a time outside that range
// does not come back from stamp_to_calendar as itself.
std::uint32_t calendar_to_stamp(const calendar_time& c);
