/*
 * Formats through a stack buffer with room for the 20 digits of the largest value.
 */
#include "records/decimal.hpp"

void append_digits(std::uint64_t value, std::string& out) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}
