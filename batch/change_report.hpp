// What an edit changes, field by field, before and after: texts as
// tvsl-info shows them (on the console in its encoding, and in JSON as
// UTF-8 beside their bytes in hex), numbers, stamps and dates.
#pragma once

#include <string>
#include <string_view>

#include "batch/file_edit.hpp"

// A line "NAME: FIELD BEFORE -> AFTER" on standard output for each part
// that changes, `shown_name` already made safe to show. The name goes out
// in the host's bytes, the texts as Shift-JIS through the console.
void print_change_lines(const std::string& shown_name, const file_result& result);

// `, "before": {...}, "after": {...}, "cut": [...]` for a JSON record, the
// objects keyed as tvsl-info keys its own.
void append_json_changes(const file_result& result, std::string& out);

// "PROGRAM: NAME: title cut to 30 bytes" on standard error for each text
// the file gets cut.
void report_cuts(std::string_view name, const text_cuts& cuts);
