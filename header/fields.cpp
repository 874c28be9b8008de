/*
 * Edits header fields in memory, without touching a file. Host text is first converted to CP932,
 * then cut and padded to the field's width; numbers go through the big-endian accessors of the
 * block.
 */
#include "header/fields.hpp"

#include <cstring>

#include "platform/host.hpp"

bool is_cut_lead_byte(std::uint8_t b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }

void fill_text_field(std::uint8_t* field, std::size_t width, const char* source) {
    bool end_met = false;
    for (std::size_t i = 0; i < width; ++i) {
        // Once the terminator is met, end_met keeps source from being indexed again, so a short
        // string is not read past its end.
        if (!end_met && source[i] == '\0') end_met = true;
        field[i] = end_met ? ' ' : static_cast<std::uint8_t>(source[i]);
    }
    // Walk the characters from the start: only a lead byte whose second
    // byte fell outside the field is blanked, never the tail of a whole one.
    std::size_t i = 0;
    // With width 7 and only two-byte characters, i goes 0, 2, 4, 6; the lead byte at 6 has no
    // partner and becomes a blank.
    while (i < width) {
        if (!is_cut_lead_byte(field[i])) {
            ++i;
        } else if (i + 1 == width) {
            field[i] = ' ';
            ++i;
        } else {
            i += 2;
        }
    }
}

bool fill_text_field_from_host(std::uint8_t* field, std::size_t width, const std::string& host_text) {
    std::string cp932;
    // The conversion fills a local string, so a failure returns before the field is touched.
    if (!host_text_to_cp932(host_text, cp932)) return false;
    fill_text_field(field, width, cp932.c_str());
    return true;
}

void blank_text_field(pic2_header& block, std::size_t offset, std::size_t width) {
    std::memset(block.data() + offset, ' ', width);
}

std::int32_t parse_work_number(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    // One sign at most is taken: "--5" stops at the second minus and gives 0.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    std::uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<std::uint32_t>(*p - '0');
    // Unsigned arithmetic makes the wrap well defined: "-1" becomes 0xFFFFFFFF, which the cast
    // turns into -1.
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

std::string_view without_padding(std::string_view field) {
    std::size_t size = field.size();
    while (size > 0 && field[size - 1] == ' ') --size;
    return field.substr(0, size);
}

std::string_view trimmed_text_field(const pic2_header& block, std::size_t offset, std::size_t width) {
    return without_padding({reinterpret_cast<const char*>(block.data() + offset), width});
}

void set_aspect(pic2_header& block, std::uint16_t x, std::uint16_t y) {
    put_u16(block, header_offset::aspect_x, x);
    put_u16(block, header_offset::aspect_y, y);
}

void copy_header_fields(const pic2_header& source, pic2_header& target) {
    for (const header_span& span : copied_spans) {
        // Both headers use the same offsets: bytes 4 to 95, then 100 to 105. The flags at 98 and
        // the image start at 106 stay the target's own.
        std::memcpy(target.data() + span.begin, source.data() + span.begin, span.end - span.begin);
    }
}

const char* author_from_environment(const char*& name) {
    for (const char* variable : {"PIC_USER", "USER"}) {
        if (const char* value = host_getenv(variable)) {
            name = variable;
            return value;
        }
    }
    return nullptr;
}
