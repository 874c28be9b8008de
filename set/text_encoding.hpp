// How the texts given on the command line are taken: in the locale's
// encoding unless --text-encoding says which one they are in. Nothing is
// guessed: in the C locale, which names no encoding, a text past ASCII
// needs --text-encoding.
#pragma once

#include <string>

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

// A text given on the command line (or made from it) in Shift-JIS.
text_conversion given_text_to_cp932(const std::string& text, text_encoding encoding, std::string& cp932);

// The usage error's line for a text of `what` ("--title") that did not
// convert.
std::string conversion_problem(const char* what, text_encoding encoding, text_conversion result);
// Why a file fails whose text made from its path did not convert; null
// for a text that did.
const char* path_conversion_problem(text_encoding encoding, text_conversion result);
