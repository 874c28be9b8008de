/*
 * Writes cell text as XML content with the _xHHHH_ escape, and reads that escape back. Both
 * directions go through the text once from left to right, and neither looks again at what it has
 * already produced, which is what lets an escaped underscore protect the characters after it.
 */
#include "workbook/ooxml_text.hpp"

#include <cstdint>

#include "codepage/codepage.hpp"
#include "workbook/xml.hpp"

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code of an escape _xHHHH_ at the start of `text`, or -1.
long escape_at(std::string_view text) {
    if (text.size() < 7 || text[0] != '_' || text[1] != 'x' || text[6] != '_') return -1;
    long code = 0;
    for (std::size_t i = 2; i < 6; ++i) {
        const int digit = hex_value(text[i]);
        if (digit < 0) return -1;
        code = code * 16 + digit;
    }
    return code;
}

void append_escape(std::string& out, std::uint32_t code) {
    out.append("_x");
    // Four digits hold codes up to FFFF only; the callers pass an underscore or a character that
    // is_escaped_in_xml accepts, none of them larger.
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(hex_digits[(code >> shift) & 0xF]);
    out.push_back('_');
}

bool is_escaped_in_xml(char32_t c) {
    return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F || c == 0xFFFE || c == 0xFFFF;
}

// "_x" and four hex digits: what an escape's reader would take for one when
// a '_' follows, whether written or the start of an escape of ours.
bool looks_like_escape(std::string_view text) {
    if (text.size() < 6 || text[0] != '_' || text[1] != 'x') return false;
    for (std::size_t i = 2; i < 6; ++i) {
        if (hex_value(text[i]) < 0) return false;
    }
    return true;
}

}  // namespace

void append_cell_xml(std::string& out, std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        if (looks_like_escape(text.substr(i))) {
            // Only the underscore is consumed, and the rest follows as plain text: "_x0041_" is
            // written as "_x005F_x0041_". This test must come before decoding, which would copy
            // the underscore as it is.
            append_escape(out, '_');
            ++i;
            continue;
        }
        char32_t c = 0;
        const std::size_t length = utf8_decode(p + i, text.size() - i, c);
        if (length == 0) {
            utf8_encode(0xFFFD, out);
            // Moving on by a single byte lets decoding resume at the next valid character.
            ++i;
            continue;
        }
        if (is_escaped_in_xml(c)) {
            append_escape(out, c);
        } else {
            append_xml_escaped(out, text.substr(i, length));
        }
        i += length;
    }
}

std::string unescaped_cell_text(std::string_view text) {
    if (text.find("_x") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const long code = escape_at(text.substr(i));
        if (code < 0) {
            out.push_back(text[i++]);
            continue;
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            // A match at i guarantees seven characters, so this substr cannot start past the end.
            const long low = escape_at(text.substr(i + 7));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // For example, _xD83D_ followed by _xDE00_ gives 10000 + F400 + 200 = 1F600 in
                // hex, one character from 14 bytes.
                utf8_encode(static_cast<char32_t>(0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00)), out);
                i += 14;
                continue;
            }
        }
        if (code >= 0xD800 && code <= 0xDFFF) {
            out.append(text.substr(i, 7));
        } else {
            // The decoded character is not scanned again, so "_x005F_x0041_" yields an underscore
            // and then the plain "x0041_".
            utf8_encode(static_cast<char32_t>(code), out);
        }
        i += 7;
    }
    return out;
}

bool needs_space_preserved(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return !text.empty() && (blank(text.front()) || blank(text.back()));
}
