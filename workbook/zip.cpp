/*
 * Reads and writes zip archives held whole in memory, with zlib doing the deflating, inflating and
 * CRC-32. read_zip_directory() finds the end record and lists the entries of the central
 * directory; read_zip_entry() then follows one of them to its data, taking sizes and CRC-32 from
 * the directory and not from the local header. The writer needs begin(), write() as often as
 * wanted and end() for an entry, and finish() after the last one. begin() leaves gaps in the local
 * header that end() fills, and end() notes the entry for the directory that finish() writes.
 */
#include "workbook/zip.hpp"

#include <zlib.h>

#include <algorithm>

namespace {

constexpr std::uint32_t local_signature = 0x04034b50;
constexpr std::uint32_t central_signature = 0x02014b50;
constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
constexpr std::size_t local_header_size = 30;
constexpr std::size_t central_header_size = 46;
constexpr std::size_t end_record_size = 22;
constexpr std::uint16_t encrypted_flag = 0x0001;
constexpr std::uint16_t utf8_name_flag = 0x0800;
// Deflate makes at most 258 bytes of a match of 2 bits or so: no stream
// inflates to more than about 1032 times its size.
constexpr std::uint32_t deflate_most_ratio = 1040;
// Years since 1980 from bit 9, the month from bit 5, the day below: 0, 1 and 1 give 0x21.
constexpr std::uint16_t dos_date_1980_01_01 = (0 << 9) | (1 << 5) | 1;

// Goes through unsigned char so that a byte from 0x80 up does not spread its sign into the high
// bits. The caller must have checked that both bytes are there.
std::uint16_t get16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                                  << 8);
}

std::uint32_t get32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(get16(bytes, at)) | static_cast<std::uint32_t>(get16(bytes, at + 2)) << 16;
}

void put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void patch32(std::string& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The end of central directory record: the last signature from which a
// whole record fits, searched back over the longest comment there can be.
bool find_end_record(std::string_view archive, std::size_t& at) {
    if (archive.size() < end_record_size) return false;
    const std::size_t last = archive.size() - end_record_size;
    // The comment's length is a 16-bit field, so the record starts at most 65535 bytes before
    // last.
    const std::size_t first = last > 0xFFFF ? last - 0xFFFF : 0;
    // The test compares before it decrements, so i runs from last down to first inclusive, 0 too:
    // for an archive of 22 bytes i starts at 1 and the body runs once with 0.
    for (std::size_t i = last + 1; i-- > first;) {
        if (get32(archive, i) == end_signature && i + end_record_size + get16(archive, i + 20) <= archive.size()) {
            at = i;
            return true;
        }
    }
    return false;
}

bool ascii_equal_any_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// at must not be past end on entry. On success it moves to the next record and still does not pass
// end, which keeps end - at from wrapping in the next call.
bool read_central_entry(std::string_view archive, std::size_t& at, std::size_t end, zip_entry& entry,
                        std::string& problem) {
    if (end - at < central_header_size || get32(archive, at) != central_signature) {
        problem = "a damaged central directory";
        return false;
    }
    entry.flags = get16(archive, at + 8);
    entry.method = get16(archive, at + 10);
    entry.crc = get32(archive, at + 16);
    entry.compressed_size = get32(archive, at + 20);
    entry.size = get32(archive, at + 24);
    const std::size_t name_size = get16(archive, at + 28);
    const std::size_t extra_size = get16(archive, at + 30);
    const std::size_t comment_size = get16(archive, at + 32);
    entry.local_offset = get32(archive, at + 42);
    const std::size_t record_size = central_header_size + name_size + extra_size + comment_size;
    if (end - at < record_size) {
        problem = "a damaged central directory";
        return false;
    }
    entry.name.assign(archive.substr(at + central_header_size, name_size));
    // All bits set is how zip64 marks a value kept in an extra field, which is not read here.
    if (entry.compressed_size == 0xFFFFFFFF || entry.size == 0xFFFFFFFF || entry.local_offset == 0xFFFFFFFF) {
        problem = "a zip64 archive";
        return false;
    }
    at += record_size;
    return true;
}

std::string lowered(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return lower;
}

// The later of two entries whose names differ at most in case, which name
// the same part; null when there are none. Sorted, so that a directory of
// 65535 entries costs no more than its sort.
const zip_entry* twice_named(const std::vector<zip_entry>& entries) {
    // The index is the second sort key, so equal names stand in directory order: "A.xml" at 2 and
    // "a.xml" at 5 become ("a.xml", 2) and ("a.xml", 5), and entry 5 is returned.
    std::vector<std::pair<std::string, std::size_t>> names;
    names.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) names.emplace_back(lowered(entries[i].name), i);
    std::sort(names.begin(), names.end());
    for (std::size_t i = 1; i < names.size(); ++i) {
        if (names[i].first == names[i - 1].first) return &entries[names[i].second];
    }
    return nullptr;
}

// Where an entry's data starts, past its local header; 0 when the header
// is not there or the data does not fit before the central directory.
std::size_t entry_data_start(std::string_view archive, const zip_entry& entry) {
    const std::size_t at = entry.local_offset;
    if (at > archive.size() || archive.size() - at < local_header_size || get32(archive, at) != local_signature)
        return 0;
    // The lengths come from the local header, as its extra field may differ from the directory's.
    // The sum is at least 30, which leaves 0 free to mean failure.
    const std::size_t start = at + local_header_size + get16(archive, at + 26) + get16(archive, at + 28);
    if (start > archive.size() || archive.size() - start < entry.compressed_size) return 0;
    return start;
}

// content comes in at the size the directory states, and the stream must fill it to the byte: a
// shorter and a longer one both give false.
bool inflate_exactly(std::string_view data, std::string& content) {
    z_stream stream{};
    // Negative window bits mean bare deflate data, without zlib's header and checksum, which is
    // what a zip entry holds.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(content.data());
    stream.avail_out = static_cast<uInt>(content.size());
    int status = inflate(&stream, Z_FINISH);
    if (status == Z_BUF_ERROR && stream.avail_out == 0) {
        // The stated size is full: the stream must end here and not later.
        char spare = 0;
        stream.next_out = reinterpret_cast<Bytef*>(&spare);
        stream.avail_out = 1;
        status = inflate(&stream, Z_FINISH);
        // A byte in spare means the stream is longer than stated: with 10 stated and 11 in the
        // stream, the last lands there, and the entry is refused even if the stream then ended.
        if (stream.avail_out == 0) status = Z_DATA_ERROR;
    }
    const bool whole = status == Z_STREAM_END && stream.total_out == content.size();
    inflateEnd(&stream);
    return whole;
}

}  // namespace

bool read_zip_directory(std::string_view archive, std::vector<zip_entry>& entries, std::string& problem) {
    entries.clear();
    std::size_t end_at = 0;
    if (!find_end_record(archive, end_at)) {
        // An archive cut short has lost its end record but still begins with a local header.
        problem = archive.size() >= 4 && get32(archive, 0) == local_signature ? "a truncated zip archive"
                                                                              : "not a zip archive";
        return false;
    }
    // The zip64 locator is 20 bytes long and stands right before the end record.
    if (end_at >= 20 && get32(archive, end_at - 20) == zip64_locator_signature) {
        problem = "a zip64 archive";
        return false;
    }
    const std::uint16_t disk = get16(archive, end_at + 4);
    const std::uint16_t directory_disk = get16(archive, end_at + 6);
    const std::uint16_t disk_entries = get16(archive, end_at + 8);
    const std::uint16_t count = get16(archive, end_at + 10);
    const std::uint32_t directory_size = get32(archive, end_at + 12);
    const std::uint32_t directory_offset = get32(archive, end_at + 16);
    if (count == 0xFFFF || directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF) {
        problem = "a zip64 archive";
        return false;
    }
    if (disk != 0 || directory_disk != 0 || disk_entries != count) {
        problem = "a zip archive split over disks";
        return false;
    }
    // The first test keeps the subtraction in the second from wrapping. Past this check the
    // directory lies wholly before the end record.
    if (directory_offset > end_at || end_at - directory_offset < directory_size) {
        problem = "a truncated zip archive";
        return false;
    }
    std::size_t at = directory_offset;
    const std::size_t end = static_cast<std::size_t>(directory_offset) + directory_size;
    std::vector<zip_entry> read;
    for (std::uint32_t i = 0; i < count; ++i) {
        zip_entry entry;
        if (!read_central_entry(archive, at, end, entry, problem)) return false;
        read.push_back(std::move(entry));
    }
    if (const zip_entry* twice = twice_named(read)) {
        problem = "two entries named \"" + twice->name + "\"";
        return false;
    }
    // Handed over only when all of it is read, so entries stays empty on failure.
    entries = std::move(read);
    return true;
}

// An exact match goes first. In a list from read_zip_directory() no two names differ only in case,
// so the second pass has at most one candidate.
const zip_entry* find_zip_entry(const std::vector<zip_entry>& entries, std::string_view name) {
    for (const zip_entry& entry : entries) {
        if (entry.name == name) return &entry;
    }
    for (const zip_entry& entry : entries) {
        if (ascii_equal_any_case(entry.name, name)) return &entry;
    }
    return nullptr;
}

// The stated size is held against both bounds, and the data's place against the archive, before
// room is made for the content. content is empty after a failure, and budget goes down only on
// success: with 100 left, an entry of 60 leaves 40, and a next one of 50 is refused.
bool read_zip_entry(std::string_view archive, const zip_entry& entry, std::uint64_t& budget, std::string& content,
                    std::string& problem) {
    content.clear();
    const std::string named = entry.name + ": ";
    if ((entry.flags & encrypted_flag) != 0) {
        problem = named + "encrypted";
        return false;
    }
    if (entry.method != 0 && entry.method != 8) {
        problem = named + "compressed by method " + std::to_string(entry.method) + ", not stored or deflated";
        return false;
    }
    if (entry.size > zip_entry_bound) {
        problem = named + "inflates past the bound of 256 MiB for one part";
        return false;
    }
    if (entry.size > budget) {
        problem = named + "inflates past the bound of 512 MiB for all parts";
        return false;
    }
    const std::size_t start = entry_data_start(archive, entry);
    if (start == 0) {
        problem = named + "a damaged or truncated entry";
        return false;
    }
    const std::string_view data = archive.substr(start, entry.compressed_size);
    if (entry.method == 0) {
        if (entry.compressed_size != entry.size) {
            problem = named + "a stored entry whose sizes differ";
            return false;
        }
        content.assign(data);
    } else if (entry.size / deflate_most_ratio > entry.compressed_size) {
        // More than deflate can make of so few bytes: no room is made for it.
        problem = named + "a damaged deflated entry, or one larger than its stated size";
        return false;
    } else {
        content.resize(entry.size);
        if (!inflate_exactly(data, content)) {
            content.clear();
            problem = named + "a damaged deflated entry, or one larger than its stated size";
            return false;
        }
    }
    const auto crc = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
    if (crc != entry.crc) {
        content.clear();
        problem = named + "a bad CRC-32";
        return false;
    }
    budget -= entry.size;
    return true;
}

// What one entry needs between begin() and end(). One set serves the entries in turn, so an entry
// must be ended before the next begins.
struct zip_writer::deflate_state {
    z_stream stream{};
    bool open = false;
    std::size_t entry_at = 0;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::string name;
};

zip_writer::zip_writer() : state_(std::make_unique<deflate_state>()) {}

zip_writer::~zip_writer() {
    // An entry begun but not ended still holds zlib's memory.
    if (state_->open) deflateEnd(&state_->stream);
}

void zip_writer::add(std::string_view name, std::string_view content) {
    begin(name);
    write(content);
    end();
}

void zip_writer::begin(std::string_view name) {
    deflate_state& s = *state_;
    s.stream = z_stream{};
    deflateInit2(&s.stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    s.open = true;
    s.entry_at = archive_.size();
    s.crc = 0;
    s.size = 0;
    s.name.assign(name);
    // The widths of these fields fix the offsets end() patches: 4 + 5 * 2 = 14 bytes come before
    // the CRC-32, and the sizes follow at 18 and 22. The extra field must stay empty, as end()
    // counts only the name after the 30 bytes.
    put32(archive_, local_signature);
    put16(archive_, 20);              // version needed: 2.0, deflate
    put16(archive_, utf8_name_flag);  // names are UTF-8
    put16(archive_, 8);
    put16(archive_, 0);  // 00:00
    put16(archive_, dos_date_1980_01_01);
    put32(archive_, 0);  // CRC-32 and sizes, patched by end()
    put32(archive_, 0);
    put32(archive_, 0);
    put16(archive_, static_cast<std::uint32_t>(name.size()));
    put16(archive_, 0);
    archive_.append(name);
}

void zip_writer::deflate_input(std::string_view piece, int flush) {
    z_stream& stream = state_->stream;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream.avail_in = static_cast<uInt>(piece.size());
    char buffer[16384];
    int status = Z_OK;
    // A full buffer means deflate() may have more waiting, so it is called again: 40000 bytes come
    // out as 16384, 16384 and 7232. With Z_FINISH the loop goes on until the stream has ended;
    // without it, deflate() may keep input back and put out nothing yet.
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = deflate(&stream, flush);
        archive_.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
}

void zip_writer::write(std::string_view piece) {
    deflate_state& s = *state_;
    // avail_in is an unsigned int, so a long piece goes in parts of 1 GiB: 2.5 GiB as 1, 1 and
    // 0.5.
    constexpr std::size_t chunk = 1u << 30;
    while (!piece.empty()) {
        const std::string_view part = piece.substr(0, std::min(piece.size(), chunk));
        s.crc = static_cast<std::uint32_t>(
            crc32(s.crc, reinterpret_cast<const Bytef*>(part.data()), static_cast<uInt>(part.size())));
        s.size += part.size();
        deflate_input(part, Z_NO_FLUSH);
        piece.remove_prefix(part.size());
    }
}

void zip_writer::end() {
    deflate_state& s = *state_;
    // Brings out what deflate() has held back, so it must come before the compressed size is
    // measured.
    deflate_input({}, Z_FINISH);
    deflateEnd(&s.stream);
    s.open = false;
    const std::size_t data_start = s.entry_at + local_header_size + s.name.size();
    const auto compressed = static_cast<std::uint32_t>(archive_.size() - data_start);
    const auto size = static_cast<std::uint32_t>(s.size);
    patch32(archive_, s.entry_at + 14, s.crc);
    patch32(archive_, s.entry_at + 18, compressed);
    patch32(archive_, s.entry_at + 22, size);
    written_.push_back({s.name, s.crc, compressed, size, static_cast<std::uint32_t>(s.entry_at)});
}

// Call it with no entry open: an entry without its end() has zeros in its header and no record in
// the directory. The archive is moved out, so the writer is spent afterwards.
std::string zip_writer::finish() {
    const auto directory_offset = static_cast<std::uint32_t>(archive_.size());
    for (const written_entry& entry : written_) {
        put32(archive_, central_signature);
        put16(archive_, 20);  // made by: MS-DOS, 2.0
        put16(archive_, 20);
        put16(archive_, utf8_name_flag);
        put16(archive_, 8);
        put16(archive_, 0);
        put16(archive_, dos_date_1980_01_01);
        put32(archive_, entry.crc);
        put32(archive_, entry.compressed_size);
        put32(archive_, entry.size);
        put16(archive_, static_cast<std::uint32_t>(entry.name.size()));
        put16(archive_, 0);  // extra field
        put16(archive_, 0);  // comment
        put16(archive_, 0);  // disk
        put16(archive_, 0);  // internal attributes
        put32(archive_, 0);  // external attributes
        put32(archive_, entry.local_offset);
        archive_.append(entry.name);
    }
    const auto directory_size = static_cast<std::uint32_t>(archive_.size() - directory_offset);
    put32(archive_, end_signature);
    put16(archive_, 0);
    put16(archive_, 0);
    put16(archive_, static_cast<std::uint32_t>(written_.size()));
    put16(archive_, static_cast<std::uint32_t>(written_.size()));
    put32(archive_, directory_size);
    put32(archive_, directory_offset);
    put16(archive_, 0);
    written_.clear();
    return std::move(archive_);
}
