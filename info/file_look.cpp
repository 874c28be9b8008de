/*
 * Hands the field's offset and width on to trimmed_text_field unchanged.
 */
#include "info/file_look.hpp"

#include "header/fields.hpp"

std::string_view trimmed_field(const pic2_header& block, std::size_t offset, std::size_t width) {
    return trimmed_text_field(block, offset, width);
}
