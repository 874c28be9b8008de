#include "tvsl/copy_source.hpp"

#include "header/p2_name.hpp"
#include "platform/host.hpp"
#include "tvsl/block_steps.hpp"
#include "tvsl/file_guard.hpp"

void load_source_header(const std::string& third, pic2_header& source_block, int target) {
    std::string name = make_p2_name(third, "P2");
    source_block.fill(0);
    // A source that cannot be opened, or is no regular file, leaves the
    // block zero and nothing read: it fails the test below like any other
    // file that is not Pic2, and so does one too short to hold the block.
    long count_read = -1;
    const int fd = host_open_read_any_case(name);
    if (fd >= 0) {
        // The target as its own source is read under the run's exclusive
        // lock, taken here already rather than after: otherwise another
        // run could edit the file between this read and the target's, and
        // the copy would undo that edit.
        if (target >= 0 && host_same_file(fd, target)) {
            lock_or_end_run(target, lock_kind::exclusive);
        } else {
            lock_or_end_run(fd, lock_kind::shared);
        }
        count_read = read_header(fd, source_block);
        close_or_end_run(fd);
    }
    require_pic2_block(source_block, count_read);
}
