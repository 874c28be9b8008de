// A typed word read from a stream of bytes, the same on every host: white
// space before it skipped, then character by character up to a byte limit
// of Shift-JIS, so that a character that does not fit stays whole for the
// next read. Each host brings its own byte source.
#pragma once

#include <cstddef>
#include <string>

#include "platform/host.hpp"

constexpr int end_of_input = -1;
constexpr int input_error = -2;

struct byte_input {
    int (*next_byte)();                           // a byte, end_of_input or input_error
    void (*keep_byte)(char byte);                 // stays for the next word of this run
    void (*give_back)(const std::string& bytes);  // stays for the next read, from a file for the next run too
};

enum class character_read { whole, failed, unconvertible };
// Reads the character that starts with `first`: its bytes as they came in
// `raw`, and as Shift-JIS in `cp932`.
using character_reader = character_read (*)(const byte_input& in, int first, std::string& raw, std::string& cp932);

// Shift-JIS as it stands: a lead byte and the trail byte after it, or any
// other byte alone (a lead byte before a byte that cannot trail it is one
// character, and that byte is given back).
character_read read_shift_jis_character(const byte_input& in, int first, std::string& raw, std::string& cp932);

bool is_word_space(char32_t c);

word_result read_word_of_bytes(const byte_input& in, character_reader read_character, std::size_t max_bytes,
                               std::string& word);
