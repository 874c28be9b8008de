#include "tvsl/file_date.hpp"

#include "console/console.hpp"
#include "console/texts.hpp"
#include "platform/host.hpp"
#include "timestamp/dos_stamp.hpp"
#include "tvsl/block_steps.hpp"
#include "tvsl/file_guard.hpp"
#include "tvsl/run_end.hpp"

namespace {

// The DOS file services, by handle, as this host provides them: open for
// reading (DOS access mode 0) and for reading and writing (mode 2).
int dos_open_read(const std::string& name) { return host_open_read(name.c_str()); }
int dos_open_update(const std::string& name) { return host_open_update(name.c_str()); }

bool dos_get_date_time(int handle, dos_date_time& words) {
    std::int64_t seconds = 0;
    return host_get_mtime(handle, seconds) && dos_date_time_from_seconds(seconds, words);
}

// Set only when the file holds it after: a file system that cannot hold
// the date keeps another one (its last, or its first) instead. Within the
// two seconds of a DOS time it is the date set.
bool dos_set_date_time(int handle, const dos_date_time& words) {
    const std::int64_t asked = seconds_from_dos_date_time(words);
    std::int64_t held = 0;
    return host_set_mtime(handle, asked) && host_get_mtime(handle, held) && held > asked - 2 && held < asked + 2;
}

}  // namespace

bool read_dos_stamp(const std::string& name, calendar_time& c) {
    const int handle = dos_open_read(name);
    if (handle < 0) {
        print_line(text_fail_dos_open);
        return false;
    }
    dos_date_time words;
    const bool got = dos_get_date_time(handle, words) && header_stamp_holds(words);
    if (!got) print_line(text_fail_get_stamp);
    close_or_end_run(handle);
    if (got) c = unpack_dos_date_time(words);
    return got;
}

void set_dos_stamp(const std::string& name, const pic2_header& block, int kept) {
    const dos_date_time words = pack_dos_date_time(stamp_to_calendar(get_u32(block, header_offset::time_stamp)));
    const int handle = dos_open_update(name);
    // The header is written but the date and time are not: a failure.
    if (handle == host_cannot_open) fail(text_fail_dos_open);
    // Another file saved under the name since the write keeps its own date.
    if (!same_file_as_kept(handle, kept)) {
        if (handle >= 0) host_close(handle);
        end_file_changed();
    }
    if (dos_set_date_time(handle, words)) {
        print_line(text_time_set);
    } else {
        print_line(text_fail_time_set);
    }
    close_or_end_run(handle);
}
