// tvsl-set's undo log: JSON Lines in UTF-8. The first line says what the
// file is (its format and version, the program, the working directory and
// the time of the run); then one record a file the run is about to write:
// the name as used, the file's identity, the 120 bytes before and after
// the edit and the file's date before and after, to the nanosecond.
//
// The log is only ever appended to, in whole groups of records, each group
// flushed to the disk before the first header it describes is written (the
// first line with the first group); so
// whatever stops a run, every file it may have written has its record, and
// a line cut short at the end describes a write that had not begun.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "header/block.hpp"
#include "platform/host_durable.hpp"

inline constexpr char undo_log_format[] = "tvsl-set undo log";
inline constexpr int undo_log_version = 1;

// The seconds a record's date may hold: from 1601-01-01T00:00:00Z, where a
// Windows file time begins, to 9999-12-31T23:59:59Z, as far as a date is
// written with four digits; both hosts' file times hold them all. A log
// with any other date is none that a run wrote.
inline constexpr std::int64_t undo_log_earliest_seconds = -11644473600;
inline constexpr std::int64_t undo_log_latest_seconds = 253402300799;

struct undo_record {
    std::string name;  // the exact bytes of the name the run used
    file_identity identity;
    pic2_header before{};
    pic2_header after{};
    file_time date_before;
    file_time date_after;
};

// The first line, with its line end.
void append_log_head(const std::string& directory, const file_time& now, std::string& out);
// A record's line, with its line end.
void append_log_record(const undo_record& record, std::string& out);

// Reads the first line (without its line end); false when it is not one of
// this format and version. `directory` receives the run's working directory.
bool parse_log_head(std::string_view line, std::string& directory);
// Reads a record's line (without its line end); false when it is not one.
bool parse_log_record(std::string_view line, undo_record& record);
