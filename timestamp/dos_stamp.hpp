// The file's DOS date and time: two 16-bit words. On this host they stand
// for the file's modification time, read and written as calendar time in
// UTC+9 whatever the host's time zone.
#pragma once

#include <cstdint>

#include "timestamp/calendar.hpp"

struct dos_date_time {
    std::uint16_t date = 0;  // year - 1980 : 7, month : 4, day : 5
    std::uint16_t time = 0;  // hour : 5, minute : 6, second / 2 : 5
};

// The first time a DOS date holds, 1980-01-01 00:00:00 in UTC+9, as a
// header stamp.
constexpr std::uint32_t first_dos_stamp = 315500400;

dos_date_time pack_dos_date_time(const calendar_time& c);
calendar_time unpack_dos_date_time(const dos_date_time& words);

// Seconds since the epoch to DOS words; false when the words cannot hold
// the time (before 1980 or after 2107 in UTC+9).
bool dos_date_time_from_seconds(std::int64_t seconds, dos_date_time& words);
std::int64_t seconds_from_dos_date_time(const dos_date_time& words);

// True when the header's stamp can hold the time the words give, and read
// it back as itself.
bool header_stamp_holds(const dos_date_time& words);

// The modification time that a run gives a file for this header stamp: the
// stamp read as UTC+9, its seconds rounded down to even.
std::int64_t mtime_set_from_stamp(std::uint32_t stamp);
