/*
 * Builds the one edit a run makes to its headers and applies it to each of them in memory.
 * prepare_edit_plan starts from a blank plan, lays the texts out in field arrays and reads the
 * copy source; a text with path parts is also kept as a template, which fill_path_texts expands
 * into the same array for one file. That step has to come before apply_edit_plan, as until then
 * the array holds only the template's own text. header_changes then tells which of the touched
 * parts came out different. The current folder is cached in state that lasts from file to file.
 */
#include "set/edit_plan.hpp"

#include <cstring>

#include "batch/lock_wait.hpp"
#include "batch/output.hpp"
#include "console/shown_text.hpp"
#include "header/fields.hpp"
#include "header/p2_walk.hpp"
#include "platform/host.hpp"
#include "timestamp/dos_stamp.hpp"
#include "timestamp/stamp_rule.hpp"

namespace {

// Text from the command line or the environment, laid out as its field
// in Shift-JIS; `kept` receives the bytes kept of a text cut to fit, and
// stays as it was for one that fits.
template <std::size_t width>
text_conversion fill_field(const std::string& text, text_encoding encoding, std::array<std::uint8_t, width>& field,
                           std::size_t& kept, bool& cut) {
    std::string cp932;
    const text_conversion result = given_text_to_cp932(text, encoding, cp932);
    // A text that does not convert leaves `field`, `kept` and `cut` as the caller had them.
    if (result != text_conversion::converted) return result;
    // A 20-byte text for the 18-byte author is cut: `kept` becomes 18, or 17 when the 18th byte is
    // a lead byte whose second byte fell outside.
    cut = lay_out_text_field(cp932, field, kept);
    return result;
}

// Sets one of the text fields; false, with the usage error's line in
// `problem`, when the text does not convert.
template <std::size_t width>
bool set_text(const std::string& text, const char* what, changed_part part, edit_plan& plan,
              std::array<std::uint8_t, width>& field, std::size_t& kept, std::string& problem) {
    bool cut = false;
    const text_conversion result = fill_field(text, plan.encoding, field, kept, cut);
    if (result != text_conversion::converted) {
        problem = conversion_problem(what, plan.encoding, result);
        return false;
    }
    // The bit is cleared as well as set, because the plan may carry one from an earlier layout of
    // the same field. With parts 5 and a part of bit 4, a text that now fits leaves 1.
    plan.cuts.parts = cut ? plan.cuts.parts | part : plan.cuts.parts & ~static_cast<unsigned>(part);
    return true;
}

// The current folder's path, asked of the system once a run; a failed
// look is tried again for the next file that needs it.
struct current_folder_cache {
    bool known = false;
    std::string path;
} current_folder_seen;

std::string current_folder(const char*& why) {
    if (!current_folder_seen.known) current_folder_seen.known = host_current_folder(current_folder_seen.path);
    // Written at each call, null on success. The path is returned either way, so a caller has to
    // look at `why` before using it.
    why = current_folder_seen.known ? nullptr : "the current folder's name, for {dir}, cannot be told";
    return current_folder_seen.path;
}

void forget_current_folder() { current_folder_seen = current_folder_cache{}; }

// One text made from the path; null, or why it cannot be stored.
template <std::size_t width>
const char* fill_from_parts(const std::string& text, const path_parts& parts, changed_part part, edit_plan& plan,
                            std::array<std::uint8_t, width>& field, std::size_t& kept) {
    bool cut = false;
    const text_conversion result =
        fill_field(expand_path_template(text, plan.encoding, parts), plan.encoding, field, kept, cut);
    // After a failed conversion `cut` is still false, so the bit goes while the field keeps its
    // earlier bytes; the reason returned is what tells the caller to drop this plan.
    plan.cuts.parts = cut ? plan.cuts.parts | part : plan.cuts.parts & ~static_cast<unsigned>(part);
    return path_conversion_problem(plan.encoding, result);
}

// As tvsl's o: when neither variable is set the author stays.
bool take_author_from_environment(edit_plan& plan, std::string& problem) {
    const char* name = nullptr;
    const char* value = author_from_environment(name);
    // `set_author` stays false here, which is what keeps the author out of the touched parts and
    // out of apply_edit_plan.
    if (value == nullptr) return true;
    // The variable's name stands where an option's name would in the error line. The value goes
    // straight to set_text, so path parts in it are not expanded.
    plan.set_author = set_text(value, name, changed_author, plan, plan.author, plan.cuts.author, problem);
    return plan.set_author;
}

// Empty when the copy source is read; else why it is not.
std::string read_copy_source(const std::string& name, long wait_seconds, pic2_header& source) {
    int fd = -1;
    std::int64_t unused_mtime = 0;
    const look_open opened = host_open_regular_read(name.c_str(), fd, unused_mtime);
    if (opened != look_open::opened) return open_failure_text(opened);
    std::string why;
    long got = -1;
    // From here on each outcome only fills `why`, so that every path reaches the one close below.
    // The header is read only once the lock is taken.
    if (const lock_result locked = take_lock(fd, lock_kind::shared, name, wait_seconds); locked != lock_result::taken) {
        why = lock_failure_text(locked);
    } else if ((got = read_header(fd, source)) < 0) {
        // The magic is checked before the length, so a 40-byte text file is called not a Pic2
        // file, and a 40-byte file with the magic too short.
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

// Copies the field's full width, blanks included, so nothing of a longer old text is left behind.
// The caller's offset must leave `width` bytes in the block.
template <std::size_t width>
void put_field(pic2_header& block, std::size_t offset, const std::array<std::uint8_t, width>& field) {
    std::memcpy(block.data() + offset, field.data(), width);
}

// The stamp that tvsl's D takes from a file of this date: its DOS date and
// time read as UTC+9; false when the stamp cannot hold it.
bool stamp_from_file_date(std::int64_t seconds, std::uint32_t old_stamp, std::uint32_t& stamp) {
    dos_date_time words;
    // The conversion fills `words` before the range check reads them, and `stamp` is written only
    // when both succeed.
    if (!dos_date_time_from_seconds(seconds, words) || !header_stamp_holds(words)) return false;
    stamp = decide_header_stamp(stamp_rule{true, false}, old_stamp, unpack_dos_date_time(words));
    return true;
}

}  // namespace

// Goes by what the plan sets, not by what a file holds: a part counts even when its new bytes
// equal the old ones. header_changes sorts those out for each file.
unsigned parts_touched(const edit_plan& plan) {
    unsigned touched = 0;
    if (plan.copy) touched |= parts_copied(plan.copy_fields);
    if (plan.stamp != stamp_choice::keep) touched |= changed_time_stamp;
    if (plan.set_aspect) touched |= changed_aspect;
    if (plan.set_author) touched |= changed_author;
    if (plan.set_title) touched |= changed_title;
    if (plan.set_subtitle) touched |= changed_subtitle;
    if (plan.set_number) touched |= changed_work_number;
    return touched;
}

namespace {

// A text a table gives that the file already shows: its field stays.
template <std::size_t width>
bool already_shown(const edit_plan& plan, changed_part part, const std::string& text, const pic2_header& block,
                   std::size_t offset) {
    // Without this test a plan with no table text would compare its empty string with the field,
    // and a blank field would count as already shown and miss its new text. `width` is given at
    // the call, since no argument carries it.
    if ((plan.unless_shown.parts & part) == 0) return false;
    return field_shows_text({reinterpret_cast<const char*>(block.data() + offset), width}, text);
}

}  // namespace

// Tries the field's two shown forms in turn; either match is enough. Both helpers append, so the
// string is emptied before the second, or it would hold the two forms one after the other.
bool field_shows_text(std::string_view field, const std::string& text) {
    const std::string_view trimmed = without_padding(field);
    std::string shown;
    append_decoded_cp932(trimmed, shown);
    if (shown == text) return true;
    shown.clear();
    append_cell_from_cp932(trimmed, shown);
    return shown == text;
}

// Stops at the first problem, and the plan is then only partly filled. The blank plan and the
// forgotten folder keep an earlier preparation from showing through.
bool prepare_edit_plan(const set_options& options, edit_plan& plan, std::string& problem) {
    plan = edit_plan{};
    forget_current_folder();
    plan.encoding = options.encoding;
    plan.stamp = options.stamp;
    plan.fixed_stamp = options.fixed_stamp;
    plan.file_date = options.file_date;
    plan.set_aspect = options.set_aspect;
    plan.aspect_x = options.aspect_x;
    plan.aspect_y = options.aspect_y;
    plan.set_number = options.set_number;
    plan.number = options.number;
    // A text that takes parts of a path is checked here for what it holds
    // of its own, and filled in for each file.
    const auto text_option = [&](const std::string& text, const char* what, changed_part part, bool& from_path,
                                 std::string& kept_template, auto& field, std::size_t& kept) {
        from_path = uses_path_parts(text, plan.encoding);
        if (from_path) kept_template = text;
        // Laying out the text without its parts finds characters that cannot be converted before
        // any file is opened. For a template these bytes only hold the place until fill_path_texts
        // replaces them.
        return set_text(template_without_parts(text, plan.encoding), what, part, plan, field, kept, problem);
    };
    if (options.author == author_source::text) {
        plan.set_author = true;
        if (!text_option(options.author_text, "--author", changed_author, plan.from_path.author,
                         plan.from_path.author_template, plan.author, plan.cuts.author))
            return false;
    }
    if (options.author == author_source::environment && !take_author_from_environment(plan, problem)) return false;
    plan.set_title = options.set_title;
    if (plan.set_title && !text_option(options.title, "--title", changed_title, plan.from_path.title,
                                       plan.from_path.title_template, plan.title, plan.cuts.title))
        return false;
    plan.set_subtitle = options.set_subtitle;
    if (plan.set_subtitle && !text_option(options.subtitle, "--subtitle", changed_subtitle, plan.from_path.subtitle,
                                          plan.from_path.subtitle_template, plan.subtitle, plan.cuts.subtitle))
        return false;
    plan.copy = options.copy;
    plan.copy_fields = options.copy_fields;
    // Counted after all the set flags are final: an author looked up in the environment may have
    // turned out not to be set.
    plan.touched = parts_touched(plan);
    plan.wait_seconds = options.wait_seconds;
    if (plan.copy) {
        // Comes last, so a bad text is reported without opening the source or waiting for its
        // lock. The wait is taken from the plan and has to be copied there first.
        if (const std::string why = read_copy_source(options.copy_from, plan.wait_seconds, plan.source); !why.empty()) {
            problem = failure_line("--copy-from ", options.copy_from, why);
            return false;
        }
    }
    return true;
}

// Overwrites the arrays and cut bits of the plan it is given, and on a failure leaves the fields
// already done filled. plan_for_file therefore hands it a copy of the run's plan, made afresh for
// each file.
const char* fill_path_texts(const char* name, edit_plan& plan) {
    path_parts parts;
    const char* why = nullptr;
    if (!split_path(name, current_folder, parts, why)) return why;
    const path_texts& t = plan.from_path;
    // The flag is tested first, so a text without path parts is skipped with `why` still null.
    if (t.author && (why = fill_from_parts(t.author_template, parts, changed_author, plan, plan.author,
                                           plan.cuts.author)) != nullptr)
        return why;
    if (t.title &&
        (why = fill_from_parts(t.title_template, parts, changed_title, plan, plan.title, plan.cuts.title)) != nullptr)
        return why;
    if (t.subtitle && (why = fill_from_parts(t.subtitle_template, parts, changed_subtitle, plan, plan.subtitle,
                                             plan.cuts.subtitle)) != nullptr)
        return why;
    return nullptr;
}

bool apply_edit_plan(const edit_plan& plan, pic2_header& block, std::int64_t file_date) {
    std::uint32_t from_file_date = 0;
    // The one step that can fail runs before the block is touched, which is how a false return
    // leaves the header unchanged. It also reads the file's own old stamp, before a copy can
    // replace it.
    if (plan.stamp == stamp_choice::file_date &&
        !stamp_from_file_date(file_date, get_u32(block, header_offset::time_stamp), from_file_date))
        return false;
    if (plan.copy) copy_chosen_fields(plan.source, block, plan.copy_fields);
    switch (plan.stamp) {
        case stamp_choice::keep: break;
        case stamp_choice::noon:
            // Unlike the file date's rule, this one reads the stamp after the copy, so a copied
            // stamp is the one it works on.
            put_u32(block, header_offset::time_stamp,
                    decide_header_stamp(stamp_rule{}, get_u32(block, header_offset::time_stamp), calendar_time{}));
            break;
        case stamp_choice::file_date: put_u32(block, header_offset::time_stamp, from_file_date); break;
        case stamp_choice::fixed: put_u32(block, header_offset::time_stamp, plan.fixed_stamp); break;
    }
    if (plan.set_aspect) set_aspect(block, plan.aspect_x, plan.aspect_y);
    // The comparison sees the bytes the copy left. If a file showed A, the copy brings B and the
    // table says A, the field no longer shows A and the table's text is written.
    const texts_unless_shown& shown = plan.unless_shown;
    if (plan.set_author &&
        !already_shown<header_width::author>(plan, changed_author, shown.author, block, header_offset::author))
        put_field(block, header_offset::author, plan.author);
    if (plan.set_title &&
        !already_shown<header_width::title>(plan, changed_title, shown.title, block, header_offset::title))
        put_field(block, header_offset::title, plan.title);
    if (plan.set_subtitle &&
        !already_shown<header_width::subtitle>(plan, changed_subtitle, shown.subtitle, block, header_offset::subtitle))
        put_field(block, header_offset::subtitle, plan.subtitle);
    if (plan.set_number) put_u16(block, header_offset::work_number, plan.number);
    return true;
}

// Zero when every touched part was rewritten with the bytes it had; write_file_edit then leaves
// the header alone and sets only the date.
unsigned header_changes(const pic2_header& before, const pic2_header& after, unsigned touched) {
    return parts_that_differ(before, after, touched);
}
