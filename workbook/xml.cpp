/*
 * Turns an XML document in memory into a run of start, end and text events, and escapes text for
 * writing. The constructor checks the characters of the whole document once, so the reading steps
 * can compare plain bytes. next() then cuts one construct at a time off the front of rest_, while
 * whole_ stays as given: the difference of their sizes is the offset a problem names. A start tag
 * pushes its qualified name on open_, and an end tag must match the top one. The first failure is
 * kept in problem_ and stops the reader for good.
 */
#include "workbook/xml.hpp"

#include <charconv>

#include "codepage/codepage.hpp"

namespace {

bool is_name_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c == '-' || c == '.';
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A character XML 1.0 allows in a document.
bool is_xml_char(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Where the first byte is that is not UTF-8 of a character XML allows;
// the size when there is none.
std::size_t first_bad_character(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        if (p[i] < 0x80) {
            if (p[i] < 0x20 && p[i] != '\t' && p[i] != '\n' && p[i] != '\r') return i;
            ++i;
            continue;
        }
        char32_t c = 0;
        const std::size_t length = utf8_decode(p + i, text.size() - i, c);
        // A decoded character can still be one XML bars: EF BF BE decodes to U+FFFE, just past the
        // range that ends at 0xFFFD.
        if (length == 0 || !is_xml_char(c)) return i;
        i += length;
    }
    return text.size();
}

std::string_view take_name(std::string_view& rest) {
    std::size_t n = 0;
    while (n < rest.size() && is_name_char(rest[n])) ++n;
    const std::string_view name = rest.substr(0, n);
    rest.remove_prefix(n);
    return name;
}

void skip_blanks(std::string_view& rest) {
    while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
}

std::string_view local_part(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool decode_reference(std::string_view reference, std::string& out) {
    if (reference == "lt") {
        out.push_back('<');
    } else if (reference == "gt") {
        out.push_back('>');
    } else if (reference == "amp") {
        out.push_back('&');
    } else if (reference == "quot") {
        out.push_back('"');
    } else if (reference == "apos") {
        out.push_back('\'');
    } else if (reference.size() >= 2 && reference[0] == '#') {
        // Only a small x marks hex: "#x42" gives the digits "42" and the value 0x42, 'B', while
        // "#X42" is read as decimal and fails at the X.
        const bool hex = reference[1] == 'x';
        const std::string_view digits = reference.substr(hex ? 2 : 1);
        std::uint32_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
        // from_chars() stops at the first character that is no digit, so end must be the end of
        // digits: "12z" is refused, not read as 12. Too large a number sets error, and
        // is_xml_char() refuses 0 and surrogates.
        if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || !is_xml_char(value))
            return false;
        utf8_encode(value, out);
    } else {
        return false;
    }
    return true;
}

}  // namespace

xml_reader::xml_reader(std::string_view document) : rest_(document), whole_(document) {
    if (rest_.starts_with("\xEF\xBB\xBF")) rest_.remove_prefix(3);
    const std::size_t bad = first_bad_character(rest_);
    if (bad < rest_.size()) {
        mark_ = whole_.size() - rest_.size() + bad;
        fail("not UTF-8, or a character XML does not allow");
        rest_ = {};
    }
}

// Returns false so that a caller can fail and return in one statement. The byte named is mark_,
// where the construct starts, not the spot inside it that is wrong.
bool xml_reader::fail(std::string_view why) {
    if (problem_.empty()) problem_ = std::string(why) + " at byte " + std::to_string(mark_);
    event_ = xml_event::done;
    return false;
}

// The pointer goes into attributes_, which next() clears, so it holds only until the next call.
// Prefixes are not compared: r:id is found as "id".
const xml_attribute* xml_reader::attribute(std::string_view name) const {
    for (const xml_attribute& a : attributes_) {
        if (a.name == name) return &a;
    }
    return nullptr;
}

bool xml_reader::next() {
    if (!problem_.empty()) return false;
    attributes_.clear();
    text_.clear();
    // The end of an empty element <a/>: name_ still holds its name from the start event. The pop
    // waits until here so that depth() counts the element at its start, as it does for <a></a>.
    if (pending_end_) {
        pending_end_ = false;
        event_ = xml_event::end;
        open_.pop_back();
        return true;
    }
    while (true) {
        mark_ = whole_.size() - rest_.size();
        if (rest_.empty()) {
            if (!open_.empty()) return fail("the document ends inside an element");
            if (!seen_root_) return fail("no element");
            event_ = xml_event::done;
            return false;
        }
        if (rest_.front() != '<') {
            if (open_.empty()) {
                skip_blanks(rest_);
                if (!rest_.empty() && rest_.front() != '<') return fail("text outside the root element");
                continue;
            }
            return read_text();
        }
        if (rest_.starts_with("<?")) {
            if (!skip_past("?>", "processing instruction")) return false;
            continue;
        }
        if (rest_.starts_with("<!--")) {
            if (!skip_past("-->", "comment")) return false;
            continue;
        }
        // This test and the comment's must come before the one for "<!", which would take both for
        // a document type declaration. The section's text is copied with its references as they
        // stand: "&amp;" stays five characters.
        if (rest_.starts_with("<![CDATA[")) {
            if (open_.empty()) return fail("CDATA outside the root element");
            rest_.remove_prefix(9);
            const std::size_t end = rest_.find("]]>");
            if (end == std::string_view::npos) return fail("an unclosed CDATA section");
            text_.assign(rest_.substr(0, end));
            rest_.remove_prefix(end + 3);
            event_ = xml_event::text;
            return true;
        }
        if (rest_.starts_with("<!")) return fail("a document type declaration");
        if (rest_.starts_with("</")) return read_end_tag();
        return read_start_tag();
    }
}

bool xml_reader::skip_past(std::string_view end, std::string_view what) {
    // Searching from 2 steps over the opening "<?", so that its question mark cannot begin the
    // "?>" looked for: "<?>" is not closed.
    const std::size_t at = rest_.find(end, 2);
    if (at == std::string_view::npos) return fail("an unclosed " + std::string(what));
    rest_.remove_prefix(at + end.size());
    return true;
}

// The event reaches up to the next '<' of whatever kind, so a comment or CDATA section splits an
// element's text into several events; a caller that wants the whole text joins them. Without a '<'
// the rest is taken, and the next call reports the open element.
bool xml_reader::read_text() {
    const std::size_t end = rest_.find('<');
    const std::string_view raw = rest_.substr(0, end);
    if (!decode_into(raw, text_)) return false;
    rest_.remove_prefix(raw.size());
    event_ = xml_event::text;
    return true;
}

bool xml_reader::decode_into(std::string_view raw, std::string& out) {
    out.clear();
    while (!raw.empty()) {
        const std::size_t amp = raw.find('&');
        const std::string_view plain = raw.substr(0, amp);
        // CR LF becomes one LF, and so does a lone CR. References are decoded outside this loop,
        // so "&#13;" still gives a CR.
        for (std::size_t i = 0; i < plain.size(); ++i) {
            // Line ends are normalised to LF, as XML requires.
            if (plain[i] == '\r') {
                out.push_back('\n');
                if (i + 1 < plain.size() && plain[i + 1] == '\n') ++i;
            } else {
                out.push_back(plain[i]);
            }
        }
        if (amp == std::string_view::npos) break;
        raw.remove_prefix(amp + 1);
        const std::size_t semicolon = raw.find(';');
        if (semicolon == std::string_view::npos || semicolon > 12 || !decode_reference(raw.substr(0, semicolon), out))
            return fail("a bad reference");
        raw.remove_prefix(semicolon + 1);
    }
    return true;
}

bool xml_reader::read_start_tag() {
    if (open_.empty() && seen_root_) return fail("a second root element");
    rest_.remove_prefix(1);
    const std::string_view qualified = take_name(rest_);
    if (qualified.empty()) return fail("a bad element name");
    while (true) {
        // Noted before the blanks are skipped: an attribute must have one before it, which refuses
        // b="1"c="2", while '>' and "/>" need none.
        const bool blank = !rest_.empty() && is_blank(rest_.front());
        skip_blanks(rest_);
        if (rest_.empty()) return fail("an unclosed tag");
        if (rest_.front() == '>' || rest_.starts_with("/>")) break;
        if (!blank) return fail("a bad attribute");
        const std::string_view attribute_name = take_name(rest_);
        skip_blanks(rest_);
        if (attribute_name.empty() || rest_.empty() || rest_.front() != '=') return fail("a bad attribute");
        rest_.remove_prefix(1);
        skip_blanks(rest_);
        if (rest_.empty() || (rest_.front() != '"' && rest_.front() != '\'')) return fail("a bad attribute");
        const char quote = rest_.front();
        rest_.remove_prefix(1);
        const std::size_t end = rest_.find(quote);
        if (end == std::string_view::npos) return fail("an unclosed attribute value");
        const std::string_view raw = rest_.substr(0, end);
        if (raw.find('<') != std::string_view::npos) return fail("a '<' in an attribute value");
        xml_attribute a;
        const std::size_t colon = attribute_name.find(':');
        a.name = local_part(attribute_name);
        a.prefix = colon == std::string_view::npos ? std::string_view{} : attribute_name.substr(0, colon);
        if (!decode_into(raw, a.value)) return false;
        attributes_.push_back(std::move(a));
        rest_.remove_prefix(end + 1);
    }
    seen_root_ = true;
    name_ = local_part(qualified);
    // Kept with its prefix, so that <x:a> is closed by </x:a> and not by </a> or </y:a>.
    open_.push_back(qualified);
    event_ = xml_event::start;
    if (rest_.front() == '/') {
        rest_.remove_prefix(2);
        pending_end_ = true;
    } else {
        rest_.remove_prefix(1);
    }
    return true;
}

bool xml_reader::read_end_tag() {
    rest_.remove_prefix(2);
    const std::string_view qualified = take_name(rest_);
    skip_blanks(rest_);
    if (rest_.empty() || rest_.front() != '>') return fail("a bad end tag");
    rest_.remove_prefix(1);
    // An end tag without a name fails here too, as no open element has an empty one.
    if (open_.empty() || open_.back() != qualified) return fail("an end tag that closes no open element");
    open_.pop_back();
    name_ = local_part(qualified);
    event_ = xml_event::end;
    return true;
}

// Going byte by byte is enough, as in UTF-8 no byte of a longer character equals & < or >. Quotes
// stay as they are, which suits element content but would end an attribute value early.
void append_xml_escaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&': out.append("&amp;"); break;
            case '<': out.append("&lt;"); break;
            case '>': out.append("&gt;"); break;
            default: out.push_back(c);
        }
    }
}
