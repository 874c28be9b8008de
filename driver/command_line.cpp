/*
 * Turns the raw command line into what the run works with. parse_option_letters feeds the option
 * word byte by byte to set_letter, which gathers the result in one edit_request. make_p2_name
 * separately derives the target's file name from the first argument. Neither touches a file or
 * keeps state between calls.
 */
#include "driver/command_line.hpp"

#include "platform/host.hpp"

namespace {

// The plain flags add up, whereas the special letters share one field, so a later one overwrites
// an earlier one.
void set_letter(edit_request& request, char letter) {
    switch (letter) {
        case 'A': request.aspect_13_9 = 1; break;
        case 'a': request.aspect_4_3 = 1; break;
        case 'S': case 's': request.aspect_1_1 = 1; break;
        case 'O': request.blank_author = 1; break;
        case 'T': request.blank_title = 1; break;
        case 't': request.blank_subtitle = 1; break;
        case 'D': case 'd': request.import_dos_stamp = 1; break;
        case 'n': request.work_number_one = 1; break;
        case 'o': request.author_from_env = 1; break;
        case 'W': request.type_title = 1; break;
        case 'w': request.type_subtitle = 1; break;
        case 'X': case 'x': request.keep_stamp = 1; break;
        case 'N': request.special_mode = SPECIAL_WORK_NUMBER; break;
        case 'C': case 'c': request.special_mode = SPECIAL_COPY_HEADER; break;
        case '1': request.special_mode = SPECIAL_TITLE; break;
        case '2': request.special_mode = SPECIAL_SUBTITLE; break;
        case '3': request.special_mode = SPECIAL_AUTHOR; break;
        default: break;
    }
}

}  // namespace

edit_request parse_option_letters(const char* word) {
    edit_request request;
    for (const char* p = word; *p != '\0'; ++p) set_letter(request, *p);
    return request;
}

std::string make_p2_name(const std::string& src, const char* ext) {
    const std::size_t slash = src.find_last_of(host_directory_separators);
    const std::size_t component = slash == std::string::npos ? 0 : slash + 1;
    // Dots that start the component (".hidden") begin no extension.
    const std::size_t first_not_dot = src.find_first_not_of('.', component);
    // Searches the whole path, so the dot may lie in a directory. In "old.dir/pic" it is at 3
    // while first_not_dot is 8, and the comparison below rejects it.
    const std::size_t dot = src.rfind('.');
    const bool has_extension = dot != std::string::npos && first_not_dot != std::string::npos && dot > first_not_dot;
    std::string name = src.substr(0, has_extension ? dot : src.size());
    name += '.';
    name += ext;
    return name;
}
