/*
 * Turns a word of option letters into an edit_request, one byte at a time, starting from a request
 * with nothing set.
 */
#include "tvsl/command_line.hpp"

namespace {

// Flags are only set, so their order and repeats do not matter; special_mode is overwritten, so
// there the order does. Case counts where the two forms have separate labels: N picks a special
// edit, n sets a plain flag.
void set_letter(edit_request& request, char letter) {
    switch (letter) {
        case 'A': request.aspect_13_9 = true; break;
        case 'a': request.aspect_4_3 = true; break;
        case 'S':
        case 's': request.aspect_1_1 = true; break;
        case 'O': request.blank_author = true; break;
        case 'T': request.blank_title = true; break;
        case 't': request.blank_subtitle = true; break;
        case 'D':
        case 'd': request.import_dos_stamp = true; break;
        case 'n': request.work_number_one = true; break;
        case 'o': request.author_from_env = true; break;
        case 'W': request.type_title = true; break;
        case 'w': request.type_subtitle = true; break;
        case 'X':
        case 'x': request.keep_stamp = true; break;
        case 'N': request.special_mode = special_edit::work_number; break;
        case 'C':
        case 'c': request.special_mode = special_edit::copy_header; break;
        case '1': request.special_mode = special_edit::title; break;
        case '2': request.special_mode = special_edit::subtitle; break;
        case '3': request.special_mode = special_edit::author; break;
        default: break;
    }
}

}  // namespace

edit_request parse_option_letters(const char* word) {
    edit_request request;
    // The word must end in a NUL; an empty one gives the default request.
    for (const char* p = word; *p != '\0'; ++p) set_letter(request, *p);
    return request;
}
