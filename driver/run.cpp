#include "driver/run.hpp"

#include <string>

#include "console/console.hpp"
#include "console/texts.hpp"
#include "driver/command_line.hpp"
#include "driver/usage.hpp"
#include "header/block.hpp"
#include "header/edits.hpp"
#include "header/file_date.hpp"
#include "header/file_guard.hpp"
#include "header/p2_name.hpp"
#include "header/stamp_phase.hpp"
#include "platform/host.hpp"

namespace {

// The run's state, alive for the whole run.
edit_request request;
std::string target_name;
std::string third;
pic2_header target_block;
pic2_header source_block;
// The target's first bytes as they were read, to know before the write
// that nobody changed them meanwhile.
pic2_header target_as_read;
long target_count_read = -1;

}  // namespace

void tvsl_main(int argc, char** argv) {
    host_start();
    request = edit_request{};
    third.clear();
    target_block.fill(0);
    source_block.fill(0);
    target_as_read.fill(0);
    target_count_read = -1;

    // 1. The banner.
    print_line(text_banner);

    // 2. Nothing to work on.
    if (argc < 2) show_usage();

    // 3. The target, with the extension P2, opened for reading. This
    // descriptor is kept to the end of the run: it holds the run's lock.
    // A name that leads to no regular file gives no descriptor, nothing is
    // read from it, and it fails the magic test below.
    target_name = make_p2_name(argv[1], "P2");
    const int input = host_open_read_any_case(target_name);
    if (input == host_cannot_open) show_usage();

    // 4. The file line.
    print_bare(text_file_label);
    print_name_line(target_name);
    print_bare(text_after_file_line);

    // 5. The option letters.
    if (argc > 2) request = parse_option_letters(argv[2]);
    if (argc > 3) third = argv[3];

    // 6. A special edit needs [3rd].
    if (request.special_mode != special_edit::SPECIAL_NONE && argc < 4) show_usage();

    // 7. The copy source is read, under its own shared lock, and tested
    // before the target is locked, so a run never waits for one lock while
    // it holds another (two runs copying each other's headers would wait
    // for each other for ever).
    if (request.special_mode == special_edit::SPECIAL_COPY_HEADER) load_source_header(third, source_block, input);

    // 8. The target's header block, read under the run's exclusive lock,
    // which other runs wait for until this one has set the file's date.
    if (input >= 0) {
        lock_or_end_run(input, lock_kind::exclusive);
        target_count_read = read_header(input, target_block);
        target_as_read = target_block;
    }

    // 9. A file too short to hold the block fails here too.
    require_pic2_block(target_block, target_count_read);

    // 10. The special edit.
    if (request.special_mode != special_edit::SPECIAL_NONE) apply_special_edit(request, third, target_block, source_block);

    // 11. The header time stamp. When D cannot read the file's date and
    // time the other edits still go in, but the run does not end as fine.
    const bool stamp_decided = update_header_stamp(stamp_rule_of(request), target_block, target_name);

    // 12. The plain edits, which win over the special edit.
    apply_plain_edits(request, target_block);

    // 13.
    print_bare(text_edits_done);

    // 14. Reopened for update; a failure here leaves the file untouched.
    const int output = host_open_update(target_name.c_str());
    if (output == host_cannot_open) fail(text_fail_update_open);
    // The old header must not go into a file that another program saved
    // under the name, or wrote into, since the read.
    if (!still_the_file_read(output, input, target_as_read, target_count_read)) {
        if (output >= 0) host_close(output);
        end_file_changed();
    }

    // 15, 16. The block back at the file's start. A short write, or an
    // error that only the close reports, fails the run. After a short one
    // the old header goes back at once, so that no file is left half new.
    const long written = write_header(output, target_block);
    if (written != static_cast<long>(header_size)) {
        const new_header_bytes left = put_back_header(output, target_as_read, target_block, written);
        host_close(output);
        end_write_failed(target_name, left);
    }
    if (!host_close(output)) fail(text_fail_writing);

    // 17. The file's DOS date and time from the header's time stamp.
    set_dos_stamp(target_name, target_block, input);

    // The lock goes with the kept descriptor.
    close_or_end_run(input);

    // 18. "Fine." that did not reach standard output (a full disk, a
    // reader gone) is no success, though the header is written.
    if (!stamp_decided) end_run(255);
    print_line(text_fine);
    end_run(status_after_output("tvsl", 0));
}
