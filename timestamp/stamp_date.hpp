// A date and time typed on the command line, as a header stamp.
#pragma once

#include <cstdint>
#include <string>

enum class date_parse { ok, malformed, out_of_range };
// "YYYY-MM-DD[THH:MM[:SS]]" in UTC+9 as a header stamp; a date alone is
// taken at 12:00:00, as tvsl's rule for a date without a time gives it.
// Out of range: a date before what a DOS date holds (1980) or past the
// stamp's last time (2106-02-07T15:28:15).
date_parse parse_stamp_date(const std::string& text, std::uint32_t& stamp);

// "YYYY-MM-DDTHH:MM:SS+09:00", a time as tvsl-info's tables show it, as
// seconds since 1970-01-01 00:00:00 UTC; the offset may be left out (the
// time is then read as UTC+9), and no other offset is taken. The year has
// four digits or more, and a minus sign before year 0, as a file's date
// far from today shows.
date_parse parse_jst_time(const std::string& text, std::int64_t& seconds);
