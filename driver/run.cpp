// Compiled with the execution character set CP932.
#include "driver/run.hpp"

#include <string>

#include "driver/command_line.hpp"
#include "driver/console.hpp"
#include "header/block.hpp"
#include "header/edits.hpp"
#include "platform/host.hpp"
#include "timestamp/dos_stamp.hpp"
#include "timestamp/header_stamp.hpp"

namespace {

// The run's state, alive for the whole run.
edit_request request;
std::string target_name;
std::string third;
pic2_header target_block;
pic2_header source_block;

}  // namespace

void tvsl_main(int argc, char** argv) {
    host_start();
    request = edit_request{};
    third.clear();
    target_block.fill(0);
    source_block.fill(0);

    // 1. The banner.
    print_banner();

    // 2. Nothing to work on.
    if (argc < 2) show_usage();

    // 3. The target, with the extension P2, opened for reading.
    target_name = make_p2_name(argv[1], "P2");
    const int input = host_open_read_any_case(target_name);
    if (input < 0) show_usage();

    // 4. The file line.
    print_bare("\033[32m処理ファイル：");
    print_name_line(target_name);
    print_bare("\n");

    // 5. The option letters.
    if (argc > 2) request = parse_option_letters(argv[2]);
    if (argc > 3) third = argv[3];

    // 6. A special edit needs [3rd].
    if (request.special_mode != SPECIAL_NONE && argc < 4) show_usage();

    // 7. The target's header block.
    read_header(input, target_block);
    close_or_end_run(input);

    // 8. The copy source is tested before the target.
    if (request.special_mode == SPECIAL_COPY_HEADER) load_source_header(third, source_block);

    // 9.
    require_pic2_magic(target_block);

    // 10. The special edit.
    if (request.special_mode != SPECIAL_NONE) apply_special_edit(request, third, target_block, source_block);

    // 11. The header time stamp. When D cannot read the file's date and
    // time the other edits still go in, but the run does not end as fine.
    const bool stamp_decided = update_header_stamp(request, target_block, target_name);

    // 12. The plain edits, which win over the special edit.
    apply_plain_edits(request, target_block);

    // 13.
    print_bare("\033[m");

    // 14. Reopened for update; a failure here leaves the file untouched.
    const int output = host_open_update(target_name.c_str());
    if (output < 0) {
        print_line("\n\033[31mFail : File Open.\n");
        end_run(255);
    }

    // 15, 16. The block back at the file's start. A short write, or an
    // error that only the close reports, fails the run.
    const bool written = write_header(output, target_block) == static_cast<long>(header_size);
    const bool closed = host_close(output);
    if (!written || !closed) {
        print_line("\n\033[31mFail : Writting.");
        end_run(255);
    }

    // 17. The file's DOS date and time from the header's time stamp.
    set_dos_stamp(target_name, target_block);

    // 18.
    if (!stamp_decided) end_run(255);
    print_line("Fine.");
    end_run(0);
}
