// The rule that decides the header's new time stamp.
#pragma once

#include <cstdint>

#include "timestamp/calendar.hpp"

struct stamp_rule {
    bool import_dos_stamp = false;  // the file's date and time become the stamp
    bool keep_stamp = false;        // the stamp stays as it is
};

// The stamp the header gets: with neither flag the old stamp's date at
// 12:00:00; with only `import_dos_stamp` the file's date and time; with
// `keep_stamp` the old stamp.
std::uint32_t decide_header_stamp(const stamp_rule& rule, std::uint32_t old_stamp, const calendar_time& file_date);
