#include "records/csv_write.hpp"

#include <array>

namespace {

// What a byte asks of the field it is in: quotes around the field (a
// comma, a quote, CR or LF), and an apostrophe before it when it begins
// the field. A spreadsheet that opens a CSV takes a cell that begins with
// one of =, +, -, @, a tab or CR for a formula, and runs it: a header's
// text from anyone's file must not get that far. An apostrophe before it
// makes the cell text, and one more before a cell that begins with an
// apostrophe keeps the rule reversible: a reader that takes one leading
// apostrophe off gets every cell back.
enum byte_need : unsigned char { needs_quotes = 1, needs_apostrophe_first = 2 };

constexpr std::array<unsigned char, 256> byte_needs = [] {
    std::array<unsigned char, 256> needs{};
    for (const unsigned char c : std::string_view(",\"\r\n")) needs[c] |= needs_quotes;
    for (const unsigned char c : std::string_view("=+-@\t\r'")) needs[c] |= needs_apostrophe_first;
    return needs;
}();

}  // namespace

void append_csv_field(std::string_view text, std::string& out) {
    const std::size_t start = out.size();
    out.append(text);
    make_csv_field_at_end(out, start);
}

// One look at each byte: a field that needs nothing, as most do, is left
// as it was appended. One that does is widened once and filled from its
// end, where nothing of the text is yet overwritten, a quote inside
// doubled.
void make_csv_field_at_end(std::string& out, std::size_t start) {
    const std::size_t end = out.size();
    if (start == end) return;
    const bool apostrophe = (byte_needs[static_cast<unsigned char>(out[start])] & needs_apostrophe_first) != 0;
    bool quoted = false;
    std::size_t quotes = 0;
    for (std::size_t at = start; at < end; ++at) {
        const char c = out[at];
        if ((byte_needs[static_cast<unsigned char>(c)] & needs_quotes) == 0) continue;
        quoted = true;
        if (c == '"') ++quotes;
    }
    if (!quoted && !apostrophe) return;
    const std::size_t widened = end + quotes + (apostrophe ? 1 : 0) + (quoted ? 2 : 0);
    out.resize(widened);
    std::size_t to = widened;
    if (quoted) out[--to] = '"';
    for (std::size_t from = end; from > start;) {
        const char c = out[--from];
        out[--to] = c;
        if (quoted && c == '"') out[--to] = '"';
    }
    if (apostrophe) out[--to] = '\'';
    if (quoted) out[--to] = '"';
}
