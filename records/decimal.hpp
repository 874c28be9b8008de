// Whole numbers in decimal, as every record, table and command line of the
// batch programs writes and reads them: written with no sign but a minus,
// no padding and no separator; read back in the same form alone.
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

// Inline: tvsl-info writes a number for most keys of every file.
template <std::integral Number>
inline void append_number(Number value, std::string& out) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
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
