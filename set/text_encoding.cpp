/*
 * Converts given texts to code page 932, splits them into characters and words the messages for
 * texts that fail. The encoding the caller names first passes through encoding_of_given_text, and
 * what comes out picks the decoder or converter: the Shift-JIS pair reader below, the UTF-8
 * functions or the host's own for the locale. given_text_to_cp932 asks text_encoding_unsaid before
 * it converts, and its result is what conversion_problem and path_conversion_problem put into
 * words. No state is kept between calls.
 */
#include "set/text_encoding.hpp"

#include "batch/output.hpp"
#include "codepage/codepage.hpp"
#include "platform/host.hpp"

namespace {

bool is_ascii(std::string_view text) {
    for (const char c : text) {
        // Without the cast, a byte past 0x7F is negative where char is signed and would pass as
        // ASCII.
        if (static_cast<unsigned char>(c) > 0x7F) return false;
    }
    return true;
}

// Characters, not bytes, arrive where the command line is characters:
// there is no encoding to be told.
text_encoding encoding_of_given_text(text_encoding encoding) {
    return host_arguments_are_characters ? text_encoding::locale : encoding;
}

// The gap between the two ranges holds the one-byte katakana (0xA1 to 0xDF), which must not
// swallow the byte after them.
bool is_lead_byte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool is_trail_byte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

constexpr char32_t no_character = 0xFFFD;

// A pair is one character even where code page 932 assigns it nothing, so
// that its second byte is never read on its own.
std::size_t shift_jis_character(const unsigned char* bytes, std::size_t size, char32_t& code_point) {
    // The size is tested first, so a lead byte that ends the text stands alone and nothing past
    // the end is read. 83 65 gives 2; 83 20 gives 1, and the space is read next.
    const std::size_t length = size >= 2 && is_lead_byte(bytes[0]) && is_trail_byte(bytes[1]) ? 2 : 1;
    if (cp932_decode(bytes, length, code_point) != length) code_point = no_character;
    return length;
}

// Where no encoding is said, every byte stands alone.
std::size_t single_byte(const unsigned char* bytes, std::size_t, char32_t& code_point) {
    code_point = bytes[0] < 0x80 ? bytes[0] : no_character;
    return 1;
}

}  // namespace

// An empty or pure ASCII text is never unsaid, whatever the locale.
bool text_encoding_unsaid(std::string_view text, text_encoding encoding) {
    return encoding_of_given_text(encoding) == text_encoding::locale && host_locale_names_no_encoding() &&
           !is_ascii(text);
}

character_decoder given_text_characters(text_encoding encoding) {
    switch (encoding_of_given_text(encoding)) {
        case text_encoding::shift_jis: return shift_jis_character;
        case text_encoding::utf8: return utf8_decode;
        case text_encoding::locale: break;
    }
    return host_locale_names_no_encoding() ? single_byte : host_console_character;
}

void append_shown_given_text(std::string_view text, text_encoding encoding, std::string& out) {
    // UTF-8 texts take this way too, read by the console's decoder and not by utf8_decode.
    if (encoding_of_given_text(encoding) != text_encoding::shift_jis) {
        append_shown_text(text, host_console_character, out);
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t at = 0; at < text.size();) {
        char32_t unused = 0;
        const std::size_t length = shift_jis_character(bytes + at, text.size() - at, unused);
        // For 61 83 7B, the "a" is shown as it is, then 83 7B is escaped as one pair, so its 7B
        // never shows as a brace. Controls and 0x7F are escaped too.
        if (length == 1 && bytes[at] >= 0x20 && bytes[at] < 0x7F) {
            out.push_back(text[at]);
        } else {
            append_escaped_bytes(text.substr(at, length), out);
        }
        at += length;
    }
}

text_conversion given_text_to_cp932(const std::string& text, text_encoding encoding, std::string& cp932) {
    // Comes before any conversion, so that the result names the missing encoding and cp932 stays
    // untouched.
    if (text_encoding_unsaid(text, encoding)) return text_conversion::encoding_unsaid;
    switch (encoding_of_given_text(encoding)) {
        case text_encoding::shift_jis: cp932 = text; return text_conversion::converted;
        case text_encoding::utf8:
            return utf8_to_cp932(text.data(), text.size(), cp932) ? text_conversion::converted
                                                                  : text_conversion::no_shift_jis;
        case text_encoding::locale: break;
    }
    return host_text_to_cp932(text, cp932) ? text_conversion::converted : text_conversion::no_shift_jis;
}

namespace {

// What is wrong with a text that did not convert, after its name.
const char* what_is_wrong(text_encoding encoding, text_conversion result) {
    if (result == text_conversion::encoding_unsaid) {
        return "the C locale names no encoding for bytes past ASCII; give --text-encoding utf-8 or "
               "--text-encoding shift-jis";
    }
    // `encoding` is as the caller gave it, so the host is asked again here: where arguments are
    // characters, the text was converted as the locale's even if UTF-8 was named.
    return encoding == text_encoding::utf8 && !host_arguments_are_characters
               ? "a character that Shift-JIS lacks, or bytes that are no UTF-8"
               : "a character that Shift-JIS lacks, or bytes that are no text of the locale";
}

}  // namespace

std::string conversion_problem(const char* what, text_encoding encoding, text_conversion result) {
    std::string line = program_line(what) + ": ";
    // The unsaid wording is a sentence of its own; the others are only what "the text has".
    if (result != text_conversion::encoding_unsaid) line += "the text has ";
    return line + what_is_wrong(encoding, result);
}

const char* path_conversion_problem(text_encoding encoding, text_conversion result) {
    switch (result) {
        case text_conversion::converted: return nullptr;
        case text_conversion::encoding_unsaid:
            return "its path has bytes past ASCII, which the C locale names no encoding for; give --text-encoding";
        case text_conversion::no_shift_jis: break;
    }
    return encoding == text_encoding::utf8 && !host_arguments_are_characters
               ? "its path has a character that Shift-JIS lacks, or bytes that are no UTF-8"
               : "its path has a character that Shift-JIS lacks, or bytes that are no text of the locale";
}
