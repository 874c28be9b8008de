// Whole numbers in decimal, as every record, table and command line of the
// batch programs writes and reads them: written with no sign but a minus,
// no padding and no separator; read back in the same form alone.
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

// The digits of `value`: what append_number writes, in one place out of
// line, so that the many lines that write a number stay small.
void append_digits(std::uint64_t value, std::string& out);

template <std::integral Number>
inline void append_number(Number value, std::string& out) {
    if constexpr (std::is_signed_v<Number>) {
        if (value < 0) {
            out.push_back('-');
            append_digits(0 - static_cast<std::uint64_t>(value), out);
            return;
        }
    }
    append_digits(static_cast<std::uint64_t>(value), out);
}

// All of `text` as a number of the type: digits, after a minus for a signed
// type; no blank, no plus, no fraction, nothing that `Number` cannot hold.
// `value` is left as it was when `text` is no such number.
template <std::integral Number>
inline bool parse_decimal(std::string_view text, Number& value) {
    if (text.empty()) return false;
    Number parsed{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, parsed);
    if (error != std::errc{} || stop != end) return false;
    value = parsed;
    return true;
}
