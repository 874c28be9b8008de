#include "tvsl/stamp_step.hpp"

#include "console/console.hpp"
#include "console/texts.hpp"
#include "tvsl/file_date.hpp"

bool update_header_stamp(const stamp_rule& rule, pic2_header& block, const std::string& target_name) {
    calendar_time file_date;
    if (rule.import_dos_stamp) {
        print_line(text_dos_stamp_notice);
        // Without the file's date and time the header keeps its own stamp.
        if (!read_dos_stamp(target_name, file_date)) return false;
    }
    const std::uint32_t old_stamp = get_u32(block, header_offset::time_stamp);
    put_u32(block, header_offset::time_stamp, decide_header_stamp(rule, old_stamp, file_date));
    return true;
}
