/*
 * Reads the strings, numbers and words of JSON text at a cursor that the caller owns. A string is
 * copied in runs: plain bytes are passed eight at a time, then singly up to the next quote,
 * backslash or control byte, and an escape there is decoded before the next run starts. A number
 * or word is first matched and then refused if the character after it would carry it on; a refusal
 * leaves the cursor where it was.
 */
#include "records/json_read.hpp"

#include <cstdint>
#include <cstring>

#include "codepage/codepage.hpp"
#include "console/shown_text.hpp"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The four hex digits at the cursor, taken; -1 when there are not four.
long take_hex4(json_cursor& at) {
    // The subtraction is unsigned, so the cursor must not be past the end; both calls come after a
    // check that the characters before it exist.
    if (at.bytes.size() - at.at < 4) return -1;
    long value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hex_digit_value(at.bytes[at.at + i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    at.at += 4;
    return value;
}

bool is_high_surrogate(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// After "\u": one UTF-16 unit, or a surrogate pair written as two escapes.
json_problem read_unicode_escape(json_cursor& at, std::string& out) {
    const long first = take_hex4(at);
    if (first < 0) return json_problem::short_unicode_escape;
    char32_t code_point = static_cast<char32_t>(first);
    if (is_high_surrogate(first)) {
        if (!at.next_is("\\u")) return json_problem::lone_surrogate;
        at.at += 2;
        const long second = take_hex4(at);
        if (second < 0) return json_problem::short_unicode_escape;
        if (!is_low_surrogate(second)) return json_problem::lone_surrogate;
        // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        code_point = static_cast<char32_t>(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
    } else if (is_low_surrogate(first)) {
        return json_problem::lone_surrogate;
    }
    utf8_encode(code_point, out);
    return json_problem::none;
}

// At a backslash inside a string.
json_problem read_escape(json_cursor& at, std::string& out) {
    ++at.at;
    if (at.at_end()) return json_problem::ends_in_string;
    const char c = at.peek();
    ++at.at;
    switch (c) {
        case '"': out.push_back('"'); return json_problem::none;
        case '\\': out.push_back('\\'); return json_problem::none;
        case '/': out.push_back('/'); return json_problem::none;
        case 'b': out.push_back('\b'); return json_problem::none;
        case 'f': out.push_back('\f'); return json_problem::none;
        case 'n': out.push_back('\n'); return json_problem::none;
        case 'r': out.push_back('\r'); return json_problem::none;
        case 't': out.push_back('\t'); return json_problem::none;
        case 'u': return read_unicode_escape(at, out);
        default: return json_problem::unknown_escape;
    }
}

// Past the bytes from `at` that a string holds as they are, eight at a
// time while none of the eight is a quote, a backslash or a control
// character (the bytes of a table's strings are mostly such runs).
std::size_t passed_plain_bytes(std::string_view bytes, std::size_t at) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t high_bits = 0x8080808080808080u;
    // Taking one from a zero byte sets its high bit, and `~word` rules out bytes that had it set
    // already. A borrow can mark a byte next to a real zero wrongly, but never without one, so the
    // yes or no is exact.
    const auto has_zero_byte = [](std::uint64_t word) { return ((word - ones) & ~word & high_bits) != 0; };
    while (bytes.size() - at >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, 8);
        // A byte below 0x20, and only such a byte, has its three high bits clear.
        const std::uint64_t control = word & (0xE0 * ones);
        // The XOR turns a matching byte into zero. Which of the eight it was is not worked out
        // here: the caller's byte loop finds it, and also handles a tail shorter than eight.
        if (has_zero_byte(word ^ ('"' * ones)) || has_zero_byte(word ^ ('\\' * ones)) || has_zero_byte(control)) break;
        at += 8;
    }
    return at;
}

}  // namespace

json_problem read_json_string(json_cursor& at, std::string& out) {
    ++at.at;
    for (;;) {
        // The bytes up to the next quote, backslash or control, in one append.
        std::size_t end = passed_plain_bytes(at.bytes, at.at);
        while (end < at.bytes.size() && at.bytes[end] != '"' && at.bytes[end] != '\\' &&
               static_cast<unsigned char>(at.bytes[end]) >= 0x20)
            ++end;
        out.append(at.bytes.substr(at.at, end - at.at));
        at.at = end;
        if (at.at_end()) return json_problem::ends_in_string;
        if (at.peek() == '"') {
            ++at.at;
            return json_problem::none;
        }
        // The run stops only at a quote, a backslash or a byte below 0x20, so this is a control
        // byte. A raw LF is refused here too, which is why `line` needs no counting inside
        // strings.
        if (at.peek() != '\\') return json_problem::control_in_string;
        // On a problem `out` keeps what was decoded before it, and the cursor stays where reading
        // stopped.
        if (const json_problem problem = read_escape(at, out); problem != json_problem::none) return problem;
    }
}

bool continues_json_word(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' || c == '-' ||
           c == '_';
}

std::size_t json_number_length(std::string_view text) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && is_digit(text[i])) ++i;
        return i > start;
    };
    if (i < text.size() && text[i] == '-') ++i;
    // A leading zero is the whole integer part: "01" gives length 1, and take_json_number then
    // refuses it because of the 1 that follows.
    if (i < text.size() && text[i] == '0') {
        ++i;
    } else if (!digits()) {
        return 0;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        // A point without digits after it spoils the whole number: "1." gives 0, not 1.
        if (!digits()) return 0;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return 0;
    }
    return i;
}

std::string_view take_json_number(json_cursor& at) {
    const std::string_view rest = at.bytes.substr(at.at);
    const std::size_t length = json_number_length(rest);
    // For "1.5.2" the length is 3 and the next character is a point, so nothing is taken; for
    // "12," it is 2 and the comma ends the number.
    if (length == 0 || (length < rest.size() && continues_json_word(rest[length]))) return {};
    at.at += length;
    return rest.substr(0, length);
}

bool take_json_word(json_cursor& at, std::string_view word) {
    if (!at.next_is(word)) return false;
    const std::size_t after = at.at + word.size();
    if (after < at.bytes.size() && continues_json_word(at.bytes[after])) return false;
    at.at = after;
    return true;
}
