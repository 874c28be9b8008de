/*
 * Turns a comma list of names into one mask of choice bits, and uses such a mask to pick the bytes
 * copied between two headers.
 */
#include "set/copy_fields.hpp"

bool parse_copy_fields(std::string_view list, unsigned& fields, std::string& bad) {
    fields = 0;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = list.find(',', begin);
        const std::string_view name = list.substr(begin, comma == std::string_view::npos ? comma : comma - begin);
        const unsigned choice = copy_choice_named(name);
        if (choice == 0) {
            bad.assign(name);
            return false;
        }
        fields |= choice;
        if (comma == std::string_view::npos) return true;
        // After a trailing comma `begin` equals the list's size, which substr still accepts,
        // giving an empty name.
        begin = comma + 1;
    }
}

void copy_chosen_fields(const pic2_header& from, pic2_header& to, unsigned fields) {
    copy_field_bytes(from, to, fields);
}
