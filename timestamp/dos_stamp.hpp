// The file's DOS date and time: two 16-bit words, read and set by handle.
// On this host they stand for the file's modification time, read and
// written as calendar time in UTC+9 whatever the host's time zone.
#pragma once

#include <cstdint>
#include <string>

#include "header/block.hpp"
#include "timestamp/header_stamp.hpp"

struct dos_date_time {
    std::uint16_t date = 0;  // year - 1980 : 7, month : 4, day : 5
    std::uint16_t time = 0;  // hour : 5, minute : 6, second / 2 : 5
};

dos_date_time pack_dos_date_time(const calendar_time& c);
calendar_time unpack_dos_date_time(const dos_date_time& words);

// Seconds since the epoch to DOS words; false when the words cannot hold
// the time (before 1980 or after 2107 in UTC+9).
bool dos_date_time_from_seconds(std::int64_t seconds, dos_date_time& words);
std::int64_t seconds_from_dos_date_time(const dos_date_time& words);

// The modification time that set_dos_stamp gives a file for this header
// stamp: the stamp read as UTC+9, its seconds rounded down to even.
std::int64_t mtime_set_from_stamp(std::uint32_t stamp);

// The header stamp that the D letter takes from a file dated `seconds`
// (its DOS date and time, read as UTC+9); false when the stamp cannot hold
// that date (before 1980, or past the stamp's last time).
bool stamp_from_file_date(std::int64_t seconds, std::uint32_t& stamp);

// The file's DOS date and time as calendar time; false, after the failure
// text, when they cannot be read or the header's stamp cannot hold them.
bool read_dos_stamp(const std::string& name, calendar_time& c);
// Sets the file's DOS date and time from the block's time stamp, when the
// name still leads to the file the run's descriptor `kept` holds.
void set_dos_stamp(const std::string& name, const pic2_header& block, int kept);
