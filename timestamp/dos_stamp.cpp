#include "timestamp/dos_stamp.hpp"

#include <chrono>

#include "driver/console.hpp"
#include "header/file_guard.hpp"
#include "platform/host.hpp"

namespace {

constexpr std::int64_t seconds_per_day = 86400;

// The DOS file services, by handle, as this host provides them.
int dos_open(const std::string& name, int access_mode) {
    return access_mode == 0 ? host_open_read(name.c_str()) : host_open_update(name.c_str());
}

bool dos_get_date_time(int handle, dos_date_time& words) {
    std::int64_t seconds = 0;
    return host_get_mtime(handle, seconds) && dos_date_time_from_seconds(seconds, words);
}

// The DOS words reach the end of 2107, the header's unsigned 32-bit stamp
// 2106-02-07 15:28:15 in UTC+9: a time the stamp cannot give back as
// itself would wrap.
bool header_stamp_holds(const dos_date_time& words) {
    const calendar_time c = unpack_dos_date_time(words);
    const calendar_time back = stamp_to_calendar(calendar_to_stamp(c));
    return back.year == c.year && back.month == c.month && back.day == c.day && back.hour == c.hour &&
           back.minute == c.minute && back.second == c.second;
}

bool dos_set_date_time(int handle, const dos_date_time& words) {
    return host_set_mtime(handle, seconds_from_dos_date_time(words));
}

std::int64_t local_seconds(int year, int month, int day, int hour, int minute, int second) {
    const std::int64_t days = day_number(year, month, day) - day_number(1970, 1, 1);
    return days * seconds_per_day + hour * 3600 + minute * 60 + second;
}

}  // namespace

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
    const std::int64_t local = seconds + JST_OFFSET_SECONDS;
    std::int64_t days = local / seconds_per_day;
    std::int64_t rest = local % seconds_per_day;
    const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{days}}};
    calendar_time c;
    c.year = static_cast<std::int16_t>(static_cast<int>(ymd.year()));
    c.month = static_cast<std::int16_t>(static_cast<unsigned>(ymd.month()));
    c.day = static_cast<std::int16_t>(static_cast<unsigned>(ymd.day()));
    c.hour = static_cast<std::int16_t>(rest / 3600);
    c.minute = static_cast<std::int16_t>(rest % 3600 / 60);
    c.second = static_cast<std::int16_t>(rest % 60);
    words = pack_dos_date_time(c);
    return true;
}

std::int64_t seconds_from_dos_date_time(const dos_date_time& words) {
    const calendar_time c = unpack_dos_date_time(words);
    return local_seconds(c.year, c.month, c.day, c.hour, c.minute, c.second) - JST_OFFSET_SECONDS;
}

std::int64_t mtime_set_from_stamp(std::uint32_t stamp) {
    return seconds_from_dos_date_time(pack_dos_date_time(stamp_to_calendar(stamp)));
}

bool read_dos_stamp(const std::string& name, calendar_time& c) {
    const int handle = dos_open(name, 0);
    if (handle < 0) {
        print_line("\n\033[31mFail : File open.");
        return false;
    }
    dos_date_time words;
    const bool got = dos_get_date_time(handle, words) && header_stamp_holds(words);
    if (!got) print_line("\n\033[31mFail : Get time-stamp.");
    close_or_end_run(handle);
    if (got) c = unpack_dos_date_time(words);
    return got;
}

void set_dos_stamp(const std::string& name, const pic2_header& block, int kept) {
    const dos_date_time words = pack_dos_date_time(stamp_to_calendar(get_u32(block, header_offset::time_stamp)));
    const int handle = dos_open(name, 2);
    if (handle == host_cannot_open) {
        // The header is written but the date and time are not: a failure.
        print_line("\n\033[31mFail : File open.");
        end_run(255);
    }
    // Another file saved under the name since the write keeps its own date.
    if (!same_file_as_kept(handle, kept)) {
        if (handle >= 0) host_close(handle);
        end_file_changed();
    }
    if (dos_set_date_time(handle, words)) {
        print_line("OK : Time set.");
    } else {
        print_line("\n\033[31mFail : Time set.");
    }
    close_or_end_run(handle);
}
