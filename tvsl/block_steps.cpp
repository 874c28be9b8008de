/*
 * Turns a block that is not Pic2, or a close that fails, into the end of the run.
 */
#include "tvsl/block_steps.hpp"

#include "console/console.hpp"
#include "console/texts.hpp"
#include "platform/host.hpp"
#include "tvsl/run_end.hpp"

void require_pic2_block(const pic2_header& block, long count_read) {
    if (!is_pic2_block(block, count_read)) fail(text_not_pic2);
}

void close_or_end_run(int fd) {
    if (!host_close(fd)) fail(text_fail_close);
}
