#include "set/planned_edit.hpp"

#include <string>

#include "timestamp/dos_stamp.hpp"

namespace {

// The file's date after the edit: from the header's stamp as tvsl sets it,
// the date it had, or a table's second (which the date it had may fall in).
file_time date_after(const edit_plan& plan, const pic2_header& block, const file_time& dated) {
    switch (plan.file_date) {
        case file_date_choice::keep: return dated;
        case file_date_choice::fixed:
            return dated.seconds == plan.fixed_file_date ? dated : file_time{plan.fixed_file_date, 0};
        case file_date_choice::from_stamp: break;
    }
    return file_time{mtime_set_from_stamp(get_u32(block, header_offset::time_stamp)), 0};
}

}  // namespace

const edit_plan* plan_for_file(const edit_plan& run_plan, std::string_view name, std::string& why) {
    // Lives for the run, so that its texts' room is reused file after file;
    // a file's plan is done with before the next file's is made.
    static edit_plan for_this_file;
    static std::string name_text;
    if (!run_plan.from_path.any()) return &run_plan;
    for_this_file = run_plan;
    name_text.assign(name);
    const char* unfilled = fill_path_texts(name_text.c_str(), for_this_file);
    if (unfilled == nullptr) return &for_this_file;
    why.assign(unfilled);
    return nullptr;
}

void plan_file_edit(file_edit& edit, const file_place& place, const edit_plan& plan, bool dry_run, bool locked) {
    const lock_kind kind = dry_run ? lock_kind::shared : lock_kind::exclusive;
    if (!locked && !lock_for_edit(edit, kind, plan.wait_seconds)) return;
    if (!read_for_edit(edit) || !check_pic2_header(edit) || !date_for_edit(edit, place)) return;
    edit.block = edit.as_read;
    if (!apply_edit_plan(plan, edit.block, edit.dated.seconds))
        return fail_edit(edit, "its date does not fit in the time stamp");
    const file_time new_date = date_after(plan, edit.block, edit.dated);
    const unsigned header_changed = header_changes(edit.as_read, edit.block, plan.touched);
    plan_change(edit, new_date, header_changed, header_changed | (new_date == edit.dated ? 0u : changed_file_date));
    edit.result.cuts = plan.cuts;
}

const file_result& edit_file(const file_place& place, std::string_view name, const edit_plan& run_plan, bool dry_run,
                             bool sync) {
    static file_edit edit;
    std::string why;
    const edit_plan* plan = plan_for_file(run_plan, name, why);
    if (plan == nullptr) {
        edit.name.assign(name);
        fail_edit(edit, std::move(why));
        return edit.result;
    }
    if (!open_for_edit(place, name, edit)) return edit.result;
    plan_file_edit(edit, place, *plan, dry_run);
    if (waits_for_write(edit, dry_run)) write_file_edit(edit, sync);
    close_file_edit(edit);
    return edit.result;
}
