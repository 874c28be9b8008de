// Writes a C++ source whose string literals hold Shift-JIS (code page 932)
// bytes, from one written in UTF-8: every character past ASCII in a literal
// becomes the octal escapes of its Shift-JIS bytes, converted by the
// program's own built-in conversion, and everything else is copied as it
// stands. So the texts stay readable in their source, are stored as the
// exact bytes the tool prints, and need no compiler's execution character set.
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

// The characters past ASCII from `at` on, as octal escapes of their Shift-JIS
// bytes: three digits each, so that no digit after them can join one.
std::string shift_jis_escapes(const std::string& text, std::size_t& at, int line) {
    const std::size_t start = at;
    while (at < text.size() && !is_ascii(text[at])) ++at;
    std::string cp932;
    if (!utf8_to_cp932(text.data() + start, at - start, cp932)) die(line, "a text has no Shift-JIS form");
    std::string escapes;
    for (const char byte : cp932) {
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned char>(byte));
        escapes += escape;
    }
    return escapes;
}

// Copies a quoted literal that starts at `at` (a string or a character),
// converting what is past ASCII in a string.
void copy_literal(const std::string& text, std::size_t& at, int line, std::string& out) {
    const char quote = text[at];
    out.push_back(text[at++]);
    while (at < text.size() && text[at] != quote) {
        if (text[at] == '\n') die(line, "a literal runs to the end of its line");
        if (!is_ascii(text[at])) {
            if (quote != '"') die(line, "a character literal past ASCII");
            out += shift_jis_escapes(text, at, line);
            continue;
        }
        if (text[at] == '\\') out.push_back(text[at++]);  // the escaped byte is copied after it
        out.push_back(text[at++]);
    }
    if (at == text.size()) die(line, "a literal is not closed");
    out.push_back(text[at++]);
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
        } else if (c == '"' || c == '\'') {
            if (c == '"' && at > 0 && text[at - 1] == 'R') die(line, "a raw literal, which this does not convert");
            copy_literal(text, at, line, out);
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
