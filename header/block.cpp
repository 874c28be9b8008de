/*
 * Moves the 120-byte header between a descriptor and memory, and converts its numbers one byte at
 * a time, so the host's own byte order never matters. The count that read_header returns is what
 * is_pic2_block needs to tell a whole block from a short one padded with zeros.
 */
#include "header/block.hpp"

#include <cstring>

#include "platform/host.hpp"

long read_header(int fd, pic2_header& block) {
    block.fill(0);
    return host_read(fd, block.data(), block.size());
}

bool has_pic2_magic(const pic2_header& block) {
    // The fifth byte stays zero and ends the four copied ones for strcmp.
    char magic[5] = {};
    std::memcpy(magic, block.data() + header_offset::magic, 4);
    return std::strcmp(magic, "P2DT") == 0;
}

bool is_pic2_block(const pic2_header& block, long count_read) {
    return count_read == static_cast<long>(header_block_size) && has_pic2_magic(block);
}

long write_header(int fd, const pic2_header& block) { return host_write(fd, block.data(), block.size()); }

std::uint16_t get_u16(const pic2_header& block, std::size_t offset) {
    return static_cast<std::uint16_t>(block[offset] << 8 | block[offset + 1]);
}

void put_u16(pic2_header& block, std::size_t offset, std::uint16_t value) {
    block[offset] = static_cast<std::uint8_t>(value >> 8);
    block[offset + 1] = static_cast<std::uint8_t>(value);
}

std::uint32_t get_u32(const pic2_header& block, std::size_t offset) {
    // Bytes 00 01 00 02 give 1 << 16 | 2, which is 65538.
    return static_cast<std::uint32_t>(get_u16(block, offset)) << 16 | get_u16(block, offset + 2);
}

void put_u32(pic2_header& block, std::size_t offset, std::uint32_t value) {
    put_u16(block, offset, static_cast<std::uint16_t>(value >> 16));
    put_u16(block, offset + 2, static_cast<std::uint16_t>(value));
}
