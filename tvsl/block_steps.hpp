// The steps of tvsl's run on the header block and its files that end the
// run when they fail.
#pragma once

#include "header/block.hpp"

// Ends the run with the not-Pic2 failure unless is_pic2_block.
void require_pic2_block(const pic2_header& block, long count_read);
// Closes a file; a failure ends the run.
void close_or_end_run(int fd);
