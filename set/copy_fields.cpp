#include "set/copy_fields.hpp"

#include <cstring>

namespace {

struct byte_range {
    std::size_t begin, end;  // end not included
};

struct field_bytes {
    const char* name;
    copy_field field;
    byte_range ranges[4];
    std::size_t count;
};

const field_bytes fields_bytes[] = {
    {"author", copy_author, {{header_offset::author, header_offset::author + header_width::author}}, 1},
    {"subtitle", copy_subtitle, {{header_offset::subtitle, header_offset::subtitle + header_width::subtitle}}, 1},
    {"title", copy_title, {{header_offset::title, header_offset::title + header_width::title}}, 1},
    {"saver",
     copy_saver,
     {{header_offset::first_line_end, header_offset::first_line_end + 2},
      {header_offset::second_line_end, header_offset::second_line_end + 2},
      {header_offset::saver, header_offset::saver + header_width::saver},
      {header_offset::third_line_end, header_offset::third_line_end + 2}},
     4},
    {"number", copy_number, {{header_offset::work_number, header_offset::work_number + 2}}, 1},
    {"stamp", copy_stamp, {{header_offset::time_stamp, header_offset::time_stamp + 4}}, 1},
};

}  // namespace

bool parse_copy_fields(std::string_view list, unsigned& fields, std::string& bad) {
    fields = 0;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = list.find(',', begin);
        const std::string_view name = list.substr(begin, comma == std::string_view::npos ? comma : comma - begin);
        bool known = false;
        for (const field_bytes& f : fields_bytes) {
            if (name == f.name) {
                fields |= f.field;
                known = true;
            }
        }
        if (!known) {
            bad.assign(name);
            return false;
        }
        if (comma == std::string_view::npos) return true;
        begin = comma + 1;
    }
}

void copy_chosen_fields(const pic2_header& from, pic2_header& to, unsigned fields) {
    for (const field_bytes& f : fields_bytes) {
        if ((fields & f.field) == 0) continue;
        for (std::size_t i = 0; i < f.count; ++i) {
            const byte_range& r = f.ranges[i];
            std::memcpy(to.data() + r.begin, from.data() + r.begin, r.end - r.begin);
        }
    }
}
