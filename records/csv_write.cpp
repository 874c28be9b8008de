#include "records/csv_write.hpp"

namespace {

// A spreadsheet that opens a CSV takes a cell that begins with one of these
// for a formula, and runs it: a header's text from anyone's file must not
// get that far. An apostrophe before it makes the cell text, and one more
// before a cell that begins with an apostrophe keeps the rule reversible:
// a reader that takes one leading apostrophe off gets every cell back.
bool needs_apostrophe(std::string_view text) {
    return !text.empty() && std::string_view("=+-@\t\r'").find(text.front()) != std::string_view::npos;
}

}  // namespace

// A field is quoted only when it has to be: when it holds a comma, a quote,
// CR or LF; a quote inside is doubled.
void append_csv_field(std::string_view text, std::string& out) {
    const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) out.push_back('"');
    if (needs_apostrophe(text)) out.push_back('\'');
    if (!quoted) {
        out.append(text);
        return;
    }
    for (const char c : text) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}
