#include "timestamp/true_time.hpp"

#include <charconv>

#include "timestamp/header_stamp.hpp"

namespace {

constexpr std::int64_t seconds_per_day = 86400;

std::int64_t floor_divide(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Days since 1970-01-01 to the Gregorian date, counted in eras of 400 years
// (146097 days), which repeat exactly.
void civil_from_days(std::int64_t days, std::int64_t& year, int& month, int& day) {
    const std::int64_t z = days + 719468;  // days since 0000-03-01
    const std::int64_t era = floor_divide(z, 146097);
    const std::int64_t day_of_era = z - era * 146097;
    const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
    day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
    month = static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
    year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
}

void append_number(std::int64_t value, int min_digits, std::string& out) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value).ptr;
    if (value < 0) out.push_back('-');
    for (int pad = min_digits - static_cast<int>(end - digits); pad > 0; --pad) out.push_back('0');
    out.append(digits, end);
}

}  // namespace

true_time true_time_in_jst(std::int64_t seconds) {
    // Far beyond any date a file system keeps; the limit only keeps the
    // arithmetic below from overflowing.
    constexpr std::int64_t limit = std::int64_t{1} << 56;
    if (seconds > limit) seconds = limit;
    if (seconds < -limit) seconds = -limit;
    const std::int64_t local = seconds + JST_OFFSET_SECONDS;
    const std::int64_t days = floor_divide(local, seconds_per_day);
    const std::int64_t rest = local - days * seconds_per_day;
    true_time t;
    civil_from_days(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest % 3600 / 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

void append_jst_time(const true_time& t, bool iso_8601, std::string& out) {
    append_number(t.year, 4, out);
    out.push_back('-');
    append_number(t.month, 2, out);
    out.push_back('-');
    append_number(t.day, 2, out);
    out.push_back(iso_8601 ? 'T' : ' ');
    append_number(t.hour, 2, out);
    out.push_back(':');
    append_number(t.minute, 2, out);
    out.push_back(':');
    append_number(t.second, 2, out);
    out.append(iso_8601 ? "+09:00" : " +09:00");
}
