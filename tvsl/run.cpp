#include "tvsl/run.hpp"

#include <new>
#include <string>

#include "console/console.hpp"
#include "console/texts.hpp"
#include "header/block.hpp"
#include "header/p2_name.hpp"
#include "platform/host.hpp"
#include "tvsl/block_steps.hpp"
#include "tvsl/command_line.hpp"
#include "tvsl/copy_source.hpp"
#include "tvsl/edits.hpp"
#include "tvsl/file_date.hpp"
#include "tvsl/file_guard.hpp"
#include "tvsl/run_end.hpp"
#include "tvsl/stamp_step.hpp"
#include "tvsl/usage.hpp"

namespace {

// The run's state, alive for the whole run.
struct run_state {
    edit_request request;
    std::string target_name;
    std::string third;
    // The target opened for reading, kept to the end of the run: it holds
    // the run's lock. Negative when the name leads to no regular file.
    int input = -1;
    pic2_header target_block{};
    pic2_header source_block{};
    // The target's first bytes as they were read, to know before the write
    // that nobody changed them meanwhile.
    pic2_header target_as_read{};
    long target_count_read = -1;
};

// Set just before the header is written: a run that cannot go on after
// it fails with 2, for the file may have been changed.
bool header_write_begun = false;

// The target, with the extension P2, opened for reading. A name that leads
// to no regular file gives no descriptor, nothing is read from it, and it
// fails the magic test later.
void open_target(run_state& run, const char* given) {
    run.target_name = make_p2_name(given, "P2");
    run.input = host_open_read_any_case(run.target_name);
    if (run.input == host_cannot_open) show_usage();
}

void print_file_line(const std::string& name) {
    print_bare(text_file_label);
    print_name_line(name);
    print_bare(text_after_file_line);
}

// The option letters and [3rd]; a special edit needs [3rd].
void read_request(run_state& run, int argc, char** argv) {
    if (argc > 2) run.request = parse_option_letters(argv[2]);
    if (argc > 3) run.third = argv[3];
    if (run.request.special_mode != special_edit::none && argc < 4) show_usage();
}

// The target's header block, read under the run's exclusive lock, which
// other runs wait for until this one has set the file's date. A file too
// short to hold the block fails here too.
void read_target_header(run_state& run) {
    if (run.input >= 0) {
        lock_or_end_run(run.input, lock_kind::exclusive);
        run.target_count_read = read_header(run.input, run.target_block);
        run.target_as_read = run.target_block;
    }
    require_pic2_block(run.target_block, run.target_count_read);
}

// The special edit, the header time stamp, then the plain edits, which win
// over the special edit. False when D cannot read the file's date and
// time: the other edits still go in, but the run does not end as fine.
bool apply_edits(run_state& run) {
    if (run.request.special_mode != special_edit::none) {
        apply_special_edit(run.request, run.third, run.target_block, run.source_block);
    }
    const bool stamp_decided = update_header_stamp(stamp_rule_of(run.request), run.target_block, run.target_name);
    apply_plain_edits(run.request, run.target_block);
    print_bare(text_edits_done);
    return stamp_decided;
}

// Reopened for update, the block goes back at the file's start; a failure
// to open leaves the file untouched.
void write_target_header(const run_state& run) {
    const int output = host_open_update(run.target_name.c_str());
    if (output == host_cannot_open) fail(text_fail_update_open);
    // The old header must not go into a file that another program saved
    // under the name, or wrote into, since the read.
    if (!still_the_file_read(output, run.input, run.target_as_read, run.target_count_read)) {
        if (output >= 0) host_close(output);
        end_file_changed();
    }
    // A short write, or an error that only the close reports, fails the run.
    // After a short one the old header and its date go back at once, so
    // that no file is left half new.
    file_time dated;
    if (!host_get_file_time(output, dated)) {
        host_close(output);
        fail(text_fail_writing);
    }
    header_write_begun = true;
    const long written = write_header(output, run.target_block);
    if (written != static_cast<long>(header_block_size)) {
        const new_header_bytes left = put_back_header(output, run.target_as_read, run.target_block, written, dated);
        host_close(output);
        end_write_failed(run.target_name, left);
    }
    if (!host_close(output)) fail(text_fail_writing);
}

int run_tvsl(int argc, char** argv) {
    run_state run;
    print_line(text_banner);
    if (argc < 2) show_usage();
    open_target(run, argv[1]);
    print_file_line(run.target_name);
    read_request(run, argc, argv);
    // The copy source is read, under its own shared lock, and tested
    // before the target is locked, so a run never waits for one lock while
    // it holds another (two runs copying each other's headers would wait
    // for each other for ever).
    if (run.request.special_mode == special_edit::copy_header) {
        load_source_header(run.third, run.source_block, run.input);
    }
    read_target_header(run);
    const bool stamp_decided = apply_edits(run);
    write_target_header(run);
    // The file's DOS date and time from the header's time stamp.
    set_dos_stamp(run.target_name, run.target_block, run.input);
    // The lock goes with the kept descriptor.
    close_or_end_run(run.input);
    if (!stamp_decided) return 255;
    print_line(text_fine);
    // "Fine." that did not reach standard output (a full disk, a reader
    // gone) is no success, though the header is written.
    return status_after_output("tvsl", 0);
}

}  // namespace

int tvsl_main(int argc, char** argv) {
    host_start();
    try {
        return run_tvsl(argc, argv);
    } catch (const run_end& ended) {
        return ended.status;
    } catch (const std::bad_alloc&) {
        // Said in English, on standard error, as the other failures of the
        // host are.
        const char line[] = "tvsl: out of memory";
        host_error_line(line, sizeof line - 1);
        return header_write_begun ? 2 : 1;
    }
}
