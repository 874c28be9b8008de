// Writes a C++ source whose string literals hold Shift-JIS (code page 932)
// bytes, from one written in UTF-8: every character past ASCII in a literal
// becomes the octal escapes of its Shift-JIS bytes, converted by the
// program's own built-in conversion, and everything else is copied as it
// stands. So the texts stay readable in their source, are stored as the
// exact bytes the tool prints, and need no compiler's execution character set.
//
// A text written `tool_text_of(LITERALS)` is stored in both the forms a
// console may take: it becomes `{SHIFT_JIS, UTF8}`, the literals
// once with the Shift-JIS escapes and once with the octal escapes of their
// own UTF-8 bytes. A UTF-8 console is then given bytes to copy, with no
// conversion while the run prints.
//
// Usage: shift_jis_texts SOURCE OUTPUT
// Runs on the build machine, never on the target: it is built with the
// build machine's own compiler even when the program is cross-compiled.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "codepage/codepage.hpp"

namespace {

std::string source_name;

[[noreturn]] void die(int line, const char* why) {
    std::fprintf(stderr, "%s:%d: shift_jis_texts: %s\n", source_name.c_str(), line, why);
    std::exit(1);
}

bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

bool is_identifier_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The form a literal's characters past ASCII are stored in.
enum class stored_form { shift_jis, utf8 };

std::string octal_escapes(const std::string& bytes) {
    std::string escapes;
    for (const char byte : bytes) {
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned char>(byte));
        escapes += escape;
    }
    return escapes;
}

// The characters past ASCII from `at` on, as octal escapes of their bytes in
// `form`: three digits each, so that no digit after them can join one. Both
// forms need a Shift-JIS one, which also proves the UTF-8 well formed.
std::string escapes_past_ascii(const std::string& text, std::size_t& at, int line, stored_form form) {
    const std::size_t start = at;
    while (at < text.size() && !is_ascii(text[at])) ++at;
    std::string cp932;
    if (!utf8_to_cp932(text.data() + start, at - start, cp932)) die(line, "a text has no Shift-JIS form");
    return octal_escapes(form == stored_form::shift_jis ? cp932 : text.substr(start, at - start));
}

// Copies a quoted literal that starts at `at` (a string or a character),
// converting what is past ASCII in a string.
void copy_literal(const std::string& text, std::size_t& at, int line, stored_form form, std::string& out) {
    const char quote = text[at];
    out.push_back(text[at++]);
    while (at < text.size() && text[at] != quote) {
        if (text[at] == '\n') die(line, "a literal runs to the end of its line");
        if (!is_ascii(text[at])) {
            if (quote != '"') die(line, "a character literal past ASCII");
            out += escapes_past_ascii(text, at, line, form);
            continue;
        }
        if (text[at] == '\\') out.push_back(text[at++]);  // the escaped byte is copied after it
        out.push_back(text[at++]);
    }
    if (at == text.size()) die(line, "a literal is not closed");
    out.push_back(text[at++]);
}

const std::string both_forms_marker = "tool_text_of(";

bool is_raw_literal_at(const std::string& text, std::size_t at) {
    return text[at] == '"' && at > 0 && text[at - 1] == 'R';
}

// The text between the parentheses of a marker, whose opening one is just
// before `at`: literals and the names of macros that stand for literals.
// `at` is left after the closing parenthesis.
std::string marked_literals(const std::string& text, std::size_t& at, int line) {
    const std::size_t start = at;
    int depth = 1;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"' || c == '\'') {
            if (is_raw_literal_at(text, at)) die(line, "a raw literal, which this does not convert");
            std::string ignored;
            copy_literal(text, at, line, stored_form::utf8, ignored);
            continue;
        }
        if (text.compare(at, 2, "//") == 0 || text.compare(at, 2, "/*") == 0) {
            die(line, "a comment inside tool_text_of( )");
        }
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) {
            ++at;
            return text.substr(start, at - 1 - start);
        }
        ++at;
    }
    die(line, "tool_text_of( is not closed");
}

// The literals of `span` stored in `form`; the rest copied as it stands.
std::string literals_in_form(const std::string& span, int line, stored_form form) {
    std::string out;
    std::size_t at = 0;
    while (at < span.size()) {
        if (span[at] == '"' || span[at] == '\'') {
            copy_literal(span, at, line, form, out);
        } else {
            out.push_back(span[at++]);
        }
    }
    return out;
}

// A marked text as the initializer of a tool_text, its two forms in
// braces (so that it is a constant one). The second form goes on the line
// where the first ends, so that every later line keeps its number.
std::string both_forms(const std::string& span, int line) {
    const std::string utf8 = literals_in_form(span, line, stored_form::utf8);
    std::string on_one_line;
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        if (utf8[at] != '\n') {
            on_one_line.push_back(utf8[at]);
            continue;
        }
        on_one_line.push_back(' ');
        while (at + 1 < utf8.size() && utf8[at + 1] == ' ') ++at;
    }
    return "{" + literals_in_form(span, line, stored_form::shift_jis) + ", " + on_one_line + "}";
}

bool marker_at(const std::string& text, std::size_t at) {
    return text.compare(at, both_forms_marker.size(), both_forms_marker) == 0 &&
           (at == 0 || !is_identifier_char(text[at - 1]));
}

std::string converted(const std::string& text) {
    std::string out;
    int line = 1;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '\n') ++line;
        if (text.compare(at, 2, "//") == 0) {
            const std::size_t end = text.find('\n', at);
            const std::size_t stop = end == std::string::npos ? text.size() : end;
            out.append(text, at, stop - at);
            at = stop;
        } else if (text.compare(at, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", at + 2);
            if (end == std::string::npos) die(line, "a comment is not closed");
            for (std::size_t i = at; i < end; ++i) line += text[i] == '\n';
            out.append(text, at, end + 2 - at);
            at = end + 2;
        } else if (marker_at(text, at)) {
            at += both_forms_marker.size();
            const std::string span = marked_literals(text, at, line);
            out += both_forms(span, line);
            for (const char k : span) line += k == '\n';
        } else if (c == '"' || c == '\'') {
            if (is_raw_literal_at(text, at)) die(line, "a raw literal, which this does not convert");
            copy_literal(text, at, line, stored_form::shift_jis, out);
        } else if (!is_ascii(c)) {
            die(line, "a character past ASCII outside a literal or a comment");
        } else {
            out.push_back(c);
            ++at;
        }
    }
    return out;
}

// The source's name as a string literal, for the #line that names it.
std::string quoted(const std::string& name) {
    std::string literal = "\"";
    for (const char c : name) {
        if (c == '\\' || c == '"') literal.push_back('\\');
        literal.push_back(c);
    }
    return literal + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: shift_jis_texts SOURCE OUTPUT\n");
        return 2;
    }
    source_name = argv[1];
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) die(0, "cannot read the source");
    std::ostringstream text;
    text << in.rdbuf();

    // Converted before the output is opened, so that a failure leaves no
    // output that a later build would take as done.
    const std::string shift_jis = converted(text.str());
    std::ofstream out(argv[2], std::ios::binary);
    // Errors and warnings name the lines of the source, which this keeps.
    out << "// Generated from " << source_name << " by codepage/shift_jis_texts.cpp.\n"
        << "#line 1 " << quoted(source_name) << "\n"
        << shift_jis;
    out.close();
    if (!out) die(0, "cannot write the output");
    return 0;
}
