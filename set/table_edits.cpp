#include "set/table_edits.hpp"

#include <algorithm>
#include <array>

#include "batch/output.hpp"
#include "codepage/codepage.hpp"
#include "console/shown_text.hpp"
#include "header/fields.hpp"
#include "header/p2_walk.hpp"
#include "platform/host.hpp"
#include "records/decimal.hpp"
#include "records/table_read.hpp"
#include "timestamp/stamp_date.hpp"
#include "timestamp/true_time.hpp"
#include "workbook/cell_address.hpp"

namespace {

enum column : int {
    file,
    file_hex,
    author,
    author_hex,
    subtitle,
    subtitle_hex,
    title,
    title_hex,
    work_number,
    time_stamp,
    time_stamp_value,
    aspect_x,
    aspect_y,
    file_date,
    column_count,
    shown_only = column_count,  // what tvsl-info shows and no record sets
};

// The column a field of the header fills in a record; shown_only for one
// that tvsl-info shows and no record sets.
constexpr int column_of(const header_field& f) {
    const bool text = f.kind == field_kind::text;
    switch (f.part) {
        case changed_author: return text ? author : author_hex;
        case changed_subtitle: return text ? subtitle : subtitle_hex;
        case changed_title: return text ? title : title_hex;
        case changed_work_number: return work_number;
        case changed_time_stamp: return f.kind == field_kind::time ? time_stamp : time_stamp_value;
        case changed_aspect: return f.offset == header_offset::aspect_x ? aspect_x : aspect_y;
        case changed_file_date: return file_date;
        default: return shown_only;
    }
}

struct column_name {
    std::string_view key;
    int column;
};

// The columns of tvsl-info's tables: the file's, then every field it shows.
constexpr auto column_names = [] {
    std::array<column_name, std::size(json_fields) + 3> names{};
    std::size_t i = 0;
    names[i++] = {"file", file};
    names[i++] = {"file_hex", file_hex};
    for (const header_field* f : json_fields) names[i++] = {f->key, column_of(*f)};
    names[i] = {"error", shown_only};
    return names;
}();

// The column last found at each place of a record: the records of a table
// mostly give their keys in the same order, so that a key is then told by
// one comparison.
struct column_lookup {
    std::vector<const column_name*> at_place;
    bool columns_named = false;  // the header row's unknown columns are named already
};

// One value of each column a record holds; null where it is silent.
using record_columns = std::array<const table_value*, column_count>;

// The most bad values a refused table names one by one; the rest are counted.
constexpr std::size_t problems_named = 20;

// Every bad value of a table, each said with its place: a CSV's or a JSON
// table's line and key, a workbook's cell and its column's name.
struct refusal {
    std::vector<std::string>& problems;
    const std::string& table_name;
    std::size_t& count;

    std::string start() const { return failure_line("--from ", table_name, ""); }

    void add(std::string line) const {
        if (++count <= problems_named) problems.push_back(std::move(line));
    }

    // Always false, so that a step ends with `return refuse(...)`.
    bool operator()(const table_value& value, std::string_view why) const {
        std::string line = start();
        if (value.column >= 0) {
            line += cell_address(static_cast<std::size_t>(value.line), static_cast<std::size_t>(value.column));
            if (!value.key.empty()) line += " (" + shown_key(value.key) + ")";
        } else {
            line += "line " + std::to_string(value.line) + ": \"" + shown_key(value.key) + "\"";
        }
        line += ": ";
        line += why;
        add(std::move(line));
        return false;
    }

    // What a record as a whole lacks, said at its line or its row.
    bool operator()(const table_record& record, std::string_view key, std::string_view why) const {
        std::string line = start();
        if (record.sheet_row) {
            line += "row " + std::to_string(record.line) + ": ";
        } else {
            line += "line " + std::to_string(record.line) + ": \"" + shown_key(key) + "\": ";
        }
        line += why;
        add(std::move(line));
        return false;
    }

    // A key is UTF-8 from the table: what shows nothing of itself in it (a
    // byte-order mark inside a column's name) is escaped first.
    static std::string shown_key(std::string_view key) {
        std::string visible;
        append_shown_visibly(key, utf8_decode, visible);
        std::string out;
        append_shown_text(visible, host_console_character, out);
        return out;
    }
};

std::string shown(std::string_view text) {
    std::string out;
    append_shown_text(text, host_console_character, out);
    return out;
}

// Digits alone, as a JSON number or a cell holds them, up to `largest`.
template <class Number>
bool whole_number(const table_value& value, std::uint64_t largest, Number& number) {
    const std::string& text = value.text;
    if (text.empty() || text.size() > 10 || value.kind == table_value_kind::boolean) return false;
    std::uint64_t n = 0;
    if (!parse_decimal(text, n) || n > largest) return false;
    number = static_cast<Number>(n);
    return true;
}

struct text_column {
    int text;
    int hex;
    changed_part part;
};

std::string_view key_of(int column) {
    for (const column_name& c : column_names) {
        if (c.column == column) return c.key;
    }
    return {};
}

bool holds_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

// The field's bytes from exactly twice as many hex digits, decoded where
// they go.
template <std::size_t width>
bool field_from_hex(std::string_view hex, std::array<std::uint8_t, width>& field) {
    if (hex.size() != 2 * width) return false;
    for (std::size_t k = 0; k < width; ++k) {
        const int high = hex_digit_value(hex[2 * k]);
        const int low = hex_digit_value(hex[2 * k + 1]);
        if (high < 0 || low < 0) return false;
        field[k] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

template <std::size_t width>
std::string_view field_view(const std::array<std::uint8_t, width>& field) {
    return {reinterpret_cast<const char*>(field.data()), width};
}

// The texts of a record that won over their bytes, as the record holds
// them, until they are kept with its edit.
struct won_texts {
    std::string_view author, subtitle, title;
};

// A text field: its bytes from the hex as long as the text beside it is
// what tvsl-info shows for them, else from the text, which was edited.
template <std::size_t width>
bool take_text(const record_columns& values, const text_column& c, std::array<std::uint8_t, width>& field,
               std::string_view& text, std::uint8_t& kept, table_edit& edit, const refusal& refuse) {
    const table_value* text_value = values[c.text];
    const table_value* hex_value = values[c.hex];
    if (text_value == nullptr && hex_value == nullptr) return true;
    edit.sets |= c.part;
    if (hex_value != nullptr) {
        if (hex_value->kind != table_value_kind::string || !field_from_hex(hex_value->text, field)) {
            return refuse(*hex_value, "takes the field's " + std::to_string(width) + " bytes as " +
                                          std::to_string(2 * width) + " hex digits, not " + shown(hex_value->text));
        }
        if (text_value == nullptr || field_shows_text(field_view(field), text_value->text)) return true;
    }
    if (text_value->kind != table_value_kind::string) return refuse(*text_value, "takes a text");
    // A NUL would end the text for every reader that takes the field as a
    // C string, tvsl-info's own lines included: only the exact bytes may
    // hold one.
    if (holds_nul(text_value->text)) {
        return refuse(*text_value,
                      std::string("a text cannot hold U+0000 (NUL); give the field's bytes in ").append(key_of(c.hex)));
    }
    std::string cp932;
    if (!utf8_to_cp932(text_value->text.data(), text_value->text.size(), cp932)) {
        return refuse(*text_value, "a character that Shift-JIS lacks");
    }
    std::size_t cut_kept = 0;
    if (lay_out_text_field(cp932, field, cut_kept)) {
        edit.cut |= c.part;
        kept = static_cast<std::uint8_t>(cut_kept);
    }
    edit.given_as_text |= c.part;
    text = text_value->text;
    return true;
}

template <class Number>
bool take_number(const table_value* value, std::uint64_t largest, Number& number, const refusal& refuse) {
    if (whole_number(*value, largest, number)) return true;
    return refuse(*value, "takes a whole number from 0 to " + std::to_string(largest) + ", not " + shown(value->text));
}

std::string stamp_shown(std::uint32_t stamp) {
    std::string out;
    append_jst_time(true_time_in_jst(stamp), true, out);
    return out;
}

const char time_form[] = "takes a time YYYY-MM-DDTHH:MM:SS+09:00";

// The stamp's value as long as the time beside it is the one tvsl-info
// shows for it, else the time, which was edited.
bool take_stamp(const record_columns& values, table_edit& edit, const refusal& refuse) {
    const table_value* time = values[time_stamp];
    const table_value* value = values[time_stamp_value];
    if (time == nullptr && value == nullptr) return true;
    edit.sets |= changed_time_stamp;
    if (value != nullptr) {
        if (!take_number(value, 0xFFFFFFFFu, edit.stamp, refuse)) return false;
        if (time == nullptr || time->text == stamp_shown(edit.stamp)) return true;
    }
    std::string given = time->text;
    constexpr std::string_view jst = "+09:00";
    if (given.size() > jst.size() && given.ends_with(jst)) given.resize(given.size() - jst.size());
    const date_parse parsed =
        time->kind == table_value_kind::string ? parse_stamp_date(given, edit.stamp) : date_parse::malformed;
    if (parsed == date_parse::malformed) return refuse(*time, time_form + (", not " + shown(time->text)));
    if (parsed == date_parse::out_of_range) {
        return refuse(*time, shown(time->text) +
                                 " is outside what the time stamp and a DOS date hold (1980-01-01T00:00:00 to "
                                 "2106-02-07T15:28:15, UTC+9)");
    }
    return true;
}

bool take_name(const record_columns& values, const table_record& record, table_edits& edits, table_edit& edit,
               const refusal& refuse) {
    if (const table_value* hex = values[file_hex]) {
        std::string name;
        if (hex->kind != table_value_kind::string || !bytes_from_hex(hex->text, name) || name.empty()) {
            return refuse(*hex, "takes the name's bytes as hex digits, not " + shown(hex->text));
        }
        // The name goes to the system as a C string: a NUL would end it
        // early, and another file than the one named would be edited.
        if (holds_nul(name)) return refuse(*hex, "a name cannot hold the byte 00");
        edit.name_at = edits.keep_text(name);
        return true;
    }
    const table_value* name = values[file];
    if (name == nullptr) return refuse(record, "file", "no file named (give file or file_hex)");
    if (name->kind != table_value_kind::string || name->text.empty()) {
        return refuse(*name, "takes the file's name");
    }
    if (holds_nul(name->text)) return refuse(*name, "a name cannot hold U+0000 (NUL)");
    edit.name_at = edits.keep_text(name->text);
    return true;
}

const column_name* find_column(std::string_view key) {
    for (const column_name& c : column_names) {
        if (key == c.key) return &c;
    }
    return nullptr;
}

const column_name* known_column(const table_value& value, const refusal& refuse) {
    if (const column_name* found = find_column(value.key)) return found;
    refuse(value, "no field of tvsl-info's tables (tvsl-set --help, --from)");
    return nullptr;
}

// A column of a table with a header row (CSV, a workbook) is named once
// there when unknown; its cells are not named again.
const column_name* known_column_at(std::size_t place, const table_value& value, column_lookup& lookup,
                                   const refusal& refuse) {
    if (place < lookup.at_place.size() && lookup.at_place[place]->key == value.key) return lookup.at_place[place];
    const column_name* found = lookup.columns_named ? find_column(value.key) : known_column(value, refuse);
    if (found == nullptr) return nullptr;
    if (place >= lookup.at_place.size()) lookup.at_place.resize(place + 1, found);
    lookup.at_place[place] = found;
    return found;
}

// Every value of the record is looked at, a bad one named and the next
// taken, so that a refused table names each of its bad values at once.
bool take_record(const table_record& record, table_edits& edits, table_edit& edit, column_lookup& lookup,
                 const refusal& refuse) {
    record_columns values{};
    // The columns whose cell was refused as it stands (a formula, a date):
    // named once, and not again for what their absence leaves.
    std::array<bool, column_count + 1> refused{};
    bool unknown = false;
    bool ok = true;
    for (std::size_t place = 0; place < record.values.size(); ++place) {
        const table_value& value = record.values[place];
        if (value.kind == table_value_kind::refused) {
            ok = refuse(value, value.text);
            if (const column_name* c = find_column(value.key)) refused[static_cast<std::size_t>(c->column)] = true;
            continue;
        }
        const column_name* found = known_column_at(place, value, lookup, refuse);
        if (found == nullptr) {
            ok = false;
            unknown = true;
        } else if (found->column != shown_only) {
            values[found->column] = &value;
        }
    }
    edit.line = record.line;
    // A file named in a misspelt column is not said to be missing as well.
    const bool name_lost = refused[file] || refused[file_hex] || (unknown && !values[file] && !values[file_hex]);
    if (!name_lost) ok &= take_name(values, record, edits, edit, refuse);
    ok &= !name_lost;
    won_texts texts;
    ok &=
        take_text(values, {author, author_hex, changed_author}, edit.author, texts.author, edit.kept[0], edit, refuse);
    ok &= take_text(values, {subtitle, subtitle_hex, changed_subtitle}, edit.subtitle, texts.subtitle, edit.kept[1],
                    edit, refuse);
    ok &= take_text(values, {title, title_hex, changed_title}, edit.title, texts.title, edit.kept[2], edit, refuse);
    if (ok && edit.given_as_text != 0) {
        edit.texts_at = edits.keep_text(texts.author);
        edits.keep_text(texts.subtitle);
        edits.keep_text(texts.title);
    }
    if (values[work_number] != nullptr) {
        ok &= take_number(values[work_number], 65535, edit.number, refuse);
        edit.sets |= changed_work_number;
    }
    ok &= take_stamp(values, edit, refuse);
    if ((values[aspect_x] == nullptr) != (values[aspect_y] == nullptr)) {
        const table_value* one = values[aspect_x] != nullptr ? values[aspect_x] : values[aspect_y];
        if (!refused[aspect_x] && !refused[aspect_y]) ok = refuse(*one, "aspect_x and aspect_y are given together");
    } else if (values[aspect_x] != nullptr) {
        ok &= take_number(values[aspect_x], 65535, edit.aspect_x, refuse);
        ok &= take_number(values[aspect_y], 65535, edit.aspect_y, refuse);
        edit.sets |= changed_aspect;
    }
    if (const table_value* date = values[file_date]) {
        if (date->kind != table_value_kind::string || parse_jst_time(date->text, edit.file_date) != date_parse::ok) {
            ok = refuse(*date, time_form + (", not " + shown(date->text)));
        }
        edit.sets |= changed_file_date;
    }
    return ok;
}

template <std::size_t width>
void put_text(const table_edit& edit, changed_part part, const std::array<std::uint8_t, width>& from,
              std::size_t cut_kept, bool& set, std::array<std::uint8_t, width>& to, bool& from_path, std::size_t& kept,
              edit_plan& plan) {
    if ((edit.sets & part) == 0) return;
    set = true;
    to = from;
    // The record's text is the file's own: no part of its path goes in.
    from_path = false;
    if ((edit.cut & part) != 0) {
        plan.cuts.parts |= part;
        kept = cut_kept;
    } else {
        plan.cuts.parts &= ~static_cast<unsigned>(part);
    }
}

}  // namespace

table_edit& table_edits::add() {
    const std::size_t block = count_ / block_size;
    if (block == blocks_.size()) {
        // A block's room is taken at once and filled as the table is read:
        // the pages no edit reaches are never touched.
        blocks_.emplace_back().reserve(block_size);
    }
    ++count_;
    return blocks_[block].emplace_back();
}

std::size_t table_edits::keep_text(std::string_view text) {
    const std::size_t at = strings_.size();
    strings_.append(text);
    strings_.push_back('\0');
    return at;
}

void table_edits::clear() {
    // The first block is kept, for a refused table's records to be read
    // into one after the other.
    if (blocks_.size() > 1) blocks_.resize(1);
    if (!blocks_.empty()) blocks_.front().clear();
    count_ = 0;
    strings_.clear();
}

void table_edits::release() {
    std::vector<std::vector<table_edit>>().swap(blocks_);
    std::string().swap(strings_);
    count_ = 0;
}

bool load_table(const std::string& table_name, std::string& bytes, std::string& problem) {
    const auto refuse = [&](std::string_view why) {
        problem = failure_line("--from ", table_name, why);
        return false;
    };
    if (table_name == "-") return host_read_standard_input(bytes) || refuse("standard input cannot be read");
    int fd = -1;
    std::int64_t unused_mtime = 0;
    const look_open opened = host_open_regular_read(table_name.c_str(), fd, unused_mtime);
    if (opened != look_open::opened) return refuse(open_failure_text(opened));
    // Room for the whole table at once, and a byte to find its end in:
    // grown as it is read, the bytes would be copied from room to room,
    // twice as many held at the copy. The size is only room; a table that
    // grows meanwhile is read whole all the same.
    std::uint64_t size = 0;
    if (host_file_size(fd, size) && size < bytes.max_size() - 1) bytes.reserve(static_cast<std::size_t>(size) + 1);
    // Read straight into that room, each piece at most what one read of
    // every host takes.
    constexpr std::size_t smallest_piece = 64 * 1024;
    constexpr std::size_t largest_piece = 16 * 1024 * 1024;
    for (;;) {
        const std::size_t used = bytes.size();
        const std::size_t room = bytes.capacity() - used;
        const std::size_t piece = room == 0 ? smallest_piece : std::min(room, largest_piece);
        bytes.resize(used + piece);
        const long got = host_read(fd, bytes.data() + used, piece);
        bytes.resize(used + static_cast<std::size_t>(std::max(got, 0L)));
        if (got < 0) {
            const std::string why = with_failure_reason("cannot be read");
            host_close(fd);
            return refuse(why);
        }
        if (got == 0) break;
    }
    // Only read: a failed close loses nothing.
    host_close(fd);
    return true;
}

bool read_table_edits(std::string_view bytes, const std::string& table_name, table_edits& edits,
                      std::vector<std::string>& problems) {
    std::vector<table_value> columns;
    std::size_t count = 0;
    const refusal refuse{problems, table_name, count};
    column_lookup lookup;
    bool columns_checked = false;
    // A misspelt column is refused once, even when none of its cells is filled.
    const auto check_columns = [&] {
        columns_checked = true;
        lookup.columns_named = !columns.empty();
        for (const table_value& column : columns) known_column(column, refuse);
    };
    edits.clear();
    problems.clear();
    // Each record becomes its edit as it is read: the table itself is not
    // kept. A bad one is named and the reading goes on, for every bad
    // value to be told in one run; the edits are thrown away then.
    const auto take = [&](table_record& record) {
        if (!columns_checked) check_columns();
        // A row a spreadsheet leaves with every cell empty names nothing.
        if (record.values.empty()) return true;
        // Once a value is refused no edit is kept: the record is read into
        // the one room only for its bad values to be named.
        if (count != 0) edits.clear();
        if (!take_record(record, edits, edits.add(), lookup, refuse)) edits.clear();
        return true;
    };
    std::string why;
    if (!read_table_records(bytes, take, why, &columns) && !why.empty()) refuse.add(refuse.start() + why);
    if (!columns_checked) check_columns();
    if (count > problems_named)
        problems.push_back(refuse.start() + "and " + std::to_string(count - problems_named) + " more");
    if (count == 0) return true;
    edits.clear();
    return false;
}

void plan_with_table_edit(const edit_plan& run_plan, const table_edits& edits, const table_edit& edit,
                          edit_plan& plan) {
    plan = run_plan;
    path_texts& from_path = plan.from_path;
    put_text(edit, changed_author, edit.author, edit.kept[0], plan.set_author, plan.author, from_path.author,
             plan.cuts.author, plan);
    put_text(edit, changed_subtitle, edit.subtitle, edit.kept[1], plan.set_subtitle, plan.subtitle, from_path.subtitle,
             plan.cuts.subtitle, plan);
    put_text(edit, changed_title, edit.title, edit.kept[2], plan.set_title, plan.title, from_path.title,
             plan.cuts.title, plan);
    texts_unless_shown& texts = plan.unless_shown;
    texts.parts = edit.given_as_text;
    if (texts.parts == 0) {
        texts.author.clear();
        texts.subtitle.clear();
        texts.title.clear();
    } else {
        const char* text = edits.text_at(edit.texts_at);
        for (std::string* kept : {&texts.author, &texts.subtitle, &texts.title}) {
            kept->assign(text);
            text += kept->size() + 1;
        }
    }
    if ((edit.sets & changed_work_number) != 0) {
        plan.set_number = true;
        plan.number = edit.number;
    }
    if ((edit.sets & changed_time_stamp) != 0) {
        plan.stamp = stamp_choice::fixed;
        plan.fixed_stamp = edit.stamp;
    }
    if ((edit.sets & changed_aspect) != 0) {
        plan.set_aspect = true;
        plan.aspect_x = edit.aspect_x;
        plan.aspect_y = edit.aspect_y;
    }
    if ((edit.sets & changed_file_date) != 0) {
        plan.file_date = file_date_choice::fixed;
        plan.fixed_file_date = edit.file_date;
    }
    plan.touched = parts_touched(plan);
}
