#include "set/text_encoding.hpp"

#include "codepage/codepage.hpp"
#include "platform/host.hpp"

namespace {

bool is_ascii(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) > 0x7F) return false;
    }
    return true;
}

}  // namespace

text_conversion given_text_to_cp932(const std::string& text, text_encoding encoding, std::string& cp932) {
    // Characters, not bytes: there is no encoding to be told.
    if (host_arguments_are_characters) encoding = text_encoding::locale;
    switch (encoding) {
        case text_encoding::shift_jis: cp932 = text; return text_conversion::converted;
        case text_encoding::utf8:
            return utf8_to_cp932(text.data(), text.size(), cp932) ? text_conversion::converted
                                                                  : text_conversion::no_shift_jis;
        case text_encoding::locale: break;
    }
    if (host_locale_names_no_encoding() && !is_ascii(text)) return text_conversion::encoding_unsaid;
    return host_text_to_cp932(text, cp932) ? text_conversion::converted : text_conversion::no_shift_jis;
}

namespace {

// What is wrong with a text that did not convert, after its name.
const char* what_is_wrong(text_encoding encoding, text_conversion result) {
    if (result == text_conversion::encoding_unsaid) {
        return "the C locale names no encoding for bytes past ASCII; give --text-encoding utf-8 or "
               "--text-encoding shift-jis";
    }
    return encoding == text_encoding::utf8 && !host_arguments_are_characters
               ? "a character that Shift-JIS lacks, or bytes that are no UTF-8"
               : "a character that Shift-JIS lacks, or bytes that are no text of the locale";
}

}  // namespace

std::string conversion_problem(const char* what, text_encoding encoding, text_conversion result) {
    std::string line = std::string("tvsl-set: ") + what + ": ";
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
