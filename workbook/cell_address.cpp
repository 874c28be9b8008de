/*
 * Turns column numbers into letters and back, and checks that a parsed reference lies within the
 * sheet. Columns count from 0 and rows from 1 in both directions.
 */
#include "workbook/cell_address.hpp"

#include <algorithm>
#include <charconv>

std::string column_letters(std::size_t column) {
    std::string letters;
    // Letters have no zero digit, hence the n - 1. Column 27 starts as n = 28, gives B, then n = 1
    // gives A, reversed to AB.
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26) letters.push_back(static_cast<char>('A' + (n - 1) % 26));
    std::reverse(letters.begin(), letters.end());
    return letters;
}

std::string cell_address(std::size_t row, std::size_t column) { return column_letters(column) + std::to_string(row); }

bool parse_cell_address(std::string_view address, std::uint32_t& column, std::uint32_t& row) {
    std::size_t i = 0;
    std::uint32_t number = 0;
    while (i < address.size() && i < 3) {
        char c = address[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') break;
        number = number * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
        ++i;
    }
    // A fourth letter is left among the digits and fails there. The outputs are written only on
    // success.
    if (i == 0 || number > sheet_columns) return false;
    const std::string_view digits = address.substr(i);
    if (digits.empty() || digits.front() == '0') return false;
    std::uint32_t parsed_row = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed_row);
    if (error != std::errc{} || end != digits.data() + digits.size() || parsed_row > sheet_rows) return false;
    column = number - 1;
    row = parsed_row;
    return true;
}
