// One of the tool's own texts, in the two forms a console may take.
#pragma once

#include <string_view>

// The same characters as Shift-JIS (code page 932) bytes and as UTF-8,
// neither with a closing NUL. The build stores both (see console/texts.cpp),
// so that a UTF-8 console is given bytes to copy rather than a conversion
// at every line. Colour sequences and ASCII are the same bytes in both.
struct tool_text {
    std::string_view shift_jis;
    std::string_view utf8;
};

// ASCII, which is its own Shift-JIS and UTF-8 (a variable's name).
constexpr tool_text ascii_tool_text(std::string_view ascii) { return tool_text{ascii, ascii}; }
