/*
 * Changes the descriptive fields of a header block in memory and prints notices as it goes. One
 * entry point makes the single special edit, whose value comes from [3rd] or the source block; the
 * other goes through the plain flags in a fixed order. Outside text reaches a field through the
 * fill helpers, and text that cannot be read or converted ends the run there.
 */
#include "tvsl/edits.hpp"

#include <string>

#include "console/console.hpp"
#include "console/texts.hpp"
#include "platform/host.hpp"
#include "tvsl/run_end.hpp"

namespace {

std::uint8_t* field_at(pic2_header& block, std::size_t offset) { return block.data() + offset; }

[[noreturn]] void end_unconvertible(const tool_text& what) {
    fail_naming(text_fail_convert_before, what, text_fail_convert_after);
}

// `what` names the input in the failure message, so each caller passes the text that fits its
// source.
void fill_from_host_text(pic2_header& block, std::size_t offset, std::size_t width, const std::string& host_text,
                         const tool_text& what) {
    if (!fill_text_field_from_host(field_at(block, offset), width, host_text)) end_unconvertible(what);
}

void fill_from_environment(pic2_header& block) {
    const char* name = nullptr;
    const char* value = author_from_environment(name);
    // With no value the author field stays as it is, which after blank_author means blank; `name`
    // is used only past this check.
    if (value == nullptr) return;
    fill_from_host_text(block, header_offset::author, header_width::author, value, ascii_tool_text(name));
}

void fill_from_keyboard(pic2_header& block, std::size_t offset, std::size_t width, const tool_text& prompt,
                        const tool_text& what) {
    print_line(prompt);
    print_bare(text_typed_word_prompt);
    std::string word;
    const word_result result = host_read_word(width, word);
    // Both failures are settled before the field is touched. Conversion trouble is already part of
    // host_read_word's result, so the word is then stored with fill_text_field and not with the
    // host-text variant.
    if (result == word_result::unconvertible) end_unconvertible(what);
    if (result == word_result::failed) fail_naming(text_fail_read_before, what, text_fail_read_after);
    print_line(text_after_typed_word);
    fill_text_field(field_at(block, offset), width, word.c_str());
}

}  // namespace

void apply_special_edit(const edit_request& request, const std::string& third, pic2_header& target_block,
                        const pic2_header& source_block) {
    // Printed before the mode is looked at, so with none the label appears and the block stays
    // unchanged.
    print_bare(text_special_label);
    switch (request.special_mode) {
        case special_edit::work_number:
            print_line(text_special_work_number);
            // The cast keeps the low 16 bits, so -1 is stored as FF FF.
            put_u16(target_block, header_offset::work_number,
                    static_cast<std::uint16_t>(parse_work_number(third.c_str())));
            break;
        case special_edit::copy_header:
            print_line(text_special_copy);
            copy_header_fields(source_block, target_block);
            break;
        case special_edit::title:
            print_line(text_special_title);
            fill_from_host_text(target_block, header_offset::title, header_width::title, third, text_what_third);
            break;
        case special_edit::subtitle:
            print_line(text_special_subtitle);
            fill_from_host_text(target_block, header_offset::subtitle, header_width::subtitle, third, text_what_third);
            break;
        case special_edit::author:
            print_line(text_special_author);
            fill_from_host_text(target_block, header_offset::author, header_width::author, third, text_what_third);
            break;
        default: break;
    }
}

// The order decides when edits meet in one field. The aspects share theirs, so with all three
// flags set 1:1 stays, though each prints its notice. Blanking comes before the environment and
// keyboard fills; the other way round it would wipe the text just put in.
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
        blank_text_field(block, header_offset::author, header_width::author);
        print_line(text_blank_author);
    }
    if (request.blank_title) {
        blank_text_field(block, header_offset::title, header_width::title);
        print_line(text_blank_title);
    }
    if (request.blank_subtitle) {
        blank_text_field(block, header_offset::subtitle, header_width::subtitle);
        print_line(text_blank_subtitle);
    }
    if (request.work_number_one) {
        put_u16(block, header_offset::work_number, 1);
        print_line(text_work_number_one);
    }
    if (request.author_from_env) {
        print_line(text_author_from_env);
        fill_from_environment(block);
    }
    if (request.type_title) {
        fill_from_keyboard(block, header_offset::title, header_width::title, text_type_title, text_what_typed_title);
    }
    if (request.type_subtitle) {
        fill_from_keyboard(block, header_offset::subtitle, header_width::subtitle, text_type_subtitle,
                           text_what_typed_subtitle);
    }
}
