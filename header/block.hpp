// The 120-byte header block at the start of a Pic2 file. Numbers in it are
// big-endian; its text fields are Shift-JIS padded with blanks, with no
// terminator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The block the tool reads and writes: the first 120 bytes of the file.
constexpr std::size_t header_block_size = 120;

using pic2_header = std::array<std::uint8_t, header_block_size>;

namespace header_offset {
constexpr std::size_t magic = 0;
constexpr std::size_t author = 4;
constexpr std::size_t subtitle = 22;
constexpr std::size_t title = 32;
constexpr std::size_t work_number = 100;
constexpr std::size_t time_stamp = 102;
constexpr std::size_t aspect_x = 112;
constexpr std::size_t aspect_y = 114;
// Real Pic2 files hold more, which the tool's own edits carry unchanged.
// Readers lay the texts out as lines: CR LF after the subtitle, the title
// and the saver, then 0x1A 0x00 so that a dump of the file stops there.
constexpr std::size_t first_line_end = 30;
constexpr std::size_t second_line_end = 62;
constexpr std::size_t saver = 64;  // the program that saved the file
constexpr std::size_t third_line_end = 94;
constexpr std::size_t text_end = 96;
constexpr std::size_t flags = 98;
// The field that says where the first image block starts, which files
// call their header size: the real header of 124 bytes (these 120 and 4
// reserved), then the palette when flagged, then the comment. Not the 120
// bytes of header_block_size.
constexpr std::size_t image_start = 106;
constexpr std::size_t depth = 110;  // bits a pixel
constexpr std::size_t width = 116;
constexpr std::size_t height = 118;
}  // namespace header_offset

namespace header_width {
constexpr std::size_t author = 18;
constexpr std::size_t subtitle = 8;
constexpr std::size_t title = 30;
constexpr std::size_t saver = 30;
}  // namespace header_width

// Bit of the flags word: a palette follows the header.
constexpr std::uint16_t header_flag_palette = 0x0001;

// One read of 120 bytes from the file's start; bytes the file does not
// supply stay zero. The count of bytes read, -1 on failure.
long read_header(int fd, pic2_header& block);
bool has_pic2_magic(const pic2_header& block);
// A file that holds the whole block, `count_read` being what its read
// gave, and starts with the magic. A shorter file is no Pic2 file, however
// it starts: writing the block back would make it grow.
bool is_pic2_block(const pic2_header& block, long count_read);
// Writes the block at the file's start; the count of bytes written.
long write_header(int fd, const pic2_header& block);

std::uint16_t get_u16(const pic2_header& block, std::size_t offset);
void put_u16(pic2_header& block, std::size_t offset, std::uint16_t value);
std::uint32_t get_u32(const pic2_header& block, std::size_t offset);
void put_u32(pic2_header& block, std::size_t offset, std::uint32_t value);
