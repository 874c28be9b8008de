// Each of the tool's texts holds the same characters in its two forms: its
// UTF-8 form is what iconv makes of its Shift-JIS form.
#include "console/texts.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Throws where the conversion cannot be done, so a host whose iconv lacks CP932 fails the test
// instead of skipping it.
std::string utf8_by_iconv(std::string_view sjis) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
    // iconv takes a pointer to non-const char, which a string_view cannot give; hence the copy.
    std::string in(sjis);
    // Four bytes for each input byte is more than enough, since a one-byte half-width katakana
    // becomes three. The extra 4 keep the buffer from being empty for empty input.
    std::string out(4 * in.size() + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t left = in.size();
    std::size_t room = out.size();
    const std::size_t r = iconv(cd, &src, &left, &dst, &room);
    // Closed before the result is tested, so that the throw below does not leak the descriptor.
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) throw std::runtime_error("iconv: cannot convert");
    // iconv has lowered room by what it wrote. Six input bytes give a buffer of 28; three kanji
    // fill 9, room ends at 19, and 28 - 19 leaves 9.
    out.resize(out.size() - room);
    return out;
}

// The reference points at a text with static storage, so it outlives any list. It also makes the
// struct unassignable: push_back works, sorting or erasing would not compile.
struct named_text {
    const char* name;
    const tool_text& text;
};

// The list is kept by hand: a text added to texts.hpp goes unchecked until it is entered here too.
std::vector<named_text> every_text() {
    std::vector<named_text> texts = {
        {"text_banner", text_banner},
        {"text_pager_prompt", text_pager_prompt},
        {"text_file_label", text_file_label},
        {"text_after_file_line", text_after_file_line},
        {"text_lock_wait", text_lock_wait},
        {"text_special_label", text_special_label},
        {"text_special_work_number", text_special_work_number},
        {"text_special_copy", text_special_copy},
        {"text_special_title", text_special_title},
        {"text_special_subtitle", text_special_subtitle},
        {"text_special_author", text_special_author},
        {"text_dos_stamp_notice", text_dos_stamp_notice},
        {"text_aspect_13_9", text_aspect_13_9},
        {"text_aspect_4_3", text_aspect_4_3},
        {"text_aspect_1_1", text_aspect_1_1},
        {"text_blank_author", text_blank_author},
        {"text_blank_title", text_blank_title},
        {"text_blank_subtitle", text_blank_subtitle},
        {"text_work_number_one", text_work_number_one},
        {"text_author_from_env", text_author_from_env},
        {"text_type_title", text_type_title},
        {"text_type_subtitle", text_type_subtitle},
        {"text_typed_word_prompt", text_typed_word_prompt},
        {"text_after_typed_word", text_after_typed_word},
        {"text_what_third", text_what_third},
        {"text_what_typed_title", text_what_typed_title},
        {"text_what_typed_subtitle", text_what_typed_subtitle},
        {"text_edits_done", text_edits_done},
        {"text_not_pic2", text_not_pic2},
        {"text_fail_lock", text_fail_lock},
        {"text_fail_close", text_fail_close},
        {"text_fail_convert_before", text_fail_convert_before},
        {"text_fail_convert_after", text_fail_convert_after},
        {"text_fail_read_before", text_fail_read_before},
        {"text_fail_read_after", text_fail_read_after},
        {"text_fail_dos_open", text_fail_dos_open},
        {"text_fail_get_stamp", text_fail_get_stamp},
        {"text_fail_update_open", text_fail_update_open},
        {"text_fail_changed", text_fail_changed},
        {"text_fail_writing", text_fail_writing},
        {"text_fail_time_set", text_fail_time_set},
        {"text_time_set", text_time_set},
        {"text_fine", text_fine},
    };
    // The closing empty entry ends the loop and is not added itself.
    for (const tool_text* line = usage_lines; !line->shift_jis.empty(); ++line) {
        texts.push_back({"a line of usage_lines", *line});
    }
    return texts;
}

TEST(tool_texts, hold_the_same_characters_in_both_forms) {
    const std::vector<named_text> texts = every_text();
    // There are 43 named texts and 35 usage lines, 78 in all. A walk over usage_lines that stopped
    // early would fall below the bound.
    ASSERT_GT(texts.size(), 75u);
    int past_ascii = 0;
    for (const named_text& t : texts) {
        EXPECT_EQ(t.text.utf8, utf8_by_iconv(t.text.shift_jis)) << t.name;
        // Adds one for each text whose two forms differ in bytes, which pure ASCII never does; 48
        // of the 78 count at present.
        past_ascii += t.text.utf8 != t.text.shift_jis;
    }
    // Most of them are Japanese, so a form stored as the other would show.
    EXPECT_GT(past_ascii, 40);
}

TEST(tool_texts, end_where_their_literals_end) {
    // No closing NUL is part of either form, and nothing is cut short.
    EXPECT_EQ(text_fine.shift_jis, "Fine.");
    EXPECT_EQ(text_fine.utf8, "Fine.");
    EXPECT_EQ(text_special_author.utf8, "作者名");
    // Three characters of two bytes each; a stored NUL would make it seven.
    EXPECT_EQ(text_special_author.shift_jis.size(), 6u);
}

}  // namespace
