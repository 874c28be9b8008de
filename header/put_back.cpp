#include "header/put_back.hpp"

#include "platform/host.hpp"

namespace {

// The bytes from `begin` up to `end` that differ between the two headers.
new_header_bytes differing_bytes(const pic2_header& a, const pic2_header& b, std::size_t begin, std::size_t end) {
    new_header_bytes found;
    for (std::size_t i = begin; i < end; ++i) {
        if (a[i] == b[i]) continue;
        if (!found.any) found.first = i;
        found.any = true;
        found.last = i;
    }
    return found;
}

std::size_t as_count(long count) {
    if (count <= 0) return 0;
    return static_cast<std::size_t>(count) < header_block_size ? static_cast<std::size_t>(count) : header_block_size;
}

}  // namespace

new_header_bytes put_back_header(int fd, const pic2_header& old, const pic2_header& block, long written,
                                 const file_time& dated) {
    // Always written back: a write that failed may have got bytes in
    // that its count does not show.
    const std::size_t reached = as_count(written);
    const std::size_t put_back = as_count(host_write_at_start(fd, old.data(), old.size()));
    new_header_bytes left = differing_bytes(old, block, put_back, reached);
    // Even a write that got nothing in may have dated the file.
    left.date_kept = host_set_file_time(fd, dated);
    return left;
}

std::string new_bytes_phrase(const new_header_bytes& left) {
    if (left.first == left.last) return "byte " + std::to_string(left.first) + " is new";
    return "bytes " + std::to_string(left.first) + " to " + std::to_string(left.last) + " are new";
}
