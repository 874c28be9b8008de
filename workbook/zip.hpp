// The zip container of a workbook, as far as Office Open XML needs it:
// entries stored (method 0) or deflated (method 8), no zip64, no
// encryption, one disk. Bytes in and bytes out; zlib does the deflating.
//
// The reader trusts nothing in the bytes. Every offset and size is checked
// against the bytes before it is used, each entry's CRC-32 and sizes are
// checked, and an entry is inflated only when its stated size is within
// the bounds below, into a buffer of exactly that size, so that a small
// entry that would inflate to gigabytes (a zip bomb) is refused before
// anything is allocated for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// At most 256 MiB inflated for one entry, and 512 MiB for all the entries
// one reading takes out: a sheet of a million rows stays well below them.
inline constexpr std::uint64_t zip_entry_bound = 256ull << 20;
inline constexpr std::uint64_t zip_total_bound = 512ull << 20;

struct zip_entry {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressed_size = 0;
    std::uint32_t size = 0;
    std::uint32_t local_offset = 0;
};

// The entries of the central directory, in its order. False, with the
// reason in `problem` ("a zip64 archive"), when the bytes are not such a
// zip archive or an entry does not fit in them.
bool read_zip_directory(std::string_view archive, std::vector<zip_entry>& entries, std::string& problem);

// The entry of that name (ASCII letters in any case, as Office Open XML
// part names are); null when there is none.
const zip_entry* find_zip_entry(const std::vector<zip_entry>& entries, std::string_view name);

// An entry's bytes into `content`, checked against its CRC-32 and sizes.
// `budget` is what the reading may still inflate; the entry's size is taken
// from it. False, with the reason in `problem` and `content` empty, when
// the entry is damaged or too large.
bool read_zip_entry(std::string_view archive, const zip_entry& entry, std::uint64_t& budget, std::string& content,
                    std::string& problem);

// Writes an archive in memory, every entry deflated and dated 1980-01-01
// 00:00, so that the same entries always give the same bytes. Without
// zip64, an entry and the archive stay below 4 GiB: a workbook of a
// million files' headers is some tens of megabytes.
class zip_writer {
public:
    zip_writer();
    ~zip_writer();
    zip_writer(const zip_writer&) = delete;
    zip_writer& operator=(const zip_writer&) = delete;

    // An entry written in one piece.
    void add(std::string_view name, std::string_view content);
    // An entry written in pieces: begin, write as often as needed, end.
    void begin(std::string_view name);
    void write(std::string_view piece);
    void end();
    // The archive's bytes, with its central directory; the writer is done.
    std::string finish();

private:
    void deflate_input(std::string_view piece, int flush);

    struct written_entry {
        std::string name;
        std::uint32_t crc;
        std::uint32_t compressed_size;
        std::uint32_t size;
        std::uint32_t local_offset;
    };
    std::string archive_;
    std::vector<written_entry> written_;
    struct deflate_state;
    std::unique_ptr<deflate_state> state_;
};
