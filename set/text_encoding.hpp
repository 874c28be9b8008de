// How the texts given on the command line are taken: in the locale's
// encoding unless --text-encoding says which one they are in. Nothing is
// guessed: in the C locale, which names no encoding, a text past ASCII
// needs --text-encoding.
#pragma once

#include <string>
#include <string_view>

#include "console/shown_text.hpp"

enum class text_encoding {
    locale,     // the locale's encoding
    utf8,       // UTF-8, converted to Shift-JIS whatever the locale
    shift_jis,  // Shift-JIS already: the bytes are stored as they are
};

enum class text_conversion {
    converted,
    no_shift_jis,     // a character Shift-JIS lacks, or bytes that are no text of the encoding
    encoding_unsaid,  // bytes past ASCII in the C locale without --text-encoding
};

// True for a text that no encoding is said for: bytes past ASCII in the C
// locale without --text-encoding. Such a text is refused as it is
// converted, with the reason.
bool text_encoding_unsaid(std::string_view text, text_encoding encoding);

// Reads one character of a text given in `encoding`, so that no byte of a
// longer character is taken for a brace or another ASCII character: in
// Shift-JIS a lead byte (0x81 to 0x9F, 0xE0 to 0xFC) and the byte after it
// (0x40 to 0x7E, 0x80 to 0xFC) are one character, whatever they stand for.
character_decoder given_text_characters(text_encoding encoding);

// A text given in `encoding` as a message shows it: in the locale's
// encoding as it stands, its controls escaped; in Shift-JIS whatever the
// locale (--text-encoding shift-jis) with every byte of a character past
// ASCII as "\xNN", so that a terminal of another encoding cannot misread
// it, nor take a character's second byte for a brace.
void append_shown_given_text(std::string_view text, text_encoding encoding, std::string& out);

// A text given on the command line (or made from it) in Shift-JIS.
text_conversion given_text_to_cp932(const std::string& text, text_encoding encoding, std::string& cp932);

// The usage error's line for a text of `what` ("--title") that did not
// convert.
std::string conversion_problem(const char* what, text_encoding encoding, text_conversion result);
// Why a file fails whose text made from its path did not convert; null
// for a text that did.
const char* path_conversion_problem(text_encoding encoding, text_conversion result);
