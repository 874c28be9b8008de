/*
 * Changes the descriptive fields of a header block in memory; the file itself is written later by
 * the caller. For a copy, load_source_header must have filled the source block before
 * apply_special_edit runs. The special edit comes first and the plain edits second, so a plain
 * edit of the same field replaces the special one. Text from the command line and the environment
 * passes through header_text to become Shift-JIS, and fill_text_field then cuts or pads it to the
 * field. A failed conversion or keyboard read ends the run while the target is still unwritten.
 */
#include "header/edits.hpp"

#include <cstring>

#include "console/console.hpp"
#include "console/texts.hpp"
#include "header/file_guard.hpp"
#include "header/p2_name.hpp"
#include "platform/host.hpp"

namespace {

// The copy takes two ranges, bytes 4 to 95 (the texts with their line ends) and 100 to 105 (work
// number and time stamp). The magic, the bytes 96 to 99 with the flags, and everything from 106 on
// stay the target's own, because header size, depth, aspect, width and height describe its image
// and not the source's.
constexpr std::size_t copied_descriptive_begin = 4;
constexpr std::size_t copied_descriptive_end = 96;
constexpr std::size_t copied_numbers_begin = header_offset::work_number;
constexpr std::size_t copied_numbers_end = header_offset::time_stamp + 4;

std::uint8_t* field_at(pic2_header& block, std::size_t offset) { return block.data() + offset; }

void fill_blanks(pic2_header& block, std::size_t offset, std::size_t width) {
    std::memset(field_at(block, offset), ' ', width);
}

[[noreturn]] void end_unconvertible(const char* what) {
    std::string text = text_fail_convert_before;
    text += what;
    text += text_fail_convert_after;
    fail(text.c_str());
}

// Text from the command line, the environment or the keyboard is in the
// host's encoding; the header holds Shift-JIS.
std::string header_text(const std::string& host_text, const char* what) {
    std::string cp932;
    if (!host_text_to_cp932(host_text, cp932)) end_unconvertible(what);
    return cp932;
}

void set_aspect(pic2_header& block, std::uint16_t x, std::uint16_t y) {
    put_u16(block, header_offset::aspect_x, x);
    put_u16(block, header_offset::aspect_y, y);
}

// PIC_USER wins over USER, which is asked only when the first is not set at all: a PIC_USER that
// is set but empty still counts and blanks the author. The name is kept beside the value so that a
// failed conversion can say which variable it came from.
void fill_from_environment(pic2_header& block) {
    const char* name = "PIC_USER";
    const char* value = host_getenv(name);
    if (value == nullptr) {
        name = "USER";
        value = host_getenv(name);
    }
    // With neither variable set the author field keeps what it held.
    if (value == nullptr) return;
    fill_text_field(field_at(block, header_offset::author), header_width::author,
                    header_text(value, name).c_str());
}

void fill_from_keyboard(pic2_header& block, std::size_t offset, std::size_t width, const char* prompt,
                        const char* what) {
    print_line(prompt);
    print_bare(text_typed_word_prompt);
    std::string word;
    // The width is handed on as the limit for the word. No header_text follows, because
    // host_read_word reports an unconvertible word itself and its result goes into the field as it
    // is.
    const word_result result = host_read_word(width, word);
    if (result == word_result::unconvertible) end_unconvertible(what);
    if (result == word_result::failed) {
        const std::string text = std::string(text_fail_read_before) + what + text_fail_read_after;
        fail(text.c_str());
    }
    print_line(text_after_typed_word);
    fill_text_field(field_at(block, offset), width, word.c_str());
}

}  // namespace

// The bytes 0xA0 to 0xDF count as single ones, which keeps half-width katakana from being taken
// for the start of a pair.
bool is_split_lead_byte(std::uint8_t b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }

void fill_text_field(std::uint8_t* field, std::size_t width, const char* source) {
    bool end_met = false;
    for (std::size_t i = 0; i < width; ++i) {
        // Once the terminator is met, source is not read again, so it may be shorter than the
        // field.
        if (!end_met && source[i] == '\0') end_met = true;
        field[i] = end_met ? ' ' : static_cast<std::uint8_t>(source[i]);
    }
    // Walk the characters from the start: only a lead byte whose second
    // byte fell outside the field is blanked, never the tail of a whole one.
    std::size_t i = 0;
    // A second byte can have a value that is also a lead byte, so looking at the last byte alone
    // would not do. With width 3, the bytes 61 B1 82 A0 are cut to 61 B1 82; the walk steps over
    // two single bytes, finds 82 in the last place and blanks it. With 61 82 F0 it steps over the
    // pair and F0 stays.
    while (i < width) {
        if (!is_split_lead_byte(field[i])) {
            ++i;
        } else if (i + 1 == width) {
            field[i] = ' ';
            ++i;
        } else {
            i += 2;
        }
    }
}

// Reading stops at the first character that is not a digit, and text without a leading number
// gives 0. Nothing is reported as an error: "12 34" gives 12 and "abc" gives 0.
std::int32_t parse_work_number(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    // One sign at most is taken, so "--5" stops at the second sign and gives 0.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    std::uint32_t value = 0;
    // Unsigned arithmetic wraps by rule where signed overflow would be undefined: "4294967297"
    // ends as 1. The sign is applied below in the same way.
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<std::uint32_t>(*p - '0');
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

void load_source_header(const std::string& third, pic2_header& source_block, int target) {
    std::string name = make_p2_name(third, "P2");
    source_block.fill(0);
    // A source that cannot be opened, or is no regular file, leaves the
    // block zero and nothing read: it fails the test below like any other
    // file that is not Pic2, and so does one too short to hold the block.
    long count_read = -1;
    const int fd = host_open_read_any_case(name);
    if (fd >= 0) {
        // The target as its own source is read under the run's exclusive
        // lock, taken here already rather than after: otherwise another
        // run could edit the file between this read and the target's, and
        // the copy would undo that edit.
        if (target >= 0 && host_same_file(fd, target)) {
            // The target's descriptor takes the lock although the bytes are read through fd, so
            // the lock outlives the close of fd below.
            lock_or_end_run(target, lock_kind::exclusive);
        } else {
            lock_or_end_run(fd, lock_kind::shared);
        }
        count_read = read_header(fd, source_block);
        close_or_end_run(fd);
    }
    require_pic2_block(source_block, count_read);
}

void apply_special_edit(const edit_request& request, const std::string& third,
                        pic2_header& target_block, const pic2_header& source_block) {
    print_bare(text_special_label);
    switch (request.special_mode) {
        case special_edit::SPECIAL_WORK_NUMBER:
            print_line(text_special_work_number);
            // Only the low 16 bits fit the field: "-1" is stored as 0xFFFF and "65537" as 1.
            put_u16(target_block, header_offset::work_number,
                    static_cast<std::uint16_t>(parse_work_number(third.c_str())));
            break;
        case special_edit::SPECIAL_COPY_HEADER:
            print_line(text_special_copy);
            std::memcpy(field_at(target_block, copied_descriptive_begin),
                        source_block.data() + copied_descriptive_begin,
                        copied_descriptive_end - copied_descriptive_begin);
            std::memcpy(field_at(target_block, copied_numbers_begin), source_block.data() + copied_numbers_begin,
                        copied_numbers_end - copied_numbers_begin);
            break;
        case special_edit::SPECIAL_TITLE:
            print_line(text_special_title);
            fill_text_field(field_at(target_block, header_offset::title), header_width::title,
                            header_text(third, text_what_third).c_str());
            break;
        case special_edit::SPECIAL_SUBTITLE:
            print_line(text_special_subtitle);
            fill_text_field(field_at(target_block, header_offset::subtitle), header_width::subtitle,
                            header_text(third, text_what_third).c_str());
            break;
        case special_edit::SPECIAL_AUTHOR:
            print_line(text_special_author);
            fill_text_field(field_at(target_block, header_offset::author), header_width::author,
                            header_text(third, text_what_third).c_str());
            break;
        default:
            break;
    }
}

// The order of the tests is fixed and does not follow the order of the option letters. When
// several aspects are asked for, 1:1 wins over 4:3 and 4:3 over 13:9. The blanking comes before
// the environment and the keyboard, so a field that is both blanked and filled ends up filled.
void apply_plain_edits(const edit_request& request, pic2_header& block) {
    if (request.aspect_13_9) {
        set_aspect(block, 13, 9);
        print_line(text_aspect_13_9);
    }
    if (request.aspect_4_3) {
        set_aspect(block, 4, 3);
        print_line(text_aspect_4_3);
    }
    if (request.aspect_1_1) {
        set_aspect(block, 1, 1);
        print_line(text_aspect_1_1);
    }
    if (request.blank_author) {
        fill_blanks(block, header_offset::author, header_width::author);
        print_line(text_blank_author);
    }
    if (request.blank_title) {
        fill_blanks(block, header_offset::title, header_width::title);
        print_line(text_blank_title);
    }
    if (request.blank_subtitle) {
        fill_blanks(block, header_offset::subtitle, header_width::subtitle);
        print_line(text_blank_subtitle);
    }
    if (request.work_number_one) {
        // This also replaces a work number that the special edit has just set or copied.
        put_u16(block, header_offset::work_number, 1);
        print_line(text_work_number_one);
    }
    if (request.author_from_env) {
        print_line(text_author_from_env);
        fill_from_environment(block);
    }
    if (request.type_title) {
        fill_from_keyboard(block, header_offset::title, header_width::title,
                           text_type_title, text_what_typed_title);
    }
    if (request.type_subtitle) {
        fill_from_keyboard(block, header_offset::subtitle, header_width::subtitle,
                           text_type_subtitle, text_what_typed_subtitle);
    }
}
