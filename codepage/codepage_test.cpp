// The built-in conversion against the host's own: glibc's iconv (CP932 and
// UTF-8) is the reference for every code of the code page and every Unicode
// scalar value.
#include "codepage/codepage.hpp"

#include <iconv.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One conversion by iconv of the whole input: true and the output when every
// byte of it was converted.
class reference_converter {
public:
    // iconv_open takes the target encoding before the source, and the constructor keeps that
    // order. A failed open is stored as it is, so each test asks ok() before the first conversion.
    reference_converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~reference_converter() {
        // The failure value (iconv_t)-1 is no descriptor and must not reach iconv_close.
        if (ok()) iconv_close(cd);
    }
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }

    // Resets the converter, converts all of `in`, then flushes. On failure `out` keeps what it
    // held before, so a caller may read it only after true or must pass in an empty string.
    bool convert(const std::string& in, std::string& out) {
        // Back to the initial state, so that an input refused in the last call cannot influence
        // this one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // iconv's parameter is a char** although it only reads the input, hence the cast.
        char* src = const_cast<char*>(in.data());
        std::size_t left = in.size();
        // Enough for the one or two characters a test passes at a time: two in UTF-32LE take 8
        // bytes. A longer result would make iconv fail, and convert would return false.
        char buffer[16];
        char* dst = buffer;
        std::size_t room = sizeof buffer;
        // The first call fails on an invalid, a cut or an unmappable input, so success means that
        // all bytes were consumed. The second, without input, writes out anything the converter
        // still holds back.
        if (iconv(cd, &src, &left, &dst, &room) == static_cast<std::size_t>(-1) ||
            iconv(cd, nullptr, nullptr, &dst, &room) == static_cast<std::size_t>(-1))
            return false;
        out.assign(buffer, static_cast<std::size_t>(dst - buffer));
        return true;
    }

private:
    iconv_t cd;
};

// Lowest byte first whatever the host's byte order: U+3042 becomes 42 30 00 00. With the LE in the
// encoding's name iconv neither expects nor writes a byte order mark.
std::string utf32le(char32_t code_point) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(code_point >> (8 * i) & 0xFF);
    return s;
}

char32_t from_utf32le(const std::string& s) {
    char32_t value = 0;
    // Starts from the highest byte, so 42 30 00 00 builds up as 0, 0, 0x30, 0x3042. The string
    // must hold at least four bytes.
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
    return value;
}

std::string hex(const std::string& bytes) {
    std::string text;
    char piece[4];
    for (const char c : bytes) {
        // Without the cast a byte such as 0x81 would be sign-extended where char is signed and
        // print as FFFFFF81, cut to fit the buffer.
        std::snprintf(piece, sizeof piece, "%02X", static_cast<unsigned char>(c));
        text += piece;
    }
    return text;
}

// Surrogates are code points but not scalar values. The sweeps need this test because utf8_encode
// does not check for them and would write three bytes.
bool is_surrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// Reports at most a screenful of the differences found in a sweep.
void expect_no_differences(const std::vector<std::string>& differences) {
    std::string shown;
    // Only the text is limited to 20 entries; the message below still gives the full count.
    for (std::size_t i = 0; i < differences.size() && i < 20; ++i) shown += differences[i] + "\n";
    EXPECT_TRUE(differences.empty()) << differences.size() << " differences, first:\n" << shown;
}

TEST(codepage_932, every_single_and_double_byte_code_decodes_as_glibc_decodes_it) {
    reference_converter iconv_decoder("UTF-32LE", "CP932");
    // A second reference, because cp932_to_utf8 copies the packed UTF-8 of the table straight out
    // and does not go through cp932_decode.
    reference_converter iconv_to_utf8("UTF-8", "CP932");
    ASSERT_TRUE(iconv_decoder.ok() && iconv_to_utf8.ok()) << "the host's iconv has no CP932";
    std::vector<std::string> differences;
    std::string decoded;
    for (unsigned first = 0; first < 256; ++first) {
        // The byte alone: a character, or refused (a lead byte is cut short).
        const std::string single(1, static_cast<char>(first));
        char32_t cp = 0;
        const std::size_t taken = cp932_decode(reinterpret_cast<const unsigned char*>(single.data()), 1, cp);
        std::string utf8;
        std::string expected_utf8;
        if (iconv_decoder.convert(single, decoded)) {
            if (taken != 1 || cp != from_utf32le(decoded)) differences.push_back(hex(single) + " alone");
            // The result needs no check: a failure leaves expected_utf8 empty, which then differs
            // from the converted text and is reported.
            iconv_to_utf8.convert(single, expected_utf8);
            if (!cp932_to_utf8(single.data(), 1, utf8) || utf8 != expected_utf8)
                differences.push_back(hex(single) + " as a text");
        } else if (taken != 0 || cp932_to_utf8(single.data(), 1, utf8)) {
            differences.push_back(hex(single) + " alone is accepted, glibc refuses it");
        }
        for (unsigned second = 0; second < 256; ++second) {
            const std::string pair{static_cast<char>(first), static_cast<char>(second)};
            cp = 0;
            const std::size_t n = cp932_decode(reinterpret_cast<const unsigned char*>(pair.data()), 2, cp);
            // Four bytes of UTF-32 are one character, as for 82 A0 (U+3042). A pair like 41 42
            // also converts, but to two characters in 8 bytes, and falls to the next branch, which
            // converts the first byte again and expects cp932_decode to take only that one.
            if (iconv_decoder.convert(pair, decoded) && decoded.size() == 4) {
                // One character of two bytes, also through the whole-text
                // conversion that the console uses.
                if (n != 2 || cp != from_utf32le(decoded)) differences.push_back(hex(pair));
                std::string expected_utf8;
                std::string utf8;
                iconv_to_utf8.convert(pair, expected_utf8);
                if (!cp932_to_utf8(pair.data(), 2, utf8) || utf8 != expected_utf8)
                    differences.push_back(hex(pair) + " as a text: " + hex(utf8) + ", glibc " + hex(expected_utf8));
            } else if (iconv_decoder.convert(single, decoded)) {
                // A single-byte character, whatever follows.
                if (n != 1 || cp != from_utf32le(decoded)) differences.push_back(hex(pair) + " as a single byte");
            } else if (n != 0) {
                // Reached when glibc accepts neither the pair as one character nor its first byte
                // alone, for example a lead byte followed by a trail byte without an assigned
                // character.
                differences.push_back(hex(pair) + " is accepted, glibc refuses it");
            }
        }
    }
    expect_no_differences(differences);
}

TEST(codepage_932, every_scalar_value_encodes_as_glibc_encodes_it_or_is_refused) {
    reference_converter iconv_encoder("CP932", "UTF-32LE");
    ASSERT_TRUE(iconv_encoder.ok()) << "the host's iconv has no CP932";
    std::vector<std::string> differences;
    std::string expected;
    std::string encoded;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // cp932_encode appends, so the bytes of the previous code point have to go first.
        encoded.clear();
        const bool accepted = cp932_encode(cp, encoded);
        char label[16];
        std::snprintf(label, sizeof label, "U+%04X", static_cast<unsigned>(cp));
        // glibc drops the tag characters, leaving no byte: that is no
        // Shift-JIS form, and the built-in conversion refuses them.
        if (is_surrogate(cp) || !iconv_encoder.convert(utf32le(cp), expected) || expected.empty()) {
            // Surrogates get here without iconv being asked, and the built-in encoder has to
            // refuse them too.
            if (accepted) differences.push_back(std::string(label) + " is accepted, glibc refuses it");
        } else if (!accepted || encoded != expected) {
            differences.push_back(std::string(label) + ": " + hex(encoded) + ", glibc " + hex(expected));
        }
    }
    expect_no_differences(differences);
}

// The sweeps above hold for whatever the build machine's glibc does; these
// are the bytes users' files already hold, so a different CP932 shows here.
TEST(codepage_932, the_forms_that_input_methods_type_keep_their_bytes) {
    // Several code points share one code: U+301C and U+FF5E both become 81 60. Encoding is
    // therefore not reversible for every row, and the decoding is checked separately after the
    // loop.
    const struct {
        char32_t code_point;
        const char* bytes;
    } rows[] = {
        {0x301C, "\x81\x60"}, {0xFF5E, "\x81\x60"}, {0x2016, "\x81\x61"}, {0x2225, "\x81\x61"},
        {0x2212, "\x81\x7C"}, {0xFF0D, "\x81\x7C"}, {0x00A2, "\x81\x91"}, {0xFFE0, "\x81\x91"},
        {0x00A3, "\x81\x92"}, {0xFFE1, "\x81\x92"}, {0x00AC, "\x81\xCA"}, {0xFFE2, "\x81\xCA"},
        {0x2014, "\x81\x5C"}, {0x2015, "\x81\x5C"}, {0x00A5, "\x5C"},     {0x203E, "\x7E"},
        {0x005C, "\x5C"},     {0x007E, "\x7E"},
    };
    for (const auto& row : rows) {
        std::string out;
        // A plain unsigned prints as a number in the message; C++20 deletes the output of a
        // char32_t to a narrow stream.
        const unsigned code_point = row.code_point;
        EXPECT_TRUE(cp932_encode(row.code_point, out)) << std::hex << code_point;
        EXPECT_EQ(hex(out), hex(row.bytes)) << std::hex << code_point;
    }
    char32_t cp = 0;
    EXPECT_EQ(cp932_decode(reinterpret_cast<const unsigned char*>("\x81\x60"), 2, cp), 2u);
    // Of the two characters that encode to 81 60, decoding gives U+FF5E, never U+301C.
    EXPECT_EQ(static_cast<unsigned>(cp), 0xFF5Eu);
}

TEST(utf8, every_scalar_value_encodes_as_glibc_encodes_it_and_decodes_back) {
    reference_converter iconv_encoder("UTF-8", "UTF-32LE");
    ASSERT_TRUE(iconv_encoder.ok());
    std::vector<std::string> differences;
    std::string expected;
    std::string encoded;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (is_surrogate(cp)) continue;
        encoded.clear();
        utf8_encode(cp, encoded);
        char32_t back = 0;
        const std::size_t taken =
            utf8_decode(reinterpret_cast<const unsigned char*>(encoded.data()), encoded.size(), back);
        // Four things must agree: the bytes with glibc's, the count taken with the length written,
        // the decoded value with the original, and the length foretold by the first byte alone.
        // encoded[0] exists because utf8_encode writes at least one byte.
        if (!iconv_encoder.convert(utf32le(cp), expected) || encoded != expected || taken != encoded.size() ||
            back != cp || utf8_sequence_length(static_cast<unsigned char>(encoded[0])) != encoded.size())
            differences.push_back(hex(encoded));
    }
    expect_no_differences(differences);
}

TEST(utf8, malformed_and_cut_sequences_are_refused) {
    const struct {
        const char* name;
        // Built from a literal, so it ends at the first zero byte; a row that needs one would have
        // to give its length.
        std::string bytes;
        std::size_t taken;  // 0: refused
        char32_t code_point;
    } rows[] = {
        {"ASCII, the rest left", "A\xE3\x81\x82", 1, 0x41},
        {"two bytes", "\xC2\xA2", 2, 0xA2},
        {"three bytes, the rest left", "\xE3\x81\x82\x41", 3, 0x3042},
        {"last before the surrogates", "\xED\x9F\xBF", 3, 0xD7FF},
        {"first after the surrogates", "\xEE\x80\x80", 3, 0xE000},
        {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600},
        {"the largest", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"overlong two bytes", "\xC0\x80", 0, 0},
        {"overlong two bytes, C1", "\xC1\xBF", 0, 0},
        {"overlong three bytes", "\xE0\x9F\xBF", 0, 0},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", 0, 0},
        {"first surrogate", "\xED\xA0\x80", 0, 0},
        {"last surrogate", "\xED\xBF\xBF", 0, 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"lead F5", "\xF5\x80\x80\x80", 0, 0},
        {"byte FF", "\xFF", 0, 0},
        {"stray continuation", "\x80", 0, 0},
        {"stray continuation before ASCII", "\xBF\x41", 0, 0},
        {"cut after the lead", "\xE3", 0, 0},
        {"cut in the middle", "\xF0\x9F\x98", 0, 0},
        {"ASCII where a continuation belongs", "\xE3\x41\x82", 0, 0},
        {"ASCII as the last byte", "\xE3\x81\x41", 0, 0},
        {"a new lead inside", "\xE3\xE3\x81\x82", 0, 0},
    };
    for (const auto& row : rows) {
        char32_t cp = 0;
        const std::size_t taken =
            utf8_decode(reinterpret_cast<const unsigned char*>(row.bytes.data()), row.bytes.size(), cp);
        EXPECT_EQ(taken, row.taken) << row.name;
        // A refused sequence leaves cp untouched, so there is no code point to compare.
        if (row.taken != 0) {
            EXPECT_EQ(static_cast<unsigned>(cp), static_cast<unsigned>(row.code_point)) << row.name;
        }
    }
    // The size given counts, not the bytes behind it.
    char32_t cp = 0;
    // The third byte is there in memory, but with a size of 2 the lead E3 asks for more than was
    // given, and the result must be 0.
    EXPECT_EQ(utf8_decode(reinterpret_cast<const unsigned char*>("\xE3\x81\x82"), 2, cp), 0u);
}

// A reader takes more bytes only while they can still become a character.
TEST(utf8, a_cut_sequence_is_told_from_one_that_can_never_be_whole) {
    const struct {
        std::string bytes;
        // True only if more bytes could still complete the character. E0 9F is one byte short as
        // well, but after E0 the second byte must be at least A0, so waiting would not help.
        bool cut;
    } rows[] = {
        {"\xE3", true},          {"\xE3\x81", true},  {"\xF0\x9F\x98", true}, {"\xE3\x81\x82", false},
        {"A", false},            {"\xE3\x41", false}, {"\xE0\x9F", false},     {"\xED\xA0", false},
        {"\xF4\x90", false},     {"\x80", false},      {"\xC0", false},         {"", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(utf8_is_cut(reinterpret_cast<const unsigned char*>(row.bytes.data()), row.bytes.size()), row.cut)
            << hex(row.bytes);
    }
}

TEST(codepage_text, whole_texts_convert_both_ways_and_stop_at_a_bad_byte) {
    std::string out;
    // Seven bytes are 1 + 3 + 3; they become 1 + 2 + 1 bytes of Shift-JIS, since the half-width
    // katakana has a single-byte code.
    EXPECT_TRUE(utf8_to_cp932("a\xE3\x81\x82\xEF\xBD\xB6", 7, out));  // a あ ｶ
    EXPECT_EQ(hex(out), "6182A0B6");
    std::string back;
    EXPECT_TRUE(cp932_to_utf8(out.data(), out.size(), back));
    EXPECT_EQ(hex(back), hex("a\xE3\x81\x82\xEF\xBD\xB6"));
    // The four bytes decode well to U+1F600; it is cp932_encode that refuses, as it does for every
    // value from 0xFFFF up.
    EXPECT_FALSE(utf8_to_cp932("a\xF0\x9F\x98\x80", 5, out));  // no Shift-JIS form
    EXPECT_FALSE(utf8_to_cp932("a\xE3\x81", 3, out));          // cut
    // The first pass of cp932_to_utf8 takes the "a" and stops at the lone lead byte; the second
    // takes nothing, and that makes the result false.
    EXPECT_FALSE(cp932_to_utf8("a\x82", 2, out));              // a lead byte cut off
    EXPECT_FALSE(cp932_to_utf8("\x85\x40", 2, out));           // unassigned
}

}  // namespace
