// Any count of seconds since 1970-01-01 00:00:00 UTC as the calendar time
// it truly is in UTC+9: no 32-bit wrap and no year limit, for showing a
// header stamp or a file's date as they are rather than as DOS keeps them.
#pragma once

#include <cstdint>
#include <string>

struct true_time {
    std::int64_t year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

true_time true_time_in_jst(std::int64_t seconds);

// "1996-03-03 21:30:00 +09:00", or with `iso_8601` "1996-03-03T21:30:00+09:00".
void append_jst_time(const true_time& t, bool iso_8601, std::string& out);
