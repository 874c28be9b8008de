// The old header put back after a write of a new one that stopped part
// way, so that no file is left half new.
#pragma once

#include <cstddef>
#include <string>

#include "header/block.hpp"
#include "platform/host_files.hpp"

// The bytes of the header that a write which stopped part way left new:
// from `first` to `last`, when `any`.
struct new_header_bytes {
    bool any = false;
    std::size_t first = 0;
    std::size_t last = 0;
    // False when the file's date, which the write changed, could not be
    // given back as it was.
    bool date_kept = true;
};
// After a write of `block` over the header `old` that got only `written`
// bytes in (0 when it failed at once), writes `old` back at the file's
// start at once. What is still new after it, of the bytes the write got
// in: nothing when none of them differs from the old, or when the put-back
// covered them all (a size limit that stopped the write stops the put-back
// at the same place). Then the file gets back its date `dated`, the one it
// had before the write.
new_header_bytes put_back_header(int fd, const pic2_header& old, const pic2_header& block, long written,
                                 const file_time& dated);
// "bytes 0 to 59 are new", "byte 5 is new".
std::string new_bytes_phrase(const new_header_bytes& left);
