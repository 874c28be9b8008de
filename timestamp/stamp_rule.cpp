/*
 * Chooses a header's new stamp; keeping the old one is tested first, so it wins when both flags
 * are set.
 */
#include "timestamp/stamp_rule.hpp"

std::uint32_t decide_header_stamp(const stamp_rule& rule, std::uint32_t old_stamp, const calendar_time& file_date) {
    if (rule.keep_stamp) return old_stamp;
    if (rule.import_dos_stamp) return calendar_to_stamp(file_date);
    calendar_time c = stamp_to_calendar(old_stamp);
    c.hour = 12;
    c.minute = 0;
    c.second = 0;
    return calendar_to_stamp(c);
}
