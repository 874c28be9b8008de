/*
 * Checks that a record's line from append_log_record is read back by parse_log_record field for
 * field, and that near misses are refused. Helpers build a fixed record, turn it into a line and
 * swap one piece of that line, so a refusal can be put down to that one change. The log's head
 * line is not exercised here.
 */
#include "undo/undo_log.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

pic2_header header_with(unsigned char fill) {
    pic2_header block{};
    block.fill(fill);
    // The record is only read back if its header opens with these four bytes. They are the
    // 50324454 that starts the hex, and a case below that makes them 50324455 is refused.
    std::memcpy(block.data(), "P2DT", 4);
    return block;
}

undo_record record_named(std::string name) {
    // The dates sit at the edges: a time before 1970 with the largest nanosecond count, then the
    // last second the log allows. One more nanosecond or one more second is out of range, as two
    // refused cases show.
    return undo_record{std::move(name),     file_identity{66306, 1234567}, header_with(0x20), header_with(0xA7),
                       file_time{-5, 999999999}, file_time{253402300799, 0}};
}

void expect_same(const undo_record& got, const undo_record& want, const std::string& where) {
    EXPECT_EQ(got.name, want.name) << where;
    EXPECT_EQ(got.identity, want.identity) << where;
    EXPECT_EQ(got.before, want.before) << where;
    EXPECT_EQ(got.after, want.after) << where;
    EXPECT_EQ(got.date_before.seconds, want.date_before.seconds) << where;
    EXPECT_EQ(got.date_before.nanoseconds, want.date_before.nanoseconds) << where;
    EXPECT_EQ(got.date_after.seconds, want.date_after.seconds) << where;
    EXPECT_EQ(got.date_after.nanoseconds, want.date_after.nanoseconds) << where;
}

std::string line_of(const undo_record& record) {
    std::string line;
    append_log_record(record, line);
    // parse_log_record takes a line without its line end.
    line.pop_back();  // the line end
    return line;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // Replacing at npos would throw and end the test, so a piece that is not found fails the
    // expectation above and the text comes back unchanged.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Every name a run may log comes back byte for byte: as the log writes it,
// plain, escaped or with its hex beside it.
TEST(undo_log, a_record_comes_back_as_written_whatever_its_name) {
    for (const char* name :
         {"F0001.P2", "dir/sub dir/A.P2", "\xe3\x81\x82.P2", "a\x1b\x7f.P2", "q\"b\\.P2", "\x82\xa0.P2", "\xed\xa0\x80.P2"}) {
        const undo_record written = record_named(name);
        undo_record read;
        ASSERT_TRUE(parse_log_record(line_of(written), read)) << line_of(written);
        expect_same(read, written, line_of(written));
    }
}

// A line another tool rewrote reads as the one it was, and a line that is
// no record is refused, whichever way it differs from the log's own form.
TEST(undo_log, a_rewritten_line_reads_the_same_and_a_wrong_one_is_refused) {
    const undo_record written = record_named("A.P2");
    const std::string own = line_of(written);
    // The key, colon, space and opening quote take 11 characters; the 120 header bytes at two hex
    // digits each take the next 240.
    const std::string before_hex = own.substr(own.find("\"before\": \"") + 11, 240);
    std::string upper = before_hex;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& line : {
             replaced(own, "{\"file\"", "{ \"file\""),
             replaced(own, "\"device\": 66306", "\"device\":66306"),
             replaced(own, "\"file\": \"A.P2\"", "\"file\": \"\\u0041.P2\""),
             replaced(own, before_hex, upper),
             replaced(own, "}}", "} }"),
         }) {
        undo_record read;
        ASSERT_TRUE(parse_log_record(line, read)) << line;
        expect_same(read, written, line);
    }
    for (const std::string& line : {
             // Integers must be plain decimal digits within range, the name must be non-empty
             // valid UTF-8 without raw control characters, the hex must be exactly 240 digits, and
             // nothing may follow or be missing from the closing brace.
             replaced(own, "\"device\": 66306", "\"device\": 066306"),
             replaced(own, "\"device\": 66306", "\"device\": -66306"),
             replaced(own, "\"inode\": 1234567", "\"inode\": 1234567.0"),
             replaced(own, "\"inode\": 1234567", "\"inode\": 1e6"),
             replaced(own, "\"nanoseconds\": 999999999", "\"nanoseconds\": 1000000000"),
             replaced(own, "\"seconds\": 253402300799", "\"seconds\": 253402300800"),
             replaced(own, "\"file\": \"A.P2\"", "\"file\": \"\""),
             replaced(own, "\"file\": \"A.P2\"", "\"file\": \"A\x01.P2\""),
             replaced(own, "\"file\": \"A.P2\"", "\"file\": \"A\xff.P2\""),
             replaced(own, "\"before\": \"50324454", "\"before\": \"50324455"),
             replaced(own, before_hex, before_hex.substr(2)),
             replaced(own, before_hex, before_hex.substr(0, 238) + "g0"),
             own + " x",
             own.substr(0, own.size() - 1),
         }) {
        undo_record read;
        EXPECT_FALSE(parse_log_record(line, read)) << line;
    }
}

}  // namespace
