// The escape Office Open XML gives a cell's text for what XML 1.0 cannot
// hold: a character as _xHHHH_ (its UTF-16 code, four hex digits), and a
// literal _xHHHH_ in the text with its first '_' as _x005F_, so that the
// escape read back gives exactly the text written. The writer escapes the
// '_' of a literal _xHHHH with no '_' after it too: an escape of its own
// could follow and lend it one ("_x0041" then U+0001 would read as "A").
#pragma once

#include <string>
#include <string_view>

// Appends UTF-8 text for element content. Escaped as _xHHHH_: every
// control character but tab and line feed (so a carriage return too, which
// XML would read as a line feed, and DEL), U+FFFE and U+FFFF. A byte that
// is not UTF-8 becomes U+FFFD; & < > become references.
void append_cell_xml(std::string& out, std::string_view text);

// The text with every _xHHHH_ replaced by its character (a UTF-16
// surrogate pair of two escapes by the one character). An escape of a
// lone surrogate stays as written.
std::string unescaped_cell_text(std::string_view text);

// True when the text needs xml:space="preserve" to keep its blanks.
bool needs_space_preserved(std::string_view text);
