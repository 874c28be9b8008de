/*
 * Reads the first sheet of an .xlsx package into rows of typed cells, or fails with one line
 * saying why. Control runs from the zip directory through the relationships to the workbook part,
 * its first sheet, the shared strings and the styles, and only then to the sheet, because its
 * cells refer to the last two by index. The sheet is read as a stream of XML events that act on
 * one sheet_state. Formulas, dates and error values are kept as cells of those kinds, and
 * cell_refusal words the reason for turning them down.
 */
#include "workbook/workbook_read.hpp"

#include <charconv>
#include <set>

#include "workbook/cell_address.hpp"
#include "workbook/ooxml_text.hpp"
#include "workbook/xml.hpp"
#include "workbook/zip.hpp"

namespace {

constexpr std::string_view not_a_workbook = "not a workbook: ";
// A flat charge for each cell or shared string on top of its text, so that a great number of empty
// or tiny ones also reaches workbook_cells_bound.
constexpr std::uint64_t cell_overhead = 64;
// Integers are given as digits up to this length; past it, as written.
constexpr std::size_t longest_integer = 30;

// The bytes are only a view, so the caller's buffer must outlive the package. One budget is handed
// to the reading of every part, starting from zip_total_bound.
struct package {
    std::string_view bytes;
    std::vector<zip_entry> entries;
    std::uint64_t budget = zip_total_bound;
};

// A missing part that is not needed counts as success with empty content, so a caller that passes
// needed as false must be ready for an empty string.
bool read_part(package& p, const std::string& name, bool needed, std::string& content, std::string& problem) {
    const zip_entry* entry = find_zip_entry(p.entries, name);
    if (entry == nullptr) {
        if (needed) problem = "no part " + name;
        content.clear();
        return !needed;
    }
    return read_zip_entry(p.bytes, *entry, p.budget, content, problem);
}

// Meant to be called after a loop over next(): the loop stops on broken XML as it does at the end
// of the part, and only the reader's problem tells the two apart.
bool xml_failed(const xml_reader& xml, const std::string& part, std::string& problem) {
    if (xml.problem().empty()) return false;
    problem = part + ": " + xml.problem();
    return true;
}

// A relationship's target as a part name: relative to the folder of the
// part the relationship is of, or from the package's root after '/'.
std::string resolved_target(std::string_view source_folder, std::string_view target) {
    std::string path;
    // From the folder "xl", the target "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml",
    // while "/xl/worksheets/sheet1.xml" ignores the folder and gives the same name.
    if (target.starts_with('/')) {
        target.remove_prefix(1);
    } else {
        path.assign(source_folder);
    }
    std::vector<std::string> segments;
    const auto add_segments = [&segments](std::string_view text) {
        while (!text.empty()) {
            const std::size_t slash = text.find('/');
            const std::string_view segment = text.substr(0, slash);
            if (segment == "..") {
                // A ".." with nothing left to remove is dropped, so a name cannot climb above the
                // package's root: "../../a.xml" from "xl" is "a.xml".
                if (!segments.empty()) segments.pop_back();
            } else if (!segment.empty() && segment != ".") {
                segments.emplace_back(segment);
            }
            if (slash == std::string_view::npos) break;
            text.remove_prefix(slash + 1);
        }
    };
    add_segments(path);
    add_segments(target);
    std::string name;
    for (const std::string& segment : segments) {
        if (!name.empty()) name.push_back('/');
        name.append(segment);
    }
    return name;
}

// Gives the folder without its final slash, "xl" for "xl/workbook.xml", and an empty string for a
// part at the root, as resolved_target expects.
std::string folder_of(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash));
}

// The relationships of "xl/workbook.xml" are in "xl/_rels/workbook.xml.rels". The folder keeps its
// slash here, so a part at the root gives "_rels/" with nothing before it.
std::string relationships_of(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view{} : part.substr(0, slash + 1);
    const std::string_view name = slash == std::string_view::npos ? part : part.substr(slash + 1);
    return std::string(folder) + "_rels/" + std::string(name) + ".rels";
}

// When external is set, the target is not a part of this package, so lookups must skip the entry
// before resolving its name.
struct relationship {
    std::string id;
    std::string type;  // the last word of its type: "worksheet", "sharedStrings", ...
    std::string target;
    bool external = false;
};

bool read_relationships(package& p, const std::string& name, bool needed, std::vector<relationship>& found,
                        std::string& problem) {
    std::string content;
    if (!read_part(p, name, needed, content, problem)) return false;
    // An optional part that is absent arrives here as empty content and means no relationships,
    // not broken XML.
    if (content.empty()) return true;
    xml_reader xml(content);
    while (xml.next()) {
        if (xml.event() != xml_event::start || xml.name() != "Relationship") continue;
        relationship r;
        if (const xml_attribute* a = xml.attribute("Id")) r.id = a->value;
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole type is kept.
        if (const xml_attribute* a = xml.attribute("Type")) r.type = a->value.substr(a->value.rfind('/') + 1);
        if (const xml_attribute* a = xml.attribute("Target")) r.target = a->value;
        if (const xml_attribute* a = xml.attribute("TargetMode")) r.external = a->value == "External";
        found.push_back(std::move(r));
    }
    return !xml_failed(xml, name, problem);
}

// The first match wins. The pointer refers to an element of the vector passed in, so it holds only
// while that vector lives and is not changed.
const relationship* relationship_of_type(const std::vector<relationship>& all, std::string_view type) {
    for (const relationship& r : all) {
        if (r.type == type && !r.external) return &r;
    }
    return nullptr;
}

// The workbook's part: what the package's relationships name, or where
// every spreadsheet puts it.
bool find_workbook_part(package& p, std::string& name, std::string& problem) {
    std::vector<relationship> package_relationships;
    if (!read_relationships(p, "_rels/.rels", false, package_relationships, problem)) return false;
    const relationship* office = relationship_of_type(package_relationships, "officeDocument");
    name = office != nullptr ? resolved_target("", office->target) : "xl/workbook.xml";
    return true;
}

// The relationship id of the workbook's first sheet.
bool first_sheet_id(package& p, const std::string& workbook_name, std::string& id, std::string& problem) {
    std::string content;
    if (!read_part(p, workbook_name, true, content, problem)) return false;
    xml_reader xml(content);
    while (xml.next()) {
        if (xml.event() != xml_event::start || xml.name() != "sheet") continue;
        for (const xml_attribute& a : xml.attributes()) {
            // The relationship id is the attribute "id" that has a namespace prefix, usually r:id.
            // The prefix itself is free to vary between files, so only its presence is checked.
            if (a.name == "id" && !a.prefix.empty()) id = a.value;
        }
        if (id.empty()) {
            problem = workbook_name + ": a sheet without its relationship";
            return false;
        }
        // Only the first sheet counts, and the rest of the part is left unread.
        return true;
    }
    if (xml_failed(xml, workbook_name, problem)) return false;
    problem = workbook_name + ": no sheet";
    return false;
}

// The shared strings' texts: each <si>'s <t> elements, rich-text runs
// joined, the phonetic reading (<rPh>) left out.
bool read_shared_strings(package& p, const std::string& name, std::vector<std::string>& strings, std::string& problem) {
    std::string content;
    if (!read_part(p, name, true, content, problem)) return false;
    xml_reader xml(content);
    bool in_item = false;
    bool in_text = false;
    int phonetic = 0;
    std::string piece;
    std::uint64_t used = 0;
    while (xml.next()) {
        const xml_event event = xml.event();
        const std::string_view element = xml.name();
        if (event == xml_event::start) {
            if (element == "si") {
                in_item = true;
                // The entry is added when the item starts, so an item without any text still takes
                // its place and the indexes used by the cells stay right.
                strings.emplace_back();
            } else if (element == "rPh") {
                ++phonetic;
            } else if (element == "t" && in_item && phonetic == 0) {
                // The text is gathered up to the closing tag and unescaped there in one go; an
                // escape divided between two text events would otherwise be missed.
                in_text = true;
                piece.clear();
            }
        } else if (event == xml_event::end) {
            if (element == "si") {
                in_item = false;
                // Charged as each item ends, so reading stops soon after the bound is passed. The
                // message spells the bound out and must change along with workbook_cells_bound.
                used += strings.back().size() + cell_overhead;
                if (used > workbook_cells_bound) {
                    problem = name + ": more than 512 MiB of shared strings";
                    return false;
                }
            } else if (element == "rPh") {
                --phonetic;
            } else if (element == "t" && in_text) {
                in_text = false;
                strings.back().append(unescaped_cell_text(piece));
            }
        } else if (event == xml_event::text && in_text) {
            piece.append(xml.text());
        }
    }
    return !xml_failed(xml, name, problem);
}

// A format code that shows a date or a time: a y, m, d, h or s outside
// quotes, escapes and brackets, or an elapsed time such as [h].
bool is_date_format_code(std::string_view code) {
    // A scan that skips whatever is shown literally: yyyy"x" is a date by its first y, while
    // 0.0"h" is not, since its h is quoted. An unclosed quote or bracket ends the scan with no
    // date found.
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const std::size_t end = code.find('"', i + 1);
            if (end == std::string_view::npos) return false;
            i = end;
        } else if (c == '\\' || c == '_' || c == '*') {
            // The character after a backslash, underscore or asterisk is literal, a width or a
            // fill, so it is stepped over even when it is a d or an m.
            ++i;
        } else if (c == '[') {
            const std::size_t end = code.find(']', i + 1);
            if (end == std::string_view::npos) return false;
            const std::string_view inside = code.substr(i + 1, end - i - 1);
            // Only brackets made up wholly of h, m and s are elapsed times. [Red] holds a d but is
            // a colour, and is skipped.
            if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) return true;
            i = end;
        } else if (std::string_view("yYmMdDhHsS").find(c) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// Excel's built-in date and time formats, those of East Asian locales
// (27-36, 50-58) included: a Japanese Excel writes no code for them.
bool is_built_in_date_format(long id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Gives -1 when the attribute is absent or does not begin with a number, because from_chars leaves
// the value untouched on failure. No style index or built-in format matches -1.
long number_attribute(const xml_reader& xml, std::string_view name) {
    const xml_attribute* a = xml.attribute(name);
    long value = -1;
    if (a != nullptr) std::from_chars(a->value.data(), a->value.data() + a->value.size(), value);
    return value;
}

// For each cell style (an <xf> of <cellXfs>), whether it shows a date.
bool read_date_styles(package& p, const std::string& name, std::vector<bool>& date_styles, std::string& problem) {
    std::string content;
    if (!read_part(p, name, true, content, problem)) return false;
    std::set<long> date_formats;
    std::vector<long> style_formats;
    xml_reader xml(content);
    bool in_cell_styles = false;
    while (xml.next()) {
        // <xf> elements also stand in <cellStyleXfs>. Counting those would shift the list, whose
        // positions must match the s attribute of the cells.
        if (xml.event() == xml_event::end && xml.name() == "cellXfs") in_cell_styles = false;
        if (xml.event() != xml_event::start) continue;
        if (xml.name() == "numFmt") {
            const xml_attribute* code = xml.attribute("formatCode");
            if (code != nullptr && is_date_format_code(code->value))
                date_formats.insert(number_attribute(xml, "numFmtId"));
        } else if (xml.name() == "cellXfs") {
            in_cell_styles = true;
        } else if (xml.name() == "xf" && in_cell_styles) {
            style_formats.push_back(number_attribute(xml, "numFmtId"));
        }
    }
    if (xml_failed(xml, name, problem)) return false;
    // Formats are matched to styles only after the whole part is read, so the result does not
    // depend on which of the two lists comes first.
    for (const long id : style_formats)
        date_styles.push_back(is_built_in_date_format(id) || date_formats.count(id) != 0);
    return true;
}

// The result is a view into the argument, so it must not outlive the string it was taken from.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\n\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\n\r") - first + 1);
}

// A number's text as Excel writes it (digits, a point, an exponent): an
// integer value as its digits alone, any other as written. False when it
// is no such number.
bool normal_number(std::string_view written, std::string& out) {
    std::string_view text = trimmed(written);
    // Set first so that every early return below, true or false, leaves the trimmed text as
    // written in the output.
    out.assign(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::string digits;
    // The number of digits before the decimal point, or -1 while no point has been seen; a second
    // point ends the digits and the number is refused.
    long point = -1;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            digits.push_back(text[i]);
        } else if (text[i] == '.' && point < 0) {
            point = static_cast<long>(digits.size());
        } else {
            break;
        }
    }
    if (digits.empty()) return false;
    if (point < 0) point = static_cast<long>(digits.size());
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::string_view e = text.substr(i + 1);
        // from_chars does not accept a leading plus, which exponents such as E+15 carry.
        if (e.starts_with('+')) e.remove_prefix(1);
        const auto [end, error] = std::from_chars(e.data(), e.data() + e.size(), exponent);
        if (e.empty() || error != std::errc{} || end != e.data() + e.size()) return false;
        i = text.size();
    }
    if (i != text.size()) return false;
    // Exponents this large are valid but not worth expanding, and stopping here keeps the sum
    // below from overflowing.
    if (exponent > 1000 || exponent < -1000) return true;
    // How many digits stand before the point once the exponent is applied. 1.20E+2 has digits 120,
    // point 1 and exponent 2, so 3 whole digits and the result 120; 1.25E+1 has 2, and the 5 left
    // over makes it a fraction.
    const long whole_digits = point + exponent;
    for (long k = std::max(whole_digits, 0L); k < static_cast<long>(digits.size()); ++k) {
        if (digits[k] != '0') return true;  // a fraction: as written
    }
    // Checked before any zeros are appended: 1E29 is written out with its 30 digits, while 1E30
    // would need 31 and stays as written.
    if (whole_digits > static_cast<long>(longest_integer)) return true;
    // With no whole digits left, the loop above has shown all the digits to be zero, so the value
    // is 0.
    std::string integer =
        whole_digits <= 0 ? std::string("0") : digits.substr(0, std::min<std::size_t>(whole_digits, digits.size()));
    // 5E3 has one digit but four whole digits, so three zeros are added to give 5000.
    if (whole_digits > static_cast<long>(digits.size())) integer.append(whole_digits - digits.size(), '0');
    const std::size_t nonzero = integer.find_first_not_of('0');
    integer = nonzero == std::string::npos ? std::string("0") : integer.substr(nonzero);
    // A negative zero loses its sign, so -0 and -0.0 both become 0.
    out = negative && integer != "0" ? "-" + integer : integer;
    return true;
}

// What has been collected between <c> and </c>. The flags record that an element was present,
// which an empty string cannot tell; finish_cell decides the kind from them and the type.
struct cell_under_way {
    std::uint32_t column = 0;
    std::string type;
    long style = -1;
    bool has_value = false;
    bool has_formula = false;
    bool has_inline = false;
    std::string value;
    std::string formula;
    std::string inline_text;
};

// All that the event handlers share while one sheet is read. The shared strings, date styles and
// output rows belong to the caller and must be set before the first event. text_target points at a
// field of cell while a <v> or <f> is open, and the counter used runs over the whole sheet.
struct sheet_state {
    const std::vector<std::string>* shared = nullptr;
    const std::vector<bool>* date_styles = nullptr;
    std::vector<workbook_row>* rows = nullptr;
    workbook_row row;
    bool in_row = false;
    bool in_cell = false;
    long next_column = 0;
    long last_row = 0;
    cell_under_way cell;
    std::string* text_target = nullptr;
    int phonetic = 0;
    bool in_inline_text = false;
    std::string piece;
    std::uint64_t used = 0;
};

bool start_row(sheet_state& s, const xml_reader& xml, std::string& problem) {
    // A row without an r attribute takes the number after the last one.
    long number = s.last_row + 1;
    if (const xml_attribute* r = xml.attribute("r")) {
        number = 0;
        const auto [end, error] = std::from_chars(r->value.data(), r->value.data() + r->value.size(), number);
        // Zero stands for an unreadable number. It can never exceed last_row, so the check below
        // refuses it.
        if (error != std::errc{} || end != r->value.data() + r->value.size()) number = 0;
    }
    // Row numbers must rise strictly, so a repeated row is refused as well as one out of order;
    // gaps are fine.
    if (number <= s.last_row || number > static_cast<long>(sheet_rows)) {
        problem = "a row numbered " + std::to_string(number) + " after row " + std::to_string(s.last_row);
        return false;
    }
    s.last_row = number;
    s.row.number = static_cast<std::uint32_t>(number);
    s.row.cells.clear();
    s.in_row = true;
    s.next_column = 0;
    return true;
}

bool start_cell(sheet_state& s, const xml_reader& xml, std::string& problem) {
    if (!s.in_row) {
        problem = "a cell outside a row";
        return false;
    }
    // Begins from an empty cell, so no flag or text of the cell before can leak into this one.
    s.cell = cell_under_way{};
    long column = s.next_column;
    if (const xml_attribute* r = xml.attribute("r")) {
        std::uint32_t parsed_column = 0;
        std::uint32_t parsed_row = 0;
        // The address must name the row it stands in: "B7" inside row 6 is refused.
        if (!parse_cell_address(r->value, parsed_column, parsed_row) || parsed_row != s.row.number) {
            problem = "a cell \"" + r->value + "\" in row " + std::to_string(s.row.number);
            return false;
        }
        column = parsed_column;
    }
    // next_column is one past the last cell seen, so a repeated or backward column is refused. It
    // is also the position of a cell without an address, which fails here once column XFD has been
    // used.
    if (column < s.next_column || column >= static_cast<long>(sheet_columns)) {
        problem = "a cell " + cell_address(s.row.number, static_cast<std::size_t>(column)) + " out of order";
        return false;
    }
    s.cell.column = static_cast<std::uint32_t>(column);
    s.next_column = column + 1;
    if (const xml_attribute* t = xml.attribute("t")) s.cell.type = t->value;
    s.cell.style = number_attribute(xml, "s");
    s.in_cell = true;
    return true;
}

// The cell's value and kind; false with `taken` false when it holds none.
bool finish_cell(sheet_state& s, workbook_cell& out, bool& taken, std::string& problem) {
    const cell_under_way& c = s.cell;
    taken = true;
    out.column = c.column;
    const std::string address = cell_address(s.row.number, c.column);
    // Tested before the type, so a cell with a formula is a formula whatever result is stored
    // beside it.
    if (c.has_formula) {
        out.kind = cell_kind::formula;
        out.text = c.formula;
    } else if (c.type == "s" && !c.has_value) {
        taken = false;
    } else if (c.type == "s") {
        long index = -1;
        const std::string_view v = trimmed(c.value);
        // The whole trimmed value must be one index within the list. Without a shared strings part
        // the list is empty and any index is refused.
        const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), index);
        if (error != std::errc{} || end != v.data() + v.size() || index < 0 ||
            static_cast<std::size_t>(index) >= s.shared->size()) {
            problem = address + ": a shared string that is not there";
            return false;
        }
        out.kind = cell_kind::text;
        out.text = (*s.shared)[static_cast<std::size_t>(index)];
    } else if (c.type == "inlineStr" && c.has_inline) {
        out.kind = cell_kind::text;
        out.text = c.inline_text;
    } else if (c.type == "inlineStr" || c.type == "str") {
        // Reached by a formula-style string or an inline one without its <is>; both take their
        // text from <v>, and without one the cell counts as empty.
        taken = c.has_value;
        out.kind = cell_kind::text;
        out.text = unescaped_cell_text(c.value);
    } else if (!c.has_value) {
        taken = false;
    } else if (c.type == "b") {
        const std::string_view v = trimmed(c.value);
        // Anything but 1 or 0 is kept as an error with its own text, so that cell_refusal can show
        // it.
        out.kind = v == "1" || v == "0" ? cell_kind::boolean : cell_kind::error;
        out.text = v == "1" ? "TRUE" : v == "0" ? "FALSE" : std::string(v);
    } else if (c.type == "e") {
        out.kind = cell_kind::error;
        out.text = trimmed(c.value);
    } else if (c.type == "d") {
        out.kind = cell_kind::date;
        out.text = trimmed(c.value);
    } else if (c.type.empty() || c.type == "n") {
        // A style of -1 or one beyond the list counts as no date, which also covers a workbook
        // without a styles part.
        const bool dated = c.style >= 0 && static_cast<std::size_t>(c.style) < s.date_styles->size() &&
                           (*s.date_styles)[static_cast<std::size_t>(c.style)];
        if (dated) {
            out.kind = cell_kind::date;
            out.text = trimmed(c.value);
        } else {
            // normal_number fills the text even when it fails, so the error cell still carries
            // what was written.
            out.kind = normal_number(c.value, out.text) ? cell_kind::number : cell_kind::error;
        }
    } else {
        // An unknown type becomes an error and is not guessed at.
        out.kind = cell_kind::error;
        out.text = trimmed(c.value);
    }
    return true;
}

bool end_cell(sheet_state& s, std::string& problem) {
    s.in_cell = false;
    workbook_cell cell;
    bool taken = false;
    if (!finish_cell(s, cell, taken, problem)) return false;
    if (!taken) return true;
    // Shared strings are copied into each cell that uses them, so a small file can grow greatly:
    // 1000 cells sharing one text of 1 MiB would need about 1000 MiB. The charge is made before
    // the cell is kept, and cells without a value cost nothing.
    s.used += cell.text.size() + cell_overhead;
    if (s.used > workbook_cells_bound) {
        problem = "cells of more than 512 MiB";
        return false;
    }
    s.row.cells.push_back(std::move(cell));
    return true;
}

void end_row(sheet_state& s) {
    s.in_row = false;
    // Rows without any kept cell are left out, so a row must be known by its number and not by its
    // position in the list.
    if (!s.row.cells.empty()) s.rows->push_back(std::move(s.row));
    // The row may have been moved from; a fresh one puts it back into a known state.
    s.row = workbook_row{};
}

bool sheet_start(sheet_state& s, const xml_reader& xml, std::string& problem) {
    const std::string_view element = xml.name();
    if (element == "row") return start_row(s, xml, problem);
    if (element == "c") return start_cell(s, xml, problem);
    // Rows and cells are handled above; any other element matters only inside a cell.
    if (!s.in_cell) return true;
    if (element == "v") {
        s.cell.has_value = true;
        // Text events are appended straight to this field until the closing tag clears the
        // pointer. The value stays raw, since whether it holds escapes depends on the type.
        s.text_target = &s.cell.value;
    } else if (element == "f") {
        s.cell.has_formula = true;
        s.text_target = &s.cell.formula;
    } else if (element == "is") {
        s.cell.has_inline = true;
    } else if (element == "rPh") {
        ++s.phonetic;
    } else if (element == "t" && s.cell.has_inline && s.phonetic == 0) {
        // Inline text goes through piece, one <t> at a time, so that each is unescaped whole
        // before it joins the runs before it. Phonetic readings are skipped, as in the shared
        // strings.
        s.in_inline_text = true;
        s.piece.clear();
    }
    return true;
}

bool sheet_end(sheet_state& s, const xml_reader& xml, std::string& problem) {
    const std::string_view element = xml.name();
    if (element == "row" && s.in_row) {
        end_row(s);
    } else if (element == "c" && s.in_cell) {
        // The only closing tag that can fail, through a bad shared string index or the size bound.
        return end_cell(s, problem);
    } else if (element == "v" || element == "f") {
        s.text_target = nullptr;
    } else if (element == "rPh") {
        --s.phonetic;
    } else if (element == "t" && s.in_inline_text) {
        s.in_inline_text = false;
        s.cell.inline_text.append(unescaped_cell_text(s.piece));
    }
    return true;
}

bool read_sheet(package& p, const std::string& name, sheet_state& s, std::string& problem) {
    std::string content;
    if (!read_part(p, name, true, content, problem)) return false;
    xml_reader xml(content);
    // Elements outside <sheetData> are ignored, so names such as f or row elsewhere in the part
    // are not taken for cells.
    bool in_data = false;
    // Kept apart from problem so that, after the loop, a refusal by a handler can be told from the
    // end of the part and given the part's name.
    std::string cell_problem;
    while (xml.next()) {
        const xml_event event = xml.event();
        if (event == xml_event::start && xml.name() == "sheetData") {
            in_data = true;
        } else if (event == xml_event::end && xml.name() == "sheetData") {
            in_data = false;
        } else if (!in_data) {
            continue;
        } else if (event == xml_event::start) {
            if (!sheet_start(s, xml, cell_problem)) break;
        } else if (event == xml_event::end) {
            if (!sheet_end(s, xml, cell_problem)) break;
        } else if (event == xml_event::text) {
            if (s.in_inline_text) {
                s.piece.append(xml.text());
            } else if (s.text_target != nullptr) {
                s.text_target->append(xml.text());
            }
        }
    }
    if (!cell_problem.empty()) {
        problem = name + ": " + cell_problem;
        return false;
    }
    return !xml_failed(xml, name, problem);
}

bool read_first_sheet(std::string_view bytes, std::vector<workbook_row>& rows, std::string& problem) {
    package p;
    p.bytes = bytes;
    if (!read_zip_directory(bytes, p.entries, problem)) return false;
    std::string workbook_name;
    if (!find_workbook_part(p, workbook_name, problem)) return false;
    std::string sheet_id;
    if (!first_sheet_id(p, workbook_name, sheet_id, problem)) return false;
    std::vector<relationship> relationships;
    const std::string relationships_name = relationships_of(workbook_name);
    // Needed, unlike the package's own relationships: the sheet's part can only be found through
    // its id here.
    if (!read_relationships(p, relationships_name, true, relationships, problem)) return false;
    const std::string folder = folder_of(workbook_name);
    std::string sheet_name;
    for (const relationship& r : relationships) {
        if (r.id == sheet_id && !r.external) sheet_name = resolved_target(folder, r.target);
    }
    // Covers an id that is not listed as well as one whose target is external.
    if (sheet_name.empty()) {
        problem = relationships_name + ": no sheet of the id \"" + sheet_id + "\"";
        return false;
    }
    std::vector<std::string> shared;
    if (const relationship* r = relationship_of_type(relationships, "sharedStrings")) {
        if (!read_shared_strings(p, resolved_target(folder, r->target), shared, problem)) return false;
    }
    std::vector<bool> date_styles;
    if (const relationship* r = relationship_of_type(relationships, "styles")) {
        if (!read_date_styles(p, resolved_target(folder, r->target), date_styles, problem)) return false;
    }
    sheet_state s;
    // These point at locals of this function, filled above and unchanged while read_sheet runs.
    s.shared = &shared;
    s.date_styles = &date_styles;
    s.rows = &rows;
    return read_sheet(p, sheet_name, s, problem);
}

}  // namespace

bool read_workbook(std::string_view bytes, std::vector<workbook_row>& rows, std::string& problem) {
    rows.clear();
    problem.clear();
    if (read_first_sheet(bytes, rows, problem)) return true;
    // A failure partway through may have left finished rows behind; the caller gets either the
    // whole sheet or none of it.
    rows.clear();
    problem.insert(0, not_a_workbook);
    return false;
}

// An empty result means the cell's text can be used. Otherwise it is the address and the reason,
// such as "C4: a date".
std::string cell_refusal(const workbook_row& row, const workbook_cell& cell) {
    const std::string address = cell_address(row.number, cell.column);
    switch (cell.kind) {
        case cell_kind::text:
        case cell_kind::number:
        case cell_kind::boolean: return {};
        case cell_kind::formula: return address + ": a formula";
        case cell_kind::date: return address + ": a date";
        case cell_kind::error: return address + ": an error value " + cell.text;
    }
    // Reached only by a value that is no enumerator. With no default in the switch, a compiler can
    // warn when a new kind is not handled.
    return {};
}
