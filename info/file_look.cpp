/*
 * Finds where a padded field's text ends by stepping back over trailing blanks.
 */
#include "info/file_look.hpp"

std::string_view trimmed_field(const pic2_header& block, std::size_t offset, std::size_t width) {
    std::size_t size = width;
    while (size > 0 && block[offset + size - 1] == ' ') --size;
    // The view points into the block, which must outlive it.
    return {reinterpret_cast<const char*>(block.data() + offset), size};
}
