#include "set/edit_plan.hpp"

#include <cstring>

#include "console/shown_text.hpp"
#include "header/fields.hpp"
#include "header/p2_walk.hpp"
#include "platform/host.hpp"
#include "set/lock_wait.hpp"
#include "timestamp/dos_stamp.hpp"
#include "timestamp/stamp_rule.hpp"

namespace {

template <std::size_t width>
bool fill_field(const std::string& host_text, std::array<std::uint8_t, width>& field) {
    return fill_text_field_from_host(field.data(), width, host_text);
}

std::string cannot_convert(const char* what) {
    return std::string("tvsl-set: ") + what + ": the text has a character that Shift-JIS lacks, or bytes that are "
                                              "no text of the locale";
}

// As tvsl's o: when neither variable is set the author stays.
bool take_author_from_environment(edit_plan& plan, std::string& problem) {
    const char* name = nullptr;
    const char* value = author_from_environment(name);
    if (value == nullptr) return true;
    plan.set_author = fill_field(value, plan.author);
    if (!plan.set_author) problem = cannot_convert(name);
    return plan.set_author;
}

const char* read_copy_source(const std::string& name, long wait_seconds, pic2_header& source) {
    int fd = -1;
    std::int64_t unused_mtime = 0;
    const look_open opened = host_open_regular_read(name.c_str(), fd, unused_mtime);
    if (opened != look_open::opened) return open_failure_text(opened);
    const char* why = nullptr;
    long got = -1;
    if (const char* not_locked = lock_failure_text(take_lock(fd, lock_kind::shared, name.c_str(), wait_seconds))) {
        why = not_locked;
    } else if ((got = read_header(fd, source)) < 0) {
        why = with_failure_reason("cannot be read");
    } else if (!has_pic2_magic(source)) {
        why = "not a Pic2 file";
    } else if (got < static_cast<long>(header_block_size)) {
        why = "shorter than the 120-byte header";
    }
    // Only read: a failed close loses nothing.
    host_close(fd);
    return why;
}

template <std::size_t width>
void put_field(pic2_header& block, std::size_t offset, const std::array<std::uint8_t, width>& field) {
    std::memcpy(block.data() + offset, field.data(), width);
}

bool differs(const pic2_header& a, const pic2_header& b, std::size_t offset, std::size_t size) {
    return std::memcmp(a.data() + offset, b.data() + offset, size) != 0;
}

// The stamp that tvsl's D takes from a file of this date: its DOS date and
// time read as UTC+9; false when the stamp cannot hold it.
bool stamp_from_file_date(std::int64_t seconds, std::uint32_t old_stamp, std::uint32_t& stamp) {
    dos_date_time words;
    if (!dos_date_time_from_seconds(seconds, words) || !header_stamp_holds(words)) return false;
    stamp = decide_header_stamp(stamp_rule{true, false}, old_stamp, unpack_dos_date_time(words));
    return true;
}

unsigned parts_touched(const edit_plan& plan) {
    unsigned touched = 0;
    if (plan.copy) {
        touched |= changed_author | changed_subtitle | changed_title | changed_saver | changed_line_ends |
                   changed_work_number | changed_time_stamp;
    }
    if (plan.stamp != stamp_choice::keep) touched |= changed_time_stamp;
    if (plan.set_aspect) touched |= changed_aspect;
    if (plan.set_author) touched |= changed_author;
    if (plan.set_title) touched |= changed_title;
    if (plan.set_subtitle) touched |= changed_subtitle;
    if (plan.set_number) touched |= changed_work_number;
    return touched;
}

}  // namespace

const changed_part_name changed_part_names[9] = {
    {changed_author, "author"},       {changed_subtitle, "subtitle"},       {changed_title, "title"},
    {changed_saver, "saver"},         {changed_line_ends, "line_ends"},     {changed_work_number, "work_number"},
    {changed_time_stamp, "time_stamp"}, {changed_aspect, "aspect"},       {changed_file_date, "file_date"},
};

bool prepare_edit_plan(const set_options& options, edit_plan& plan, std::string& problem) {
    plan = edit_plan{};
    plan.stamp = options.stamp;
    plan.fixed_stamp = options.fixed_stamp;
    plan.file_date = options.file_date;
    plan.set_aspect = options.set_aspect;
    plan.aspect_x = options.aspect_x;
    plan.aspect_y = options.aspect_y;
    plan.set_number = options.set_number;
    plan.number = options.number;
    if (options.author == author_source::text) {
        plan.set_author = fill_field(options.author_text, plan.author);
        if (!plan.set_author) {
            problem = cannot_convert("--author");
            return false;
        }
    }
    if (options.author == author_source::environment && !take_author_from_environment(plan, problem)) return false;
    plan.set_title = options.set_title;
    if (plan.set_title && !fill_field(options.title, plan.title)) {
        problem = cannot_convert("--title");
        return false;
    }
    plan.set_subtitle = options.set_subtitle;
    if (plan.set_subtitle && !fill_field(options.subtitle, plan.subtitle)) {
        problem = cannot_convert("--subtitle");
        return false;
    }
    plan.copy = options.copy;
    plan.touched = parts_touched(plan);
    plan.wait_seconds = options.wait_seconds;
    if (plan.copy) {
        if (const char* why = read_copy_source(options.copy_from, plan.wait_seconds, plan.source)) {
            problem = "tvsl-set: --copy-from ";
            append_shown_text(options.copy_from, host_console_character, problem);
            problem += ": ";
            problem += why;
            return false;
        }
    }
    return true;
}

bool apply_edit_plan(const edit_plan& plan, pic2_header& block, std::int64_t file_date) {
    std::uint32_t from_file_date = 0;
    if (plan.stamp == stamp_choice::file_date &&
        !stamp_from_file_date(file_date, get_u32(block, header_offset::time_stamp), from_file_date))
        return false;
    if (plan.copy) copy_header_fields(plan.source, block);
    switch (plan.stamp) {
        case stamp_choice::keep: break;
        case stamp_choice::noon:
            put_u32(block, header_offset::time_stamp,
                    decide_header_stamp(stamp_rule{}, get_u32(block, header_offset::time_stamp), calendar_time{}));
            break;
        case stamp_choice::file_date: put_u32(block, header_offset::time_stamp, from_file_date); break;
        case stamp_choice::fixed: put_u32(block, header_offset::time_stamp, plan.fixed_stamp); break;
    }
    if (plan.set_aspect) set_aspect(block, plan.aspect_x, plan.aspect_y);
    if (plan.set_author) put_field(block, header_offset::author, plan.author);
    if (plan.set_title) put_field(block, header_offset::title, plan.title);
    if (plan.set_subtitle) put_field(block, header_offset::subtitle, plan.subtitle);
    if (plan.set_number) put_u16(block, header_offset::work_number, plan.number);
    return true;
}

unsigned header_changes(const pic2_header& before, const pic2_header& after, unsigned touched) {
    unsigned changed = 0;
    const auto mark = [&](changed_part part, std::size_t offset, std::size_t size) {
        if ((touched & part) != 0 && differs(before, after, offset, size)) changed |= part;
    };
    mark(changed_author, header_offset::author, header_width::author);
    mark(changed_subtitle, header_offset::subtitle, header_width::subtitle);
    mark(changed_title, header_offset::title, header_width::title);
    mark(changed_saver, header_offset::saver, header_width::saver);
    mark(changed_line_ends, header_offset::first_line_end, 2);
    mark(changed_line_ends, header_offset::second_line_end, 2);
    mark(changed_line_ends, header_offset::third_line_end, 2);
    mark(changed_work_number, header_offset::work_number, 2);
    mark(changed_time_stamp, header_offset::time_stamp, 4);
    mark(changed_aspect, header_offset::aspect_x, 4);
    return changed;
}
