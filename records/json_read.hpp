// The one reader of JSON text, for tvsl-set's tables and its undo log: the
// blanks between tokens, strings with every escape and surrogate pair,
// numbers as the grammar has them, and the words true, false and null. A
// caller walks its own structure over these steps and says what a problem
// means where it met it; nothing here recurses or allocates beyond the
// strings it is given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A place in JSON text, and the line it is on, from 1.
struct json_cursor {
    std::string_view bytes;
    std::size_t at = 0;
    long line = 1;

    bool at_end() const { return at >= bytes.size(); }
    char peek() const { return bytes[at]; }
    bool next_is(std::string_view text) const { return bytes.substr(at, text.size()) == text; }
};

// Past blanks (space, tab, CR, LF), each LF counted as a line. Inline: a
// table's reader skips blanks around every token.
inline void skip_json_blanks(json_cursor& at) {
    for (; !at.at_end(); ++at.at) {
        const char c = at.peek();
        if (c == '\n') {
            ++at.line;
        } else if (c != ' ' && c != '\t' && c != '\r') {
            return;
        }
    }
}

enum class json_problem {
    none,
    ends_in_string,        // the text ends before the closing quote
    control_in_string,     // a byte below 0x20 not written as an escape
    unknown_escape,        // a backslash before no escape's letter
    short_unicode_escape,  // \u without four hex digits
    lone_surrogate,        // half of a surrogate pair, or one of two halves that are no pair
};

// At a string's opening quote: its text decoded and appended to `out`, the
// cursor past the closing quote. The bytes between escapes are copied as
// they are; whether they are UTF-8 is the caller's to check.
json_problem read_json_string(json_cursor& at, std::string& out);

// A character that would carry on a number or word before it: "01", "1.5.2"
// and "truly" are no JSON values.
bool continues_json_word(char c);

// The length of the number that the grammar finds at the start of `text`
// (a minus, an integer part without leading zeros, a fraction, an
// exponent), or 0 when none starts there.
std::size_t json_number_length(std::string_view text);

// A number at the cursor, whole (not followed by a character that carries
// it on): its literal as written, the cursor past it. Empty, the cursor
// where it was, when no such number starts there.
std::string_view take_json_number(json_cursor& at);

// The word (true, false or null) at the cursor, whole, taken.
bool take_json_word(json_cursor& at, std::string_view word);
