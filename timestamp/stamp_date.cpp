#include "timestamp/stamp_date.hpp"

#include <string_view>

#include "timestamp/calendar.hpp"
#include "timestamp/dos_stamp.hpp"

namespace {

// Fields of a fixed width at fixed places, each only digits.
bool digits_at(std::string_view text, std::size_t at, std::size_t width, int& value) {
    if (at + width > text.size()) return false;
    value = 0;
    for (const char c : text.substr(at, width)) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

namespace {

// "YYYY-MM-DD[THH:MM[:SS]]" as seconds since 1970 UTC, read in UTC+9; a
// date alone is at `hour_alone`:00:00.
date_parse parse_calendar_text(std::string_view text, int hour_alone, std::int64_t& seconds) {
    int year = 0, month = 0, day = 0, hour = hour_alone, minute = 0, second = 0;
    const std::size_t size = text.size();
    if (size != 10 && size != 16 && size != 19) return date_parse::malformed;
    if (!digits_at(text, 0, 4, year) || text[4] != '-' || !digits_at(text, 5, 2, month) || text[7] != '-' ||
        !digits_at(text, 8, 2, day))
        return date_parse::malformed;
    if (size > 10) {
        if (text[10] != 'T' || !digits_at(text, 11, 2, hour) || text[13] != ':' || !digits_at(text, 14, 2, minute))
            return date_parse::malformed;
        second = 0;
        if (size == 19 && (text[16] != ':' || !digits_at(text, 17, 2, second))) return date_parse::malformed;
    }
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return date_parse::malformed;
    const std::int64_t days = day_number(year, month, day) - day_number(1970, 1, 1);
    seconds = days * 86400 + hour * 3600 + minute * 60 + second - JST_OFFSET_SECONDS;
    return date_parse::ok;
}

}  // namespace

date_parse parse_stamp_date(const std::string& text, std::uint32_t& stamp) {
    std::int64_t seconds = 0;
    const date_parse parsed = parse_calendar_text(text, 12, seconds);
    if (parsed != date_parse::ok) return parsed;
    // From the first time a DOS date holds to the stamp's last second.
    constexpr std::int64_t last = 0xFFFFFFFFLL;
    if (seconds < first_dos_stamp || seconds > last) return date_parse::out_of_range;
    stamp = static_cast<std::uint32_t>(seconds);
    return date_parse::ok;
}

date_parse parse_jst_time(const std::string& text, std::int64_t& seconds) {
    std::string_view time = text;
    constexpr std::string_view jst = "+09:00";
    if (time.size() == 25 && time.substr(19) == jst) time.remove_suffix(jst.size());
    if (time.size() != 19) return date_parse::malformed;
    return parse_calendar_text(time, 0, seconds);
}
