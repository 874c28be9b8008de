#include "set/logged_batch.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "batch/output.hpp"
#include "platform/host_durable.hpp"
#include "set/planned_edit.hpp"
#include "undo/undo_log.hpp"

namespace {

// A group's records cost one flush of the log, which on a disk is most of
// what a group costs: the first group is small, so that its files are
// written soon after the run starts, and each next one eight times the
// last, up to a bound that leaves half of the descriptors the host allows
// to the walk and the rest of the run (a run short of them all the same
// ends its group sooner, see open_with_room). Past a thousand files a
// group costs more in what it holds than its flush saves.
constexpr std::size_t first_group_size = 16;
constexpr std::size_t group_growth = 8;
constexpr std::size_t largest_group_size = 1024;

struct undo_log {
    std::string name;
    int fd = -1;
    bool failed = false;
    bool entry_on_disk = false;  // the log's directory entry is flushed
    std::string lines;           // the group's records, reused
};
undo_log the_log;

// Made by the start of a log, so that a run without one does not build
// it; it grows with group_limit, and its entries keep the room of their
// texts from group to group.
std::vector<file_edit> group;
std::size_t group_size = 0;
std::size_t group_limit = first_group_size;
std::size_t group_bound = largest_group_size;

void say(const std::string& what) { say_failure(failure_line("--undo-log ", the_log.name, what)); }

void stop(const char* what) {
    the_log.failed = true;
    say(std::string(what) + "; the run stops before the next file is written");
}

// The files the group holds open, by identity, so that a file taken is
// looked up at once whatever the group's size: open addressing over twice
// the largest group, emptied by a new generation.
struct held_files {
    struct slot {
        file_identity identity;
        unsigned generation = 0;
    };
    static constexpr unsigned index_bits = 11;
    static_assert(std::size_t{1} << index_bits >= 2 * largest_group_size);
    std::vector<slot> slots;
    unsigned generation = 1;
    std::size_t count = 0;

    static std::size_t first_index(const file_identity& identity) {
        const std::uint64_t mixed = identity.inode * 0x9E3779B97F4A7C15u ^ (identity.device + 1) * 0xC2B2AE3D27D4EB4Fu;
        return static_cast<std::size_t>(mixed >> (64 - index_bits));
    }
    std::size_t next(std::size_t index) const { return (index + 1) & (slots.size() - 1); }

    bool holds(const file_identity& identity) const {
        if (count == 0) return false;
        for (std::size_t k = first_index(identity); slots[k].generation == generation; k = next(k)) {
            if (slots[k].identity == identity) return true;
        }
        return false;
    }
    void add(const file_identity& identity) {
        if (slots.empty()) slots.resize(std::size_t{1} << index_bits);
        std::size_t k = first_index(identity);
        while (slots[k].generation == generation) k = next(k);
        slots[k] = slot{identity, generation};
        ++count;
    }
    void clear() {
        count = 0;
        if (++generation != 0) return;
        slots.assign(slots.size(), slot{});
        generation = 1;
    }
};
held_files held;

bool holds_open_files() { return held.count != 0; }

bool holds_file(const file_identity& identity) { return held.holds(identity); }

// What is written of the log on the disk, with its first flush the log's
// own entry too: a log on the disk in no directory is lost. The first line
// waits for the first group's records, so that one flush takes both.
bool flush_log() {
    if (!host_flush(the_log.fd)) return false;
    if (!the_log.entry_on_disk && !host_flush_directory_of(the_log.name.c_str())) return false;
    the_log.entry_on_disk = true;
    return true;
}

// The records of the group's files to write, on the disk; false when the
// log failed.
bool record_group(bool dry_run) {
    the_log.lines.clear();
    // Room for the group's records at once, near enough: growing a large
    // buffer step by step maps new memory at every step.
    std::size_t room = 0;
    for (std::size_t k = 0; k < group_size; ++k) room += 700 + 2 * group[k].name.size();
    the_log.lines.reserve(room);
    for (std::size_t k = 0; k < group_size; ++k) {
        const file_edit& edit = group[k];
        if (!waits_for_write(edit, dry_run)) continue;
        append_log_record(undo_record{edit.name, edit.identity, edit.as_read, edit.block, edit.dated, edit.new_date},
                          the_log.lines);
    }
    if (the_log.lines.empty()) return true;
    if (!host_append(the_log.fd, the_log.lines.data(), the_log.lines.size())) {
        stop("the undo log could not be written");
        return false;
    }
    if (!flush_log()) {
        stop("the undo log could not be flushed to the disk");
        return false;
    }
    return true;
}

// Writes and reports the group's files in order. After a log that failed,
// no file is written, and the files that were to be are not reported: the
// run never got to them.
void end_group(const report_style& style, bool sync, run_counts& counts) {
    const bool recorded = !the_log.failed && record_group(style.dry_run);
    for (std::size_t k = 0; k < group_size; ++k) {
        file_edit& edit = group[k];
        const bool to_write = waits_for_write(edit, style.dry_run);
        if (to_write && recorded) write_file_edit(edit, sync);
        close_file_edit(edit);
        if (!to_write || recorded) report_file(style, edit.name, edit.result, counts);
    }
    group_size = 0;
    held.clear();
    group_limit = std::min(group_growth * group_limit, group_bound);
    if (group.size() < group_limit) group.resize(group_limit);
}

// A log that could not be begun holds no record and is the run's own: it
// goes again, so that --undo finds no log by its name and another run may
// take it. Nothing is edited.
int give_up_log(const char* what) {
    const bool removed = host_remove_created(the_log.name.c_str(), the_log.fd);
    host_close(the_log.fd);
    the_log.fd = -1;
    the_log.failed = true;
    say(std::string(what) + (removed ? "; it is removed again, and no file is edited"
                                     : "; it could not be removed again (it holds no record), and no file is edited"));
    return 2;
}

}  // namespace

int start_undo_log(const std::string& name) {
    the_log = undo_log{};
    the_log.name = name;
    group_bound = std::clamp(host_descriptor_room() / 2, first_group_size, largest_group_size);
    group_limit = first_group_size;
    group.resize(group_limit);
    held.clear();
    switch (host_create_exclusive(name.c_str(), the_log.fd)) {
        case create_result::created: break;
        case create_result::exists: say("exists already (each run writes a log of its own)"); return 1;
        case create_result::denied: say("cannot be created: permission denied"); return 2;
        case create_result::failed: say("cannot be created"); return 2;
    }
    std::string directory;
    file_time now;
    if (!host_current_directory(directory) || !host_clock(now)) {
        return give_up_log("the working directory or the time cannot be had for the undo log");
    }
    std::string head;
    append_log_head(directory, now, head);
    if (!host_append(the_log.fd, head.data(), head.size())) return give_up_log("the undo log could not be written");
    return 0;
}

namespace {

// The open of the next file, again after the group is written and its files
// closed when the ones it holds left no descriptor for it: a run with a log
// edits every file that the same run without one does. False when it could
// not be opened; the reason is in `incoming`.
bool open_with_room(const file_place& place, std::string_view name, file_edit& incoming, const report_style& style,
                    bool sync, run_counts& counts) {
    if (open_for_edit(place, name, incoming)) return true;
    if (!host_out_of_descriptors() || !holds_open_files()) return false;
    end_group(style, sync, counts);
    return !the_log.failed && open_for_edit(place, name, incoming);
}

}  // namespace

void log_and_edit(const file_place& place, std::string_view name, std::string_view why, const edit_plan& plan,
                  const report_style& style, bool sync, run_counts& counts) {
    if (the_log.failed) return;
    static file_edit incoming;
    static std::string plan_why;
    const edit_plan* file_plan = why.empty() ? plan_for_file(plan, name, plan_why) : &plan;
    if (file_plan == nullptr) why = plan_why;
    if (!why.empty()) {
        incoming.name.assign(name);
        incoming.fd = -1;
        fail_edit(incoming, std::string(why));
    } else if (open_with_room(place, name, incoming, style, sync, counts)) {
        bool locked = false;
        if (identify_for_edit(incoming) && holds_open_files()) {
            // Its own lock would wait for the one the group holds on it,
            // and a wait for another program must not hold files that
            // program may be waiting for: the group ends first.
            const lock_result tried =
                holds_file(incoming.identity) ? lock_result::busy : host_try_lock(incoming.fd, lock_kind::exclusive);
            if (tried == lock_result::busy) {
                end_group(style, sync, counts);
                if (the_log.failed) {
                    host_close(incoming.fd);
                    incoming.fd = -1;
                    return;
                }
            }
            locked = tried == lock_result::taken;
            if (tried == lock_result::failed) fail_edit(incoming, "cannot be locked");
        }
        if (!incoming.result.failed()) plan_file_edit(incoming, place, *file_plan, style.dry_run, locked);
    } else if (the_log.failed) {
        return;  // never got to: the log failed as the group before it was written
    }
    std::swap(group[group_size], incoming);
    if (group[group_size].fd >= 0) held.add(group[group_size].identity);
    if (++group_size == group_limit || the_log.failed) end_group(style, sync, counts);
}

bool end_undo_log(const report_style& style, bool sync, run_counts& counts) {
    end_group(style, sync, counts);
    // A log that got no record is on the disk when the run ends all the same.
    if (the_log.fd >= 0 && !the_log.failed && !the_log.entry_on_disk && !flush_log()) {
        the_log.failed = true;
        say("the undo log could not be flushed to the disk");
    }
    if (the_log.fd >= 0 && !host_close(the_log.fd) && !the_log.failed) {
        the_log.failed = true;
        say("the undo log could not be closed");
    }
    the_log.fd = -1;
    return !the_log.failed;
}

bool undo_log_failed() { return the_log.failed; }
