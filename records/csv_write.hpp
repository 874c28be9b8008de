// The one writer of CSV (RFC 4180), for tvsl-info's table: a field's text
// as a row holds it. What goes into a field, and the row's separators and
// line ends, are the table's own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The field, in quotes only when it has to be, and never the start of a
// formula: a field that begins with =, +, -, @, a tab, a carriage return
// or an apostrophe gets one apostrophe before it (inside its quotes).
void append_csv_field(std::string_view text, std::string& out);
// The same for a text already at the end of `out`, from `start` on: a row's
// cell made where the row is written, so that it is not copied to get there.
void make_csv_field_at_end(std::string& out, std::size_t start);
