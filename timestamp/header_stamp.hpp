// The header keeps its time stamp as seconds since 1970-01-01 00:00:00 UTC;
// the tool shows and edits it as calendar time in UTC+9.
#pragma once

#include <cstdint>
#include <string>

#include "driver/command_line.hpp"
#include "header/block.hpp"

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
// Days of the Gregorian calendar with 0001-01-01 as day 1. A day past its
// month's end runs on into the next month.
std::int32_t day_number(int year, int month, int day);
// Every stamp reads as the time it is in UTC+9, from 1970-01-01 09:00:00
// up to 2106-02-07 15:28:15.
calendar_time stamp_to_calendar(std::uint32_t seconds);
// Modulo 2^32, like the header's unsigned field: a time outside that range
// does not come back from stamp_to_calendar as itself.
std::uint32_t calendar_to_stamp(const calendar_time& c);

// Decides the header's new time stamp from the D and X letters. False when
// D was asked for and the file's date and time could not be read: the
// header then keeps its stamp.
bool update_header_stamp(const edit_request& request, pic2_header& block, const std::string& target_name);
