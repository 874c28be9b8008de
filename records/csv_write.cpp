#include "records/csv_write.hpp"

// A field is quoted only when it has to be: when it holds a comma, a quote,
// CR or LF; a quote inside is doubled.
void append_csv_field(std::string_view text, std::string& out) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(text);
        return;
    }
    out.push_back('"');
    for (const char c : text) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}
