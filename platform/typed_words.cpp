/*
 * Cuts one word at a time out of a byte source that is read one byte ahead. read_word_of_bytes
 * finds where the word starts and ends and counts its Shift-JIS bytes, while the reader passed to
 * it takes in the rest of each character. What was read but does not belong to the word goes back
 * through the source's callbacks.
 */
#include "platform/typed_words.hpp"

#include "codepage/codepage.hpp"

character_read read_shift_jis_character(const byte_input& in, int first, std::string& raw, std::string& cp932) {
    raw.assign(1, static_cast<char>(first));
    if (is_shift_jis_lead(first)) {
        const int next = in.next_byte();
        if (next == input_error) return character_read::failed;
        // A lead byte with nothing after it is still a whole character of one byte.
        if (next != end_of_input) {
            if (is_shift_jis_trail(next)) {
                raw.push_back(static_cast<char>(next));
            } else {
                in.give_back(std::string(1, static_cast<char>(next)));
            }
        }
    }
    cp932 = raw;
    return character_read::whole;
}

bool is_word_space(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

word_result read_word_of_bytes(const byte_input& in, character_reader read_character, std::size_t max_bytes,
                               std::string& word) {
    word.clear();
    int c = in.next_byte();
    while (c >= 0 && is_word_space(static_cast<char32_t>(c))) c = in.next_byte();
    std::string raw;
    std::string cp932;
    while (c >= 0) {
        if (is_word_space(static_cast<char32_t>(c))) {
            in.keep_byte(static_cast<char>(c));
            return word_result::read;
        }
        const character_read got = read_character(in, c, raw, cp932);
        if (got == character_read::failed) return word_result::failed;
        if (got == character_read::unconvertible) return word_result::unconvertible;
        // With a limit of 8 and 7 bytes held, a two-byte character would make 9: its bytes go back
        // as they came and the word ends at 7.
        if (word.size() + cp932.size() > max_bytes) {
            in.give_back(raw);
            return word_result::read;
        }
        word += cp932;
        // Stopping here, before another byte is read, leaves nothing to hand back.
        if (word.size() == max_bytes) return word_result::read;
        c = in.next_byte();
    }
    // An error fails the read even after some characters; the end of input gives what was
    // gathered, perhaps an empty word.
    return c == input_error ? word_result::failed : word_result::read;
}
