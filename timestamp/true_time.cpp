#include "timestamp/true_time.hpp"

#include <charconv>
#include <chrono>

#include "timestamp/calendar.hpp"

namespace {

using namespace std::chrono;

constexpr std::int64_t seconds_per_day = 86400;
// 400 Gregorian years are exactly this many days, so a date moved by whole
// eras keeps its month and day: the standard calendar, whose years end at
// 32767, then serves any count of seconds.
constexpr std::int64_t days_per_era = 146097;

std::int64_t floor_divide(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// A field of a date: at least `min_digits` digits, zeros before them.
void append_padded(std::int64_t value, int min_digits, std::string& out) {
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
    const std::int64_t day_count = floor_divide(local, seconds_per_day);
    const std::int64_t rest = local - day_count * seconds_per_day;
    const std::int64_t era = floor_divide(day_count, days_per_era);
    const year_month_day ymd{sys_days{days{day_count - era * days_per_era}}};
    true_time t;
    t.year = static_cast<int>(ymd.year()) + era * 400;
    t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest % 3600 / 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

void append_jst_time(const true_time& t, bool iso_8601, std::string& out) {
    append_padded(t.year, 4, out);
    out.push_back('-');
    append_padded(t.month, 2, out);
    out.push_back('-');
    append_padded(t.day, 2, out);
    out.push_back(iso_8601 ? 'T' : ' ');
    append_padded(t.hour, 2, out);
    out.push_back(':');
    append_padded(t.minute, 2, out);
    out.push_back(':');
    append_padded(t.second, 2, out);
    out.append(iso_8601 ? "+09:00" : " +09:00");
}
