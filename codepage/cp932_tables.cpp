// Writes the tables of the built-in Shift-JIS (code page 932) conversion, as
// C++ source, from the build machine's iconv: glibc's CP932 decides every
// code and every character, so the program converts exactly as glibc does
// without needing glibc's converter at run time.
//
// Usage: cp932_tables OUTPUT
// Runs on the build machine, never on the target: it is built with the
// build machine's own compiler even when the program is cross-compiled.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr unsigned no_character = 0xFFFF;
constexpr unsigned not_a_lead_byte = 0xFF;

enum class outcome { character, incomplete, refused };

struct decoded {
    outcome result = outcome::refused;
    std::size_t bytes_taken = 0;
    char32_t code_point = 0;
};

iconv_t open_or_die(const char* to, const char* from) {
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "cp932_tables: this machine's iconv cannot convert %s to %s\n", from, to);
        std::exit(1);
    }
    return cd;
}

[[noreturn]] void die(const char* what, unsigned value) {
    std::fprintf(stderr, "cp932_tables: %s (0x%X)\n", what, value);
    std::exit(1);
}

// The first character iconv finds in `bytes`.
decoded decode(iconv_t cd, const unsigned char* bytes, std::size_t size) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
    std::size_t in_left = size;
    unsigned char out[4];
    char* out_ptr = reinterpret_cast<char*>(out);
    std::size_t out_left = sizeof out;  // room for one character only
    const std::size_t r = iconv(cd, &in, &in_left, &out_ptr, &out_left);
    const int error = errno;
    decoded d;
    d.bytes_taken = size - in_left;
    if (out_left == 0) {
        d.result = outcome::character;
        d.code_point = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<unsigned>(out[3]) << 24);
        return d;
    }
    if (r == static_cast<std::size_t>(-1) && error == EINVAL) d.result = outcome::incomplete;
    return d;
}

// The code page 932 bytes of one code point, as a number (one byte below
// 0x100, two bytes lead first); false when iconv refuses it.
bool encode(iconv_t cd, char32_t code_point, unsigned& code) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    unsigned char in_bytes[4] = {static_cast<unsigned char>(code_point), static_cast<unsigned char>(code_point >> 8),
                                 static_cast<unsigned char>(code_point >> 16),
                                 static_cast<unsigned char>(code_point >> 24)};
    char* in = reinterpret_cast<char*>(in_bytes);
    std::size_t in_left = sizeof in_bytes;
    unsigned char out[8];
    char* out_ptr = reinterpret_cast<char*>(out);
    std::size_t out_left = sizeof out;
    if (iconv(cd, &in, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) || in_left != 0) return false;
    if (iconv(cd, nullptr, nullptr, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) return false;
    const std::size_t length = sizeof out - out_left;
    // glibc drops the Unicode tag characters (U+E0000 to U+E007F) without a
    // trace; a character that leaves no byte in the field has no form there.
    if (length == 0) return false;
    if (length == 1) {
        code = out[0];
    } else if (length == 2 && out[0] >= 0x80) {
        code = static_cast<unsigned>(out[0]) << 8 | out[1];
    } else {
        die("a code point becomes neither one byte nor a double-byte code", code_point);
    }
    return true;
}

// The UTF-8 form of a BMP code point packed in one number: its length in the
// top byte, then its bytes in order from bit 16 down, unused bytes zero.
unsigned packed_utf8(char32_t cp) {
    if (cp < 0x80) return 1u << 24 | cp << 16;
    if (cp < 0x800) return 2u << 24 | (0xC0 | cp >> 6) << 16 | (0x80 | (cp & 0x3F)) << 8;
    return 3u << 24 | (0xE0 | cp >> 12) << 16 | (0x80 | (cp >> 6 & 0x3F)) << 8 | (0x80 | (cp & 0x3F));
}

void write_array(std::FILE* out, const char* declaration, const std::vector<unsigned>& values, int per_line) {
    std::fprintf(out, "%s = {", declaration);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::fprintf(out, "%s0x%X,", i % static_cast<std::size_t>(per_line) == 0 ? "\n    " : " ", values[i]);
    }
    std::fprintf(out, "\n};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cp932_tables OUTPUT\n");
        return 2;
    }
    const iconv_t from_cp932 = open_or_die("UTF-32LE", "CP932");
    const iconv_t to_cp932 = open_or_die("CP932", "UTF-32LE");

    // Single bytes: a character, a lead byte (incomplete alone), or refused.
    std::vector<unsigned> single(256, no_character);
    std::vector<unsigned> lead_row(256, not_a_lead_byte);
    std::vector<unsigned> leads;
    for (unsigned b = 0; b < 256; ++b) {
        const unsigned char byte = static_cast<unsigned char>(b);
        const decoded d = decode(from_cp932, &byte, 1);
        if (d.result == outcome::character) {
            if (d.code_point >= no_character) die("a single byte decodes outside the BMP", b);
            single[b] = d.code_point;
        } else if (d.result == outcome::incomplete) {
            lead_row[b] = static_cast<unsigned>(leads.size());
            leads.push_back(b);
        }
    }
    if (leads.size() >= not_a_lead_byte) die("too many lead bytes", static_cast<unsigned>(leads.size()));

    // Double-byte codes: every trail byte after every lead byte; the rows
    // span the trail bytes that occur in any code.
    std::vector<std::vector<unsigned>> rows(leads.size(), std::vector<unsigned>(256, no_character));
    unsigned trail_first = 255;
    unsigned trail_last = 0;
    for (std::size_t row = 0; row < leads.size(); ++row) {
        for (unsigned trail = 0; trail < 256; ++trail) {
            const unsigned char pair[2] = {static_cast<unsigned char>(leads[row]), static_cast<unsigned char>(trail)};
            const decoded d = decode(from_cp932, pair, 2);
            if (d.result != outcome::character || d.bytes_taken != 2) continue;
            if (d.code_point >= no_character)
                die("a double-byte code decodes outside the BMP", leads[row] << 8 | trail);
            rows[row][trail] = d.code_point;
            if (trail < trail_first) trail_first = trail;
            if (trail > trail_last) trail_last = trail;
        }
    }
    if (trail_first > trail_last) die("no double-byte code at all", 0);

    // Every Unicode scalar value that iconv encodes, in code point order.
    std::vector<unsigned> encoded_points;
    std::vector<unsigned> encoded_codes;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        unsigned code = 0;
        if (!encode(to_cp932, cp, code)) continue;
        if (cp >= no_character) die("a code point outside the BMP is encoded", cp);
        encoded_points.push_back(cp);
        encoded_codes.push_back(code);
    }

    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) die("cannot create the output file", 0);
    std::fprintf(out,
                 "// Generated at build time by codepage/cp932_tables.cpp from the build machine's\n"
                 "// iconv (glibc's CP932). Not to be edited.\n\n");
    std::fprintf(out, "constexpr char16_t cp932_no_character = 0x%X;\n", no_character);
    std::fprintf(out, "constexpr unsigned char cp932_not_a_lead_byte = 0x%X;\n", not_a_lead_byte);
    std::fprintf(out, "constexpr unsigned cp932_trail_first = 0x%X;\n", trail_first);
    std::fprintf(out, "constexpr unsigned cp932_trail_last = 0x%X;\n", trail_last);
    std::fprintf(out, "constexpr unsigned cp932_lead_count = %u;\n", static_cast<unsigned>(leads.size()));
    std::fprintf(out, "constexpr unsigned cp932_encoding_count = %u;\n", static_cast<unsigned>(encoded_points.size()));
    bool keeps_ascii = true;
    for (unsigned b = 0; b < 0x80; ++b) keeps_ascii = keeps_ascii && single[b] == b;
    std::fprintf(out, "// Whether bytes 0x00 to 0x7F decode to U+0000 to U+007F.\n");
    std::fprintf(out, "constexpr bool cp932_keeps_ascii = %s;\n\n", keeps_ascii ? "true" : "false");
    std::fprintf(out, "// Single bytes; cp932_no_character for a lead byte or an unassigned byte.\n");
    write_array(out, "const char16_t cp932_single_byte[256]", single, 12);
    std::fprintf(out, "// The row of each lead byte in cp932_double_byte_utf8.\n");
    write_array(out, "const unsigned char cp932_lead_row[256]", lead_row, 16);
    // Kept as UTF-8 rather than as code points: the console of a UTF-8 host
    // is the hot path, and this spares it the encoding of each character.
    std::vector<unsigned> doubles;
    for (const auto& row : rows)
        for (unsigned trail = trail_first; trail <= trail_last; ++trail)
            doubles.push_back(row[trail] == no_character ? 0 : packed_utf8(row[trail]));
    std::fprintf(out,
                 "// One row per lead byte, one entry per trail byte from cp932_trail_first: the\n"
                 "// character's UTF-8 form, its length in the top byte and its bytes in order\n"
                 "// from bit 16 down; 0 for no character.\n");
    write_array(
        out,
        "const std::uint32_t cp932_double_byte_utf8[cp932_lead_count * (cp932_trail_last - cp932_trail_first + 1)]",
        doubles, 8);
    std::fprintf(out,
                 "// Code points that have a Shift-JIS form, ascending, and that form (below\n"
                 "// 0x100 one byte, above it lead byte and trail byte).\n");
    write_array(out, "const char16_t cp932_encoded_point[cp932_encoding_count]", encoded_points, 12);
    write_array(out, "const unsigned short cp932_encoded_code[cp932_encoding_count]", encoded_codes, 12);
    // A half-written table must not pass for a generated one.
    if (std::ferror(out) != 0 || std::fclose(out) != 0) {
        std::remove(argv[1]);
        die("cannot write the output file", 0);
    }
    return 0;
}
