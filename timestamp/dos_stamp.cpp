#include "timestamp/dos_stamp.hpp"

namespace {

std::int64_t local_seconds(int year, int month, int day, int hour, int minute, int second) {
    calendar_time c;
    c.year = static_cast<std::int16_t>(year);
    c.month = static_cast<std::int16_t>(month);
    c.day = static_cast<std::int16_t>(day);
    c.hour = static_cast<std::int16_t>(hour);
    c.minute = static_cast<std::int16_t>(minute);
    c.second = static_cast<std::int16_t>(second);
    return local_seconds_from_calendar(c);
}

}  // namespace

// Years before 1980 get year bits 0 and so read back as 1980, with month, day and time kept.
// Nothing is masked, so the fields must be in calendar range and the year at most 2107, or bits
// would run into the neighbouring field.
dos_date_time pack_dos_date_time(const calendar_time& c) {
    const int year = c.year - 1980 < 0 ? 0 : c.year - 1980;
    dos_date_time words;
    words.date = static_cast<std::uint16_t>(year << 9 | c.month << 5 | c.day);
    words.time = static_cast<std::uint16_t>(c.hour << 11 | c.minute << 5 | c.second / 2);
    return words;
}

calendar_time unpack_dos_date_time(const dos_date_time& words) {
    calendar_time c;
    c.year = static_cast<std::int16_t>((words.date >> 9) + 1980);
    c.month = static_cast<std::int16_t>((words.date >> 5) & 0x0F);
    c.day = static_cast<std::int16_t>(words.date & 0x1F);
    c.hour = static_cast<std::int16_t>(words.time >> 11);
    c.minute = static_cast<std::int16_t>((words.time >> 5) & 0x3F);
    c.second = static_cast<std::int16_t>((words.time & 0x1F) * 2);
    return c;
}

bool dos_date_time_from_seconds(std::int64_t seconds, dos_date_time& words) {
    // The range first: UTC+9 added to the latest dates a host can report
    // would overflow.
    if (seconds < local_seconds(1980, 1, 1, 0, 0, 0) - JST_OFFSET_SECONDS ||
        seconds > local_seconds(2107, 12, 31, 23, 59, 58) - JST_OFFSET_SECONDS)
        return false;
    // The range check also keeps the year within the seven bits, so packing never has to raise it
    // to 1980. On a false return the words are left untouched.
    const std::int64_t local = seconds + JST_OFFSET_SECONDS;
    words = pack_dos_date_time(calendar_from_local_seconds(local));
    return true;
}

std::int64_t seconds_from_dos_date_time(const dos_date_time& words) {
    return local_seconds_from_calendar(unpack_dos_date_time(words)) - JST_OFFSET_SECONDS;
}

// The DOS words reach the end of 2107, the header's unsigned 32-bit stamp
// 2106-02-07 15:28:15 in UTC+9: a time the stamp cannot give back as
// itself would wrap.
bool header_stamp_holds(const dos_date_time& words) {
    // Words that form no real date fail here too: 30 February runs on into March and comes back as
    // a different day.
    const calendar_time c = unpack_dos_date_time(words);
    const calendar_time back = stamp_to_calendar(calendar_to_stamp(c));
    return back.year == c.year && back.month == c.month && back.day == c.day && back.hour == c.hour &&
           back.minute == c.minute && back.second == c.second;
}

std::int64_t mtime_set_from_stamp(std::uint32_t stamp) {
    // From 1980 in UTC+9 on, the DOS words hold the stamp's own calendar
    // time and only round its seconds down to even; a batch pays for this
    // once a file, so the calendar is left out there.
    if (stamp >= first_dos_stamp) return stamp - stamp % 2;
    return seconds_from_dos_date_time(pack_dos_date_time(stamp_to_calendar(stamp)));
}
