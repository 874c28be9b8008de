#include "timestamp/stamp_date.hpp"

#include <chrono>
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

// The days from 1970-01-01 to a date of any year: the standard calendar
// for a year of the first 400, moved by whole eras of 146097 days, as
// true_time_in_jst counts them.
std::int64_t days_since_1970_in_any_year(std::int64_t year, int month, int day) {
    constexpr std::int64_t days_per_era = 146097;
    const std::int64_t era = year >= 0 ? year / 400 : -((-year + 399) / 400);
    const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(year - era * 400)},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    return std::chrono::sys_days{date}.time_since_epoch().count() + era * days_per_era;
}

// What a reader of dates takes.
struct calendar_form {
    bool any_year = false;          // four digits or more, a sign before year 0; else four digits
    bool seconds_required = false;  // the whole "THH:MM:SS"; else a date alone or HH:MM will do
    int hour_alone = 0;             // the hour of a date given alone
};

// "YYYY-MM-DD[THH:MM[:SS]]" as seconds since 1970 UTC, read in UTC+9.
date_parse parse_calendar_text(std::string_view text, const calendar_form& form, std::int64_t& seconds) {
    bool before_year_0 = false;
    std::size_t year_digits = 4;
    if (form.any_year) {
        before_year_0 = text.starts_with('-');
        if (before_year_0) text.remove_prefix(1);
        year_digits = text.find('-');
        if (year_digits == std::string_view::npos || year_digits < 4 || year_digits > 9) return date_parse::malformed;
    }
    int year = 0, month = 0, day = 0, hour = form.hour_alone, minute = 0, second = 0;
    if (!digits_at(text, 0, year_digits, year)) return date_parse::malformed;
    if (before_year_0) year = -year;
    // The rest is as after a year of four digits.
    const std::string_view rest = text.substr(year_digits);
    const std::size_t size = rest.size();
    if (size != 15 && (form.seconds_required || (size != 6 && size != 12))) return date_parse::malformed;
    if (rest[0] != '-' || !digits_at(rest, 1, 2, month) || rest[3] != '-' || !digits_at(rest, 4, 2, day))
        return date_parse::malformed;
    if (size > 6) {
        if (rest[6] != 'T' || !digits_at(rest, 7, 2, hour) || rest[9] != ':' || !digits_at(rest, 10, 2, minute))
            return date_parse::malformed;
        second = 0;
        if (size == 15 && (rest[12] != ':' || !digits_at(rest, 13, 2, second))) return date_parse::malformed;
    }
    // Leap years come round every 400 years.
    const int year_of_era = (year % 400 + 400) % 400 + 2000;
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year_of_era, month) || hour > 23 || minute > 59 ||
        second > 59)
        return date_parse::malformed;
    seconds =
        days_since_1970_in_any_year(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - JST_OFFSET_SECONDS;
    return date_parse::ok;
}

}  // namespace

date_parse parse_stamp_date(const std::string& text, std::uint32_t& stamp) {
    std::int64_t seconds = 0;
    const date_parse parsed = parse_calendar_text(text, calendar_form{false, false, 12}, seconds);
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
    if (time.ends_with(jst)) time.remove_suffix(jst.size());
    return parse_calendar_text(time, calendar_form{true, true, 0}, seconds);
}
