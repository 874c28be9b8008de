/*
 * Checks the zip reader and writer against each other and the reader against archives laid out
 * byte by byte, whose headers can state things that are not so. A test describes entries as
 * raw_entry values, archive_of turns them into bytes, and read_all runs the directory reading and
 * then the entry reading over them. Its single string holds either the contents or "refused: " and
 * the reason, so one comparison covers both outcomes. Deflated test data comes straight from zlib
 * rather than from zip_writer, so a mistake in the writer cannot hide the same one in the reader.
 */
#include "workbook/zip.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

// Zip numbers are little-endian whatever the host is, hence the shifts. Bits above the low 16 are
// dropped: 0x21 gives the bytes 21 00.
void put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Low half first, so 0x04034b50 comes out as 50 4b 03 04, the "PK\3\4" that opens a local header.
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::uint32_t crc_of(const std::string& s) {
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

std::string raw_deflate(const std::string& s) {
    z_stream z{};
    // Negative window bits make zlib emit a bare deflate stream, without its own header and
    // checksum; that is the form a zip entry holds.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives room for the worst case, so the single Z_FINISH call below can complete
    // without a loop. The string is cut to total_out afterwards.
    std::string out(deflateBound(&z, s.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data()));
    z.avail_in = static_cast<uInt>(s.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// An entry as a test lays it out by hand: the data as stored, and what the
// headers say of it.
struct raw_entry {
    std::string name;
    std::string data;
    // The method, CRC and size are written as given, true or not. The compressed size has no field
    // here: archive_of takes it from data.size(), so it always matches the data.
    std::uint16_t method;
    std::uint32_t crc;
    std::uint32_t size;
    std::uint16_t flags = 0;
};

raw_entry stored(const std::string& name, const std::string& content) {
    return {name, content, 0, crc_of(content), static_cast<std::uint32_t>(content.size())};
}
raw_entry deflated(const std::string& name, const std::string& content) {
    return {name, raw_deflate(content), 8, crc_of(content), static_cast<std::uint32_t>(content.size())};
}

// An archive of the entries. With a data descriptor (flag 8) the local
// header's CRC and sizes are zero and the descriptor follows the data.
std::string archive_of(const std::vector<raw_entry>& entries) {
    std::string out;
    std::vector<std::uint32_t> offsets;
    for (const raw_entry& e : entries) {
        // Taken before the header is appended, since the directory must point at the header's
        // signature and not at the data.
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        const bool descriptor = (e.flags & 8) != 0;
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, e.flags);
        put16(out, e.method);
        put16(out, 0);
        // A DOS date holds years since 1980 from bit 9, the month from bit 5 and the day below:
        // 0x21 is 1 << 5 | 1, the first of January 1980.
        put16(out, 0x21);
        put32(out, descriptor ? 0 : e.crc);
        put32(out, descriptor ? 0 : static_cast<std::uint32_t>(e.data.size()));
        put32(out, descriptor ? 0 : e.size);
        put16(out, static_cast<std::uint32_t>(e.name.size()));
        // With no extra field the data starts 30 bytes plus the name's length after the header's
        // start; the tests that patch bytes count on this.
        put16(out, 0);
        out += e.name + e.data;
        if (descriptor) {
            put32(out, 0x08074b50);
            put32(out, e.crc);
            put32(out, static_cast<std::uint32_t>(e.data.size()));
            put32(out, e.size);
        }
    }
    const std::uint32_t directory = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const raw_entry& e = entries[i];
        put32(out, 0x02014b50);
        put16(out, 20);
        put16(out, 20);
        put16(out, e.flags);
        put16(out, e.method);
        put16(out, 0);
        put16(out, 0x21);
        // The directory states the CRC and sizes even for an entry with a descriptor, whose local
        // header has zeros in their place.
        put32(out, e.crc);
        put32(out, static_cast<std::uint32_t>(e.data.size()));
        put32(out, e.size);
        put16(out, static_cast<std::uint32_t>(e.name.size()));
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put32(out, 0);
        put32(out, offsets[i]);
        out += e.name;
    }
    // Must be computed before the end record is appended, or that record's bytes would count as
    // part of the directory.
    const std::uint32_t directory_size = static_cast<std::uint32_t>(out.size()) - directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, directory_size);
    put32(out, directory);
    put16(out, 0);
    return out;
}

// Every entry's content, or the first problem.
std::string read_all(const std::string& archive, std::uint64_t budget = zip_total_bound) {
    std::vector<zip_entry> entries;
    std::string problem;
    if (!read_zip_directory(archive, entries, problem)) return "refused: " + problem;
    std::string all;
    for (const zip_entry& e : entries) {
        std::string content;
        if (!read_zip_entry(archive, e, budget, content, problem)) return "refused: " + problem;
        all += e.name + "=" + content + ";";
    }
    return all;
}

TEST(zip_test, writer_output_reads_back_and_is_the_same_each_time) {
    const std::string long_text(100000, 'x');
    const auto make = [&] {
        zip_writer zip;
        zip.add("a.xml", "<a/>");
        zip.begin("b/c.xml");
        zip.write("one ");
        // An empty piece in the middle must neither end the entry nor change it: the content reads
        // back as "one two".
        zip.write("");
        zip.write("two");
        zip.end();
        zip.add("empty", "");
        zip.add("long", long_text);
        return zip.finish();
    };
    const std::string archive = make();
    EXPECT_EQ(read_all(archive), "a.xml=<a/>;b/c.xml=one two;empty=;long=" + long_text + ";");
    EXPECT_EQ(make(), archive);
    // Dated 1980-01-01 00:00: time 0, date 0x21 in the first local header.
    EXPECT_EQ(archive.substr(10, 4), std::string("\0\0\x21\0", 4));
}

TEST(zip_test, reads_stored_deflated_and_described_entries) {
    raw_entry described = deflated("d", "described after its data");
    described.flags = 8;
    EXPECT_EQ(read_all(archive_of({stored("s", "as is"), deflated("z", "squeezed squeezed squeezed"), described})),
              "s=as is;z=squeezed squeezed squeezed;d=described after its data;");
}

TEST(zip_test, finds_a_part_by_name_in_any_case) {
    std::vector<zip_entry> entries;
    std::string problem;
    ASSERT_TRUE(read_zip_directory(archive_of({stored("XL/Workbook.xml", "1"), stored("xl/b.xml", "2")}), entries, problem));
    // The result points into the vector itself, so it holds only as long as `entries` is not
    // changed.
    EXPECT_EQ(find_zip_entry(entries, "xl/workbook.xml"), &entries[0]);
    EXPECT_EQ(find_zip_entry(entries, "xl/b.xml"), &entries[1]);
    // One letter short of a real name: a prefix is no match.
    EXPECT_EQ(find_zip_entry(entries, "xl/workbook.xm"), nullptr);
    // Names that differ only in case name the same part: which one a
    // spreadsheet would take is anyone's guess, so neither is.
    EXPECT_FALSE(read_zip_directory(archive_of({stored("XL/Workbook.xml", "1"), stored("xl/workbook.xml", "2")}), entries, problem));
    // The message spells the name as the later of the two entries has it.
    EXPECT_EQ(problem, "two entries named \"xl/workbook.xml\"");
    // The vector still held two entries from the successful reading above, so a refusal has to
    // clear it.
    EXPECT_TRUE(entries.empty());
    std::vector<raw_entry> many;
    for (int i = 0; i < 20000; ++i) many.push_back(stored("part" + std::to_string(i), ""));
    ASSERT_TRUE(read_zip_directory(archive_of(many), entries, problem));
    EXPECT_EQ(entries.size(), 20000u);
    // Collides with part0, the very first entry, across 20000 others and only when case is
    // ignored.
    many.push_back(stored("PART0", ""));
    EXPECT_FALSE(read_zip_directory(archive_of(many), entries, problem));
    EXPECT_EQ(problem, "two entries named \"PART0\"");
}

TEST(zip_test, refuses_damaged_archives_with_a_reason) {
    const std::string good = archive_of({deflated("a.xml", "<a>some text some text</a>")});
    raw_entry bad_crc = deflated("a.xml", "text");
    // Flipping one bit guarantees a CRC that differs from the right one.
    bad_crc.crc ^= 1;
    raw_entry long_stored = stored("a.xml", "text");
    long_stored.size = 5;
    raw_entry short_claim = deflated("a.xml", std::string(1000, 'z'));
    // One byte below the real 1000, and long_claim is one above: the stated size must be met
    // exactly, and both misses give the same message.
    short_claim.size = 999;
    raw_entry long_claim = deflated("a.xml", std::string(1000, 'z'));
    long_claim.size = 1001;
    // The first three bits are all ones, which announce a final block of the reserved type 3, so
    // inflating fails at once and the CRC of 0 is never what decides.
    raw_entry garbage = {"a.xml", "\xff\xff\xff\xff", 8, 0, 4};
    raw_entry encrypted = stored("a.xml", "text");
    // Bit 0 marks an encrypted entry. The data is plain text with a right CRC, so the flag alone
    // must bring the refusal.
    encrypted.flags = 1;
    raw_entry bzip2 = stored("a.xml", "text");
    bzip2.method = 12;
    std::string cut_data = good;
    cut_data.erase(40, 5);  // inside the entry's data: the directory no longer where it says
    std::string zip64 = good;
    // The end record is the last 22 bytes, so this overwrites its offset 10, the total number of
    // entries; 0xFFFF there says that the real count is in a zip64 record.
    zip64.replace(zip64.size() - 12, 2, "\xff\xff");
    // Empty input counts as no zip archive, while bytes that open with a local header's signature
    // but lack the end record count as truncated. Cutting 30 bytes takes off the 22-byte end
    // record and the directory's last 8.
    const struct {
        std::string archive;
        std::string result;
    } cases[] = {
        {"", "refused: not a zip archive"},
        {"PK\x03\x04 and then nothing", "refused: a truncated zip archive"},
        {good.substr(0, good.size() - 30), "refused: a truncated zip archive"},
        {cut_data, "refused: a truncated zip archive"},
        {zip64, "refused: a zip64 archive"},
        {archive_of({bad_crc}), "refused: a.xml: a bad CRC-32"},
        {archive_of({long_stored}), "refused: a.xml: a stored entry whose sizes differ"},
        {archive_of({short_claim}), "refused: a.xml: a damaged deflated entry, or one larger than its stated size"},
        {archive_of({long_claim}), "refused: a.xml: a damaged deflated entry, or one larger than its stated size"},
        {archive_of({garbage}), "refused: a.xml: a damaged deflated entry, or one larger than its stated size"},
        {archive_of({encrypted}), "refused: a.xml: encrypted"},
        {archive_of({bzip2}), "refused: a.xml: compressed by method 12, not stored or deflated"},
        {archive_of({stored("a", "1"), stored("a", "2")}), "refused: two entries named \"a\""},
    };
    for (const auto& c : cases) EXPECT_EQ(read_all(c.archive), c.result) << c.result;
    // The undamaged archive reads well, so the refusals of its cut and patched copies come from
    // the damage.
    EXPECT_EQ(read_all(good), "a.xml=<a>some text some text</a>;");
}

TEST(zip_test, refuses_a_directory_entry_pointing_outside_the_archive) {
    std::string archive = archive_of({stored("a", "text")});
    // The local header's offset, the directory's last field before the name.
    const std::size_t offset_field = archive.size() - 22 - 1 - 4;
    // Little-endian 65536, in an archive of 104 bytes. The explicit length is needed because the
    // literal starts with a null byte.
    archive.replace(offset_field, 4, "\x00\x00\x01\x00", 4);
    EXPECT_EQ(read_all(archive), "refused: a: a damaged or truncated entry");
}

// A zip bomb: an entry of a few hundred bytes that inflates to 300 MiB is
// refused on its stated size, before any room is made for it; one that
// states less than it inflates to is refused when the inflating passes it.
TEST(zip_test, refuses_a_zip_bomb_before_inflating_it) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string bomb;
    const std::string zeros(1 << 20, '\0');
    // The CRC runs over all 300 MiB, so that the honest entry is right in everything and only its
    // size can have it refused.
    uLong crc = crc32(0, nullptr, 0);
    std::string buffer(1 << 16, '\0');
    for (int i = 0; i < 300; ++i) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = static_cast<uInt>(zeros.size());
        crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
        // A completely filled buffer may mean that more output is waiting, so deflate is called
        // again until it leaves room.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, i == 299 ? Z_FINISH : Z_NO_FLUSH);
            bomb.append(buffer.data(), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    ASSERT_LT(bomb.size(), 1u << 20);
    // 300 << 20 is above the 256 << 20 bound yet fits the 32-bit size field, so no zip64 is
    // involved.
    const raw_entry honest{"xl/worksheets/sheet1.xml", bomb, 8, static_cast<std::uint32_t>(crc), 300u << 20};
    EXPECT_EQ(read_all(archive_of({honest})),
              "refused: xl/worksheets/sheet1.xml: inflates past the bound of 256 MiB for one part");
    raw_entry lying = honest;
    // 4096 is within both bounds, so this entry gets as far as inflating and must be stopped
    // there.
    lying.size = 4096;
    EXPECT_EQ(read_all(archive_of({lying})),
              "refused: xl/worksheets/sheet1.xml: a damaged deflated entry, or one larger than its stated size");
}

TEST(zip_test, the_parts_of_one_reading_share_a_bound) {
    const std::string archive = archive_of({deflated("a", std::string(600, 'a')), deflated("b", std::string(600, 'b'))});
    // Two entries of 600 bytes use up 1200 exactly, which is still allowed. With 1199, "a" leaves
    // 599 and "b" is refused; the message names the standard 512 MiB whatever budget was passed.
    EXPECT_EQ(read_all(archive, 1200).substr(0, 10), "a=aaaaaaaa");
    EXPECT_EQ(read_all(archive, 1199), "refused: b: inflates past the bound of 512 MiB for all parts");
}

}  // namespace
